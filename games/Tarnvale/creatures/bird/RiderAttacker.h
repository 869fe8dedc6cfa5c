#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Node;
}

namespace KorrinGames {

// Makes an alarmed AI bird attack by dashing. While its CreatureBrain is in
// "alarm" the bird chases the target with its CatchTarget; whenever the
// catcher reports the target reached and the bird is not dashing already, it
// points the pilot at the target and holds the dash button for one update,
// then waits a pause drawn from "dashPauseRange" before it may dash again.
// The bird's state machine performs the dash.
//
// The target is the alarm's selected intruder, or a random one with
// "randomizeTarget"; without an AlarmedByIntruder it is "target". A target
// standing exactly on the bird gives no direction: the pilot keeps the one
// it had. Without its brain, catcher, state machine or pilot the component
// stays inactive, unreported.
class RiderAttacker : public KRN::Component {
    KRN_COMPONENT(RiderAttacker, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f dashPauseRange{1.0f, 1.5f}; // seconds
        KRN::Symbol target;
        bool randomizeTarget = false;
    };
    static void declareProperties(KRN::ComponentProperties<RiderAttacker>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::Symbol target() const { return m_target; }
    void setTarget(KRN::Symbol name) { m_target = name; }
    bool canDash() const { return m_canDash; }
    void setCanDash(bool can) { m_canDash = can; }
    KRN::PoolHandle dashPauseTask() const { return m_dashPauseTask; }

    void onEnterAlarm(void*);
    void onEnterRoutine(void*);
    void onEnterBuildupDash(void*);
    void onExitDash(void*);
    void onIntruderTargetChanged(void*);

    KRN::V2f dashPauseRange{1.0f, 1.5f};
    bool randomizeTarget = false;

private:
    // Takes the alarm's intruder as target when there is one, then gives
    // the target to the catcher.
    void chooseTarget();
    void setCatcherTarget(KRN::Symbol name) const;
    bool inBrainState(const char* name) const;

    KRN::Symbol m_target;
    bool m_canDash = true;
    KRN::PoolHandle m_dashPauseTask;
    KRN::PoolHandle m_brain, m_catcher, m_stateMachine, m_pilot, m_alarm;
};

} // namespace KorrinGames
