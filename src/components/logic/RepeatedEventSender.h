#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

namespace KRN {

// Sends "event" (resolved against the owner node, the sender as payload) again
// and again, each send a delay drawn uniformly from interval ± intervalRange
// after the previous one, repeatCount + 1 times or without end (negative).
// A run starts on startEvent, the callback "start", at SceneLoaded with
// "autostart", or when "interval" changes on an autostarting sender after the
// level started; it stops on stopEvent or "stop", and for good when a due
// send finds the sender inactive. Start and stop are heard while inactive.
//
// Each delay counts from the end of the frame that made the previous send,
// so lateness adds up.
class RepeatedEventSender : public Component {
    KRN_COMPONENT(RepeatedEventSender, Component, 0)
public:
    struct Def : Component::Def {
        float interval = 1.0f;      // mean seconds of game time between sends
        float intervalRange = 0.0f; // half width of the spread, seconds
        Symbol event;
        bool autostart = false;
        bool delayFirst = true; // false: the first send happens at the start
        int32_t repeatCount = -1; // sends after the first; negative: no end
        Symbol startEvent;
        Symbol stopEvent;
    };

    static void declareProperties(ComponentProperties<RepeatedEventSender>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void start();
    void stop();
    void onStart(void*) { start(); }
    void onStop(void*) { stop(); }

    // The repeat task's call: one send, then the next one scheduled.
    void act();
    // Draws the next delay and schedules the repeat task.
    void delayNext();

    float interval() const { return m_interval; }
    void setInterval(float interval);
    Symbol startEvent() const { return m_startEvent; }
    void setStartEvent(Symbol name);
    Symbol stopEvent() const { return m_stopEvent; }
    void setStopEvent(Symbol name);
    // Sends made in the current run.
    unsigned sends() const { return m_sends; }
    bool running() const;
    // The task bound to act; null before Created and after deInit.
    PoolHandle repeatTask() const { return m_repeatTask; }

private:
    float m_interval = 1.0f;
    float m_intervalRange = 0.0f;
    Symbol m_event;
    bool m_autostart = false;
    bool m_delayFirst = true;
    int32_t m_repeatCount = -1;
    Symbol m_startEvent;
    Symbol m_stopEvent;
    unsigned m_sends = 0;
    PoolHandle m_repeatTask;
    // Full names of the start and stop events while subscribed.
    EventHandle m_startBound;
    EventHandle m_stopBound;
};

} // namespace KRN
