#pragma once

#include "components/logic/OnEvent.h"
#include "core/EventManager.h"

namespace KRN {

// Sends "sendEvent" (resolved against the owner node, the sender as payload)
// "delay" seconds of game time after its event. It holds one send: a trigger
// while a send is pending moves that send's deadline. "cancelEvent" withdraws
// a pending send; its subscription follows activation as the event's does.
//
// The send always goes out from the task manager at the end of a frame,
// never inside the trigger, also at delay 0; a send that was pending when the
// sender was deactivated still goes out.
class DelayedEventSender : public OnEvent {
    KRN_COMPONENT(DelayedEventSender, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        Symbol sendEvent;
        float delay = 0.0f; // seconds of game time
        Symbol cancelEvent;
    };

    static void declareProperties(ComponentProperties<DelayedEventSender>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;
    void onEvent(void* payload) override;
    virtual void onCancelEvent(void* payload);

    // Sends now; nothing when sendEvent is empty.
    void doSendEvent();

    void setCancelEvent(Symbol name);
    Symbol cancelEvent() const { return m_cancelEvent; }
    Symbol sendEvent() const { return m_sendEvent; }
    void setSendEvent(Symbol name) { m_sendEvent = name; }
    float delay() const { return m_delay; }
    void setDelay(float delay) { m_delay = delay; }
    // Whether the single send is scheduled.
    bool sendPending() const;

protected:
    // The reusable task bound to doSendEvent, made at SceneLoaded.
    PoolHandle m_sendTask;

private:
    bool cancelWanted() const;

    Symbol m_sendEvent;
    float m_delay = 0.0f;
    Symbol m_cancelEvent;
    // The cancel event's full name while subscribed.
    EventHandle m_cancelBound;
};

} // namespace KRN
