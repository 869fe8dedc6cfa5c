#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <string>
#include <vector>

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

// Freezes a bird into an ice crystal and thaws it again; with "isPetrifier"
// it is the freezer instead.
//
// A freezable bird freezes on "onOffscreenDeath", "onPetrifyDeath" or the
// callback "freeze": its child "petrifyRadiusPath" grows by half (the
// fixtures it shapes are rebuilt), the model turns static, the animation
// pauses, "freezeEffect" shows and the four parts under
// "dynamicEffects.freezeEffect.freezeCrystal" grow to one drawn size. It
// thaws, once the lock time after the freeze has passed, when it enters
// another bird's trigger "petrifyTrigger", when a shard hits it (at the next
// post-physics update, never inside the step) or on the callback "revive".
// Every thaw sends "revive" on the node (Health and Stunnable answer it).
//
// A petrifier sends "petrifyKill" to a petrifyable bird entering its
// "petrifyTrigger"; level data turns that into the victim's
// "onPetrifyDeath". It is disabled while stunned; while it burns its
// Capacitor's "unchargeSpeed" rises to "petrifyMashFactor" times and back
// over "petrifyMashDuration".
//
// Missing companions (BirdAnimator, the radius path, the crystal, the
// Capacitor, the body) get one notice per component; their steps are
// skipped and the rest still happens.
class Petrify : public KRN::Component {
    KRN_COMPONENT(Petrify, KRN::Component, KRN::UpdateStage::TickPostPhysics)
public:
    struct Def : KRN::Component::Def {
        bool isPetrifier = false;
        // x: seconds after a freeze before a thaw; y: seconds after a thaw
        // before the bird can be frozen by a petrifier again.
        KRN::V2f stateFreezeDurations{0.5f, 1.0f};
        float stunDuration = 5.0f;        // for data; not read here
        float petrifyMashDuration = 1.5f; // the whole pulse, half up, half down
        float petrifyMashFactor = 2.0f;   // peak multiple of the discharge speed
    };

    static void declareProperties(KRN::ComponentProperties<Petrify>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void petrify(void* payload);
    // False when nothing thawed (not petrified, or too early).
    bool revive(KRN::Node* reviver);
    void onCatch(void* intruder);
    void hitByShard(void* payload);
    void enterStunned(void* payload);
    void exitStunned(void* enteredState);
    void enterBurn(void* payload);
    void exitBurn(void* payload);

    bool isPetrifier() const { return m_isPetrifier; }
    bool petrified() const { return m_petrified; }
    bool isPetrifyable() const;
    bool canHasFlail() const;
    double lockTime() const { return m_lockTime; }
    bool thawRequested() const { return m_thawRequested; }
    float crystalGrowDuration() const { return m_growDuration; }

private:
    void freezeCallback() { petrify(nullptr); }
    void reviveCallback() { revive(nullptr); }
    void onFreezeEvent(void* payload) { petrify(payload); }
    KRN::Box2dBody* body() const;
    // Scales the radius path and rebuilds the fixtures it shapes.
    void rescaleRadius(float scale);
    void growCrystal();
    void showEffect(const char* name, bool on);
    void stopBody();
    // One notice per component for whatever content is missing.
    void missing(const char* what);

    bool m_isPetrifier = false;
    KRN::V2f m_stateFreezeDurations{0.5f, 1.0f};
    float m_stunDuration = 5.0f;
    float m_petrifyMashDuration = 1.5f;
    float m_petrifyMashFactor = 2.0f;
    float m_growDuration = 0.7f;
    KRN::PoolHandle m_body;
    KRN::PoolHandle m_pulse;
    float m_pulseBase = 0.0f; // the discharge speed before the running pulse
    bool m_petrified = false;
    double m_lockTime = 0.0;
    bool m_thawRequested = false;
    std::vector<std::string> m_noticed; // what was missing, each told once
};

} // namespace KorrinGames
