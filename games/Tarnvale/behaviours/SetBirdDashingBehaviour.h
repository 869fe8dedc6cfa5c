#pragma once

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "components/ai/NavigateBehaviour.h"

namespace KRN {
class WorldView;
}

namespace KorrinGames {

class BirdDashMovement;
class BirdStateMachine;
class Pilot;

// Lets an AI bird dash at its intruder: when a dash is allowed, the intruder
// is within the dash movement's "maxDistance" and the bird is neither
// dashing nor under water, the pilot's isDashing goes up for one tick; a
// random pause from dashPauseRange then passes (in any brain state) before
// the next is allowed. During the dash the navigation target feeds the dash
// target, until the intruder changes.
class SetBirdDashingBehaviour : public KRN::NavigateBehaviour {
    KRN_COMPONENT(SetBirdDashingBehaviour, KRN::NavigateBehaviour, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::NavigateBehaviour::Def {
        KRN::V2f dashPauseRange = KRN::V2f(1.0f, 2.0f);
    };

    static void declareProperties(KRN::ComponentProperties<SetBirdDashingBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override { KRN::NavigateBehaviour::onEnterState(payload); }
    void onExitState(void* payload) override { KRN::NavigateBehaviour::onExitState(payload); }

    bool canDash() const;
    void setCanDash(bool on) { m_canDash = on; }
    void onIntruderChanged(void*);
    bool intruderChangedDuringDash() const { return m_intruderChangedDuringDash; }

    KRN::V2f dashPauseRange = KRN::V2f(1.0f, 2.0f);

private:
    void allowDash() { setCanDash(true); }
    bool inDash() const;
    // The companions, or false after one warning when one is missing.
    bool ready();
    KRN::WorldView* worldView() const;
    BirdStateMachine* machine() const;
    BirdDashMovement* dash() const;
    Pilot* birdPilot() const;

    bool m_canDash = false;
    bool m_intruderChangedDuringDash = false;
    BehaviourTimer m_allow;
};

} // namespace KorrinGames
