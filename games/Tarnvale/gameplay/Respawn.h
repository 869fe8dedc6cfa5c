#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <box2d/box2d.h>

namespace KRN {
class Box2dBody;
class Node;
class ParticleSystem;
class SpriteRenderer;
} // namespace KRN

namespace KorrinGames {

// Brings a player's character back in a chase: after it died off screen
// ("onOffscreenDeath" on its node) or suddenly (the global
// "onSuddenDeath"), both heard only in levels of kind "Chase", it is hidden
// and its body switched off; after the level's respawn delay (game time)
// sparks in its colour and a sound announce it, and after
// "indicatingDuration" of real time it is put on a free spot above the
// chased node "flail", with the flail's velocity, a pulse and a growing,
// fading glow. A blocked spot is tried lower and lower over
// "maxPositioningDuration" (real time) down to the flail itself; until then
// the hidden bird follows the flail. A sudden death puts it back at its
// start instead. "revive" on the node (in any level) ends a respawn.
//
// Phases: Idle, Scheduled (waiting for its task), Indicating, Positioning.
// The effect, the glow and the node's companions are looked up by handle
// when used: a gone one is skipped. A missing companion gets one notice; a
// level without "flail" brings the bird back where it is. deInit cancels
// the task and the glow's action.
class Respawn : public KRN::Component, public b2RayCastCallback {
    KRN_COMPONENT(Respawn, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    enum Phase { Idle = 0, Scheduled = 1, Indicating = 2, Positioning = 3 };

    struct Def : KRN::Component::Def {
        float indicatingDuration = 0.5f;    // real seconds from the announcement to the placing
        float maxPositioningDuration = 0.5f; // real seconds over which the height shrinks to 0
        float distance = 10.0f;             // world units above the flail
        float invincibleDuration = 2.0f;    // pulse length, and the quick-respawn window
        float respawnGlowDuration = 0.5f;
        float respawnGlowMaxSize = 50.0f;
    };

    static constexpr float QuickDelay = 0.5f;
    static constexpr float SuddenDeathDelay = 2.0f;
    // A level state that names none.
    static constexpr float DefaultDelay = 1.5f;

    static void declareProperties(KRN::ComponentProperties<Respawn>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void onOffscreenDeath(void*);
    void onSuddenDeath(void*);
    void revive(void*);
    // force: the quick delay instead of the level's.
    void scheduleRespawn(bool force);
    void manualRespawn(float delay);
    void cancelRespawn();
    void startIndicating();
    void positionAbove();
    void manualPosition();
    void respawn(KRN::V2f velocity);
    // The chased node's position and velocity; false without "flail".
    bool getTargetValues(KRN::V2f* position, KRN::V2f* velocity) const;

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    Phase phase() const { return m_phase; }
    KRN::V2f candidate() const { return m_candidate; }
    bool candidateClear() const { return m_candidateClear; }
    bool suddenDeath() const { return m_suddenDeath; }
    bool quickRespawn() const { return m_quickRespawn; }
    bool manual() const { return m_manual; }
    float lastRespawnTime() const { return m_lastRespawnTime; }
    KRN::PoolHandle respawnTask() const { return m_respawnTask; }
    KRN::PoolHandle glowAction() const { return m_glowAction; }
    KRN::ParticleSystem* effect() const;
    KRN::SpriteRenderer* glow() const;
    // The level state's delay for this character (DefaultDelay for a level
    // that is not a gameplay level).
    float levelDelay() const;

private:
    KRN::Box2dBody* body() const;
    uint32_t characterID() const;
    KRN::Color4f characterColor() const;
    void setShow(bool show);
    void setEffectEnabled(bool on);
    void endGlow();
    bool present(const void* part, unsigned bit, const char* text) const;
    // The clearance test from `from` to the candidate (world units).
    void testCandidate(KRN::V2f from);

    float m_indicatingDuration = 0.5f;
    float m_maxPositioningDuration = 0.5f;
    float m_distance = 10.0f;
    float m_invincibleDuration = 2.0f;
    float m_respawnGlowDuration = 0.5f;
    float m_respawnGlowMaxSize = 50.0f;

    Phase m_phase = Idle;
    KRN::PoolHandle m_respawnTask;
    KRN::PoolHandle m_effect;
    KRN::PoolHandle m_glow;
    KRN::V2f m_candidate{0.0f, 0.0f};
    float m_lastRespawnTime = 0.0f;
    bool m_hasRespawned = false; // lastRespawnTime holds a respawn
    bool m_suddenDeath = false;
    bool m_quickRespawn = false;
    bool m_manual = false;
    bool m_candidateClear = false;
    double m_indicatingEnd = 0.0; // real time
    KRN::PoolHandle m_glowAction;
    KRN::PoolHandle m_glowDoneTask;
    mutable unsigned m_noticed = 0;
};

} // namespace KorrinGames
