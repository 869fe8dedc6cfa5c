#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

namespace KRN {
class Box2dBody;
class Node;
class SpriteRenderer;
class Trigger;
} // namespace KRN

namespace KorrinGames {

// One lightning bolt on a node made from a template. Told to strike inside a
// box (initPosition), it casts a ray from the box's top down at a random
// angle, moves its node so that the bolt ends where the ray met the ground
// (or a water surface), sizes its sprites by the vertical drop and runs one
// action sequence: a random wait, "startedLightning" and "loadLightning", a
// preview glowing up and fading, "fireLightning", the bolt and its impact
// flashing, then "finishedLightning" (every event on its node, payload the
// Lightning). A destructive bolt damages every node inside its trigger on
// every tick of the fire phase, pushing it aside by its distance from the
// bolt where the bolt passes its height.
//
// The template provides, on the bolt's node, a Box2dBody, a Box2dFixture and
// a Trigger, and a child "graphics" with the children "impact" (sprite),
// "impactParticles", "preview" (sprite) and "lightning" (sprite). Without
// one of them the bolt reports it once and never strikes.
class Lightning : public KRN::Component {
    KRN_COMPONENT(Lightning, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float idleDuration = 3.0f; // upper bound of the random wait, seconds
        float loadDuration = 3.0f;
        float fireDuration = 0.2f;
        float damage = 20.0f;
        bool destructive = true;
        float previewOverlap = 1.1f; // preview length per bolt length
        KRN::V2f stunImpulseFactor{0.15f, 1.0f};
    };

    // The ray's report: the nearest fixture that stops a bolt. Players,
    // creatures, other bolts and sensors other than water let it pass.
    class RayCastCallback : public b2RayCastCallback {
    public:
        ~RayCastCallback() override = default;
        float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

        float nearestDistance = 0.0f; // world units, from the start
        b2Vec2 start{0.0f, 0.0f};     // physics units
        b2Vec2 end{0.0f, 0.0f};
        KRN::V2f hit{0.0f, 0.0f}; // world units
        bool hasHit = false;      // a hit may well lie at the origin
    };

    static void declareProperties(KRN::ComponentProperties<Lightning>& p);
    // Created: the handlers, the parts of the template (alphas to 0), idle.
    void init(void* data, KRN::InitStage::Enum stage) override;
    // The running strike's sequence goes first.
    void deInit() override;

    // Begins a strike inside the world box at an angle from the vertical
    // drawn between the two (degrees). Returns the sequence's handle (0 for
    // a bolt missing parts). It does not look at busy; the caller does.
    KRN::PoolHandle initPosition(KRN::AxisAlignedBox2<float> box, float minAngle, float maxAngle);
    void fireLightning(void*);
    void setIdle(void*);
    // TickLogic while active: the fire phase's damage.
    void update(KRN::UpdateStage::Enum stage);

    bool busy() const { return m_busy; }
    KRN::PoolHandle strikeAction() const { return m_strikeAction; }
    // Every part the template must provide was found.
    bool complete() const { return m_complete; }

    float idleDuration() const { return m_idleDuration; }
    float loadDuration() const { return m_loadDuration; }
    float fireDuration() const { return m_fireDuration; }

private:
    KRN::SpriteRenderer* sprite(KRN::PoolHandle handle) const;
    KRN::Node* part(KRN::PoolHandle handle) const;
    KRN::Box2dBody* body() const;
    KRN::Trigger* trigger() const;
    void findParts();
    KRN::PoolHandle runStrike(float wait);

    float m_idleDuration = 3.0f;
    float m_loadDuration = 3.0f;
    float m_fireDuration = 0.2f;
    float m_damage = 20.0f;
    bool m_destructive = true;
    float m_previewOverlap = 1.1f;
    KRN::V2f m_stunImpulseFactor{0.15f, 1.0f};

    // Parts of the template, by handle.
    KRN::PoolHandle m_preview;
    KRN::PoolHandle m_lightning;
    KRN::PoolHandle m_impactSprite;
    KRN::PoolHandle m_body;
    KRN::PoolHandle m_fixture;
    KRN::PoolHandle m_trigger;
    KRN::PoolHandle m_graphics;
    KRN::PoolHandle m_impact;
    KRN::PoolHandle m_impactParticles;
    bool m_complete = false;
    bool m_reportedIncomplete = false;

    bool m_busy = false;
    // Where the bolt met the ground and the unit vector of its fall, for the
    // side pushes of the fire phase.
    KRN::V2f m_hit{0.0f, 0.0f};
    KRN::V2f m_fall{0.0f, -1.0f};
    KRN::PoolHandle m_strikeAction;
};

} // namespace KorrinGames
