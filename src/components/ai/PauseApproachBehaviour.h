#pragma once

#include "components/ai/Behaviour.h"

namespace KRN {

class ApproachIntruderBehaviour;

// Beside an ApproachIntruderBehaviour (the one of its own name, else the
// first when it is unnamed, else the last on the node): whenever navigation
// stops ("stopMoving") or a route comes out unreachable ("routed" with
// "targetReachable" false) while both are in their state, it switches the
// approach off for "pause" seconds of game time; 0 or less keeps it off.
class PauseApproachBehaviour : public Behaviour {
    KRN_COMPONENT(PauseApproachBehaviour, Behaviour, 0)
public:
    struct Def : Behaviour::Def {
        float pause = 2.0f;
    };

    static void declareProperties(ComponentProperties<PauseApproachBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum) {}

    float pause() const { return m_pause; }
    // From LevelStarted on, a write pauses the approach at once.
    void setPause(float seconds);
    void pauseApproach();

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    void onRouted(void*);
    void onStopMoving(void*);

    ApproachIntruderBehaviour* approach() const;

private:
    // The task's call: the approach on again, if its state still lasts.
    void resume();

    float m_pause = 2.0f;
    PoolHandle m_approach;
    PoolHandle m_task;
};

} // namespace KRN
