#pragma once

#include "components/ai/Behaviour.h"
#include "core/EventManager.h"

namespace KRN {

// Sends the node event "event" (with itself as payload) "delay" seconds of
// game time after its state was entered and, with "repeat", every "delay"
// seconds after each sending until the state is left. One task, made once
// and re-armed. A repeating "delay" 0 sends once per frame: a task runs at
// most once per pass of the task manager.
class SendEventBehaviour : public Behaviour {
    KRN_COMPONENT(SendEventBehaviour, Behaviour, UpdateStage::TickLogic)
public:
    struct Def : Behaviour::Def {
        float delay = 0.0f; // seconds of game time
        Symbol event;
        bool repeat = false;
    };

    static void declareProperties(ComponentProperties<SendEventBehaviour>& p);
    // SceneLoaded: the event resolved. The task is made at its first scheduling.
    void init(void* data, InitStage::Enum stage) override;
    // The task goes.
    void deInit() override;
    void update(UpdateStage::Enum) {}

    // Schedules even when it stays off (bound to a parent state).
    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    Symbol event() const { return m_event; }
    // From SceneLoaded on: resolves the event and, while active in its
    // state, restarts the timer.
    void setEvent(Symbol name);
    void sendEvent();

    float delay() const { return m_delay; }
    bool repeat() const { return m_repeat; }
    // The sending is scheduled.
    bool pending() const;

private:
    // A live task, made anew when the task manager dropped the old one.
    PoolHandle task();
    void schedule();

    float m_delay = 0.0f;
    Symbol m_event;
    bool m_repeat = false;
    EventHandle m_signal;
    PoolHandle m_task;
};

} // namespace KRN
