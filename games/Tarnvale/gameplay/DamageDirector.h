#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {
class Box2dBody;
class Node;
class ParticleSystem;
namespace Actions {
class ActionBase;
class Sequence;
} // namespace Actions
} // namespace KRN

namespace KorrinGames {

class Health;
struct Damage;

// How a body takes a hit. Beside the node's Health it reacts to every
// "damaged" by the damage's kind (stops or pushes the body, asks the node's
// Stunnable for a stun with "stun", grants invincibility, schedules
// "recover") and, for a player (a node with a PlayableCharacter), plays the
// hit sequence (a short slow motion and a camera shake) or, at health 0,
// sends "die", "reloadHealth" or "lifeOver" and "playerDied" and runs one of
// three death sequences chosen by the session's lives and coins. Any other
// node gets "endDamageSequence" or "die" back at the end of the frame.
//
// The sequences run on real time, so their slow motion does not slow them;
// "recover" and the deferred events run on game time. Progress saving is
// blocked from a player's death until "endDeathSequence" or the global
// "playerRevived". Its connections stay while it is switched off.
//
// A player's death needs the "collision" SoundEvent on its node, the nodes
// "deathOverlay" and "finalFadeOutScreen" anywhere in the level and the
// camera "camera1"; each one missing gets a notice once, and its steps are
// left out. The child "crashFeather" (a ParticleSystem) is optional.
class DamageDirector : public KRN::Component {
    KRN_COMPONENT(DamageDirector, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float flashDuration = 0.1f;
        KRN::V2f timeScaleFadeDuration{0.05f, 0.4f};
        float dyingTimeScale = 0.3f; // the factor of the hit's slow motion
        float totalHitDuration = 0.18f;
        float totalDyingDuration = 5.0f;
        float damageFramedrops = 8.0f; // the hit's slow motion, in frames of 1/60 s
        float healFramedrops = 8.0f;
    };

    static void declareProperties(KRN::ComponentProperties<DamageDirector>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    KRN::V2f deathPosition() const { return m_deathPosition; }
    bool isPlayer() const { return m_isPlayer; }
    // The running (or last) hit and death sequences' actions; empty when none.
    KRN::PoolHandle damageSequence() const { return m_damageSequence; }
    KRN::PoolHandle deathSequence() const { return m_deathSequence; }

    void onDamaged(void* damage);
    void onHealed(void*) {}
    void onRevived(void*) { m_deathSequence = KRN::PoolHandle(); }
    void onEndDamageSequence(void*) { m_damageSequence = KRN::PoolHandle(); }
    void onEndDeathSequence(void*);
    void triggerCrashEffects();
    void triggerDamageSequence();
    void triggerPlayerDeath();
    // Where the bird is as it dies, before the killing push moves it.
    void storeDeathPosition();
    // The "damage" callback: a test hit of 10 (Scratch).
    void damage();

private:
    // The deferred steps the death sequence reaches.
    void stopModel();
    void lowGravity();
    void highGravity();
    void spin();
    void dampSpin();

    // The steps of one death, with the companions found now.
    KRN::Actions::ActionBase* buildFall();
    // The collision sound to sfx, the music's low-pass on, then side by
    // side: the overlay in, the environment out, the cutoff down, a wait.
    KRN::Actions::Sequence* buildDeathSound(float cutoffDuration, float wait);
    KRN::Actions::ActionBase* buildFinalFadeOut();
    KRN::Actions::ActionBase* buildDeathSequence();
    void keepSequence(KRN::PoolHandle sequence);
    void send(const char* event, void* payload);
    void sendAtFrameEnd(const char* event);
    // One notice per missing companion and director.
    bool present(const void* companion, unsigned bit, const char* text);

    KRN::Box2dBody* body() const;
    Health* health() const;

    KRN::V2f m_timeScaleFadeDuration{0.05f, 0.4f};
    float m_flashDuration = 0.1f;
    float m_totalDyingDuration = 5.0f;
    float m_totalHitDuration = 0.18f;
    KRN::V2f m_deathPosition{0.0f, 0.0f};
    float m_damageFramedrops = 8.0f;
    float m_healFramedrops = 8.0f;
    bool m_isPlayer = false;
    float m_dyingTimeScale = 0.3f;
    KRN::PoolHandle m_health;
    KRN::PoolHandle m_body;
    KRN::PoolHandle m_crashFeather;
    KRN::PoolHandle m_damageSequence;
    KRN::PoolHandle m_deathSequence;
    // Every sequence started, so that deInit removes even one whose handle
    // "revive" cleared while it ran.
    std::vector<KRN::PoolHandle> m_sequences;
    KRN::PoolHandle m_stopModelTask, m_lowGravityTask, m_highGravityTask, m_spinTask, m_dampSpinTask;
    unsigned m_noticed = 0;
};

} // namespace KorrinGames
