#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

namespace KRN {

// The base of components that act when a named event fires. "event" is
// resolved relative to the owner node (EventManager::getEvent) and
// subscribed from SceneLoaded on; with "deactivateable" the subscription
// follows the active switch. The callback "trigger" acts at once, subscribed
// or not, active or not.
//
// A derived class implements onEvent, which receives the event's payload
// (null from "trigger").
class OnEvent : public Component {
    KRN_ABSTRACT_COMPONENT(OnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
        bool deactivateable = false;
    };

    static void declareProperties(ComponentProperties<OnEvent>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;

    virtual void onEvent(void* payload) = 0;

    // Moves the subscription to the new event: the old one is dropped, the
    // new one connected once the component has reached SceneLoaded (unless
    // it is deactivateable and inactive).
    void setEvent(Symbol event);
    Symbol event() const { return m_event; }
    bool deactivateable() const { return m_deactivateable; }
    void setDeactivateable(bool deactivateable) { m_deactivateable = deactivateable; }
    // Whether onEvent is connected to the event now.
    bool subscribed() const { return m_subscribed; }
    // The event onEvent is connected to; empty when none.
    const EventHandle& subscribedEvent() const { return m_subscribedEvent; }

    // The callback "trigger".
    void trigger() { onEvent(nullptr); }

protected:
    // Connects Method of the component C (this one) to the event named
    // relative to the owner node and records the subscription; returns the
    // event's handle, empty when there is no such event.
    template <class C, void (C::*Method)(void*)>
    EventHandle subscribeTo(Symbol event)
    {
        EventManager* events = Singleton<EventManager>::instance();
        const EventHandle made = events->getEventHandle(owner(), event.c_str());
        if (Event* signal = events->resolve(made)) {
            signal->connectMethod<C, Method>(static_cast<C*>(this));
            events->addSubscriber(this, signal);
        }
        return made;
    }
    // Disconnects this component from the event of that handle and drops
    // the record; nothing when the event is gone (the level unloaded, or its
    // node was destroyed, even when a later node took the name).
    void unsubscribeFrom(const EventHandle& event);

private:
    void subscribe();
    void unsubscribe();

    Symbol m_event;
    bool m_deactivateable = false;
    bool m_subscribed = false;
    // The event when subscribed: unsubscribing finds the same signal
    // without resolving the name again.
    EventHandle m_subscribedEvent;
};

} // namespace KRN
