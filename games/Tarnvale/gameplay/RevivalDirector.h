#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {
class Box2dBody;
class Box2dRopeJoint;
class Node;
class RenderBase2D;
class Trigger;
namespace Actions {
class ActionBase;
} // namespace Actions
} // namespace KRN

namespace KorrinGames {

// Brings a dead player back with the coin orbs its dispenser spilled: each
// orb is tied to the player root's body by its rope, swung round the bird
// (a force across the line to the bird), and the bird is lifted while the
// orbs go from cyan to red. From "sequenceStart" on the revival sequence
// runs on real time: a white flash, the orbs go, the bird is put back at its
// death position (or the nearest place clear of what it collides with and of
// the zones that hurt), "recover", "revive", "refreshHealthbar", the global
// "playerRevived", 2 s of invincibility, and sound, overlay, camera and time
// come back.
//
// The swing, ropes, colours and lift follow game time (the death's slow
// motion slows them); every window is fixed when `start` is called, and a
// `start` while running adds its orbs and starts the windows anew.
//
// Orbs and their parts are held by handle: an orb gone meanwhile is skipped.
// Missing orb parts or level nodes get one notice each and their step is
// left out. deInit removes the sequence and the tasks it runs.
class RevivalDirector : public KRN::Component {
    KRN_COMPONENT(RevivalDirector, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float duration = 20.0f;
        KRN::V2f rotationTiming{1.0f, 1.0f};
        float maxRotationSpeed = 1.0f;
        KRN::V2f liftTiming{1.0f, 1.0f};
        float maxLiftSpeed = 10.0f;
        float liftForce = 10.0f;
        KRN::V2f firstRopeShrinkTiming{10.0f, 10.0f};
        float ropeLengthStart = 3.0f;
        KRN::V2f finalRopeShrinkTiming{1.0f, 1.0f};
        float ropeLengthMiddle = 7.0f;
        KRN::V2f fadeToRedTiming{5.0f, 5.0f};
        float sequenceStart = 10.0f;
    };

    // One orb's parts, by handle.
    struct OrbComponents {
        KRN::PoolHandle node;
        KRN::PoolHandle body;
        KRN::PoolHandle rope;
        KRN::PoolHandle trigger;
        KRN::PoolHandle glow;
        KRN::PoolHandle triangle;
    };

    static void declareProperties(KRN::ComponentProperties<RevivalDirector>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void start(const std::vector<KRN::Node*>& orbs);
    void ropeEm(KRN::Box2dRopeJoint* rope, float length);
    void startSequence();
    void destroyOrbs();
    void finishSequence();

    float rotationSpeed() const { return m_rotationSpeed; }
    const KRN::Color4f& glowColor() const { return m_glowColor; }
    const KRN::Color4f& triangleColor() const { return m_triangleColor; }
    float startTime() const { return m_startTime; }
    KRN::PoolHandle revivalSequence() const { return m_revivalSequence; }
    const std::vector<OrbComponents>& orbs() const { return m_orbs; }

private:
    // A time window in game time.
    struct Window {
        float start = 0.0f;
        float end = 0.0f;
        // Progress through it, clamped to [0, 1]; 1 for an empty window.
        float progress(float now) const;
    };

    KRN::Node* root() const;
    KRN::Box2dBody* playerBody() const;
    // The death position, or, when the bird would overlap there what it
    // collides with or a zone that hurts, the nearest place where it would
    // not (the death position when there is none within reach).
    KRN::V2f safeSpotNear(KRN::V2f at) const;
    // The deferred steps of the sequence.
    void stopPlayer();
    void placePlayer();
    void makeInvincible();
    bool present(const void* part, unsigned bit, const char* text);

    float m_duration = 20.0f;
    KRN::V2f m_rotationTiming{1.0f, 1.0f};
    KRN::V2f m_liftTiming{1.0f, 1.0f};
    float m_maxLiftSpeed = 10.0f;
    float m_liftForce = 10.0f;
    float m_maxRotationSpeed = 1.0f;
    KRN::V2f m_firstRopeShrinkTiming{10.0f, 10.0f};
    float m_ropeLengthStart = 3.0f;
    KRN::V2f m_finalRopeShrinkTiming{1.0f, 1.0f};
    float m_ropeLengthMiddle = 7.0f;
    KRN::V2f m_fadeToRedTiming{5.0f, 5.0f};
    float m_sequenceStart = 10.0f;
    Window m_rotationWindow, m_firstRopeWindow, m_finalRopeWindow, m_fadeWindow, m_liftWindow;
    float m_rotationSpeed = 0.0f;
    KRN::Color4f m_glowColor{0.0f, 0.0f, 0.0f, 0.0f};
    KRN::Color4f m_triangleColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_startTime = 0.0f;
    KRN::PoolHandle m_revivalSequence;
    KRN::PoolHandle m_playerBody;
    std::vector<OrbComponents> m_orbs;
    KRN::V2f m_deathPosition{0.0f, 0.0f};
    KRN::PoolHandle m_stopTask, m_placeTask, m_destroyTask, m_invincibleTask, m_finishTask;
    unsigned m_noticed = 0;
};

} // namespace KorrinGames
