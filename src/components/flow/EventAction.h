#pragma once

#include "components/logic/EventSubscription.h"
#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

namespace Actions {
class ActionBase;
}

// The base of components that play one prepared action when a named event
// arrives ("event", resolved against the owner node, subscribed while the
// component is active, from init stage Created on). A derived class builds
// the action (typically at init) and hands it over with setHeldAction; the
// callback "trigger" acts as the event would.
//
// The held action plays once: the first event runs it (real-time with
// "realtime"), later events, while it runs or after it ended, change
// nothing. The component owns the action; the action manager only drives
// it, so a scene unload, which deletes every running action, leaves it to
// the component, and deInit deletes it (handing it to the manager when it
// is still running, to go at the end of the manager's pass).
class EventAction : public Component {
    KRN_ABSTRACT_COMPONENT(EventAction, Component)
public:
    struct Def : Component::Def {
        Symbol event;
        bool realtime = false;
    };

    static void declareProperties(ComponentProperties<EventAction>& p);

    void init(void* data, InitStage::Enum stage) override;
    // Stops a running action and deletes the held one.
    void deInit() override;
    // Deactivating unsubscribes, activating subscribes again.
    void setActive(bool active) override;

    // Runs the held action (nothing without one, or once it has run).
    virtual void onEvent(void* payload);

    // Moves the subscription to the new event.
    void setEvent(Symbol event);
    Symbol event() const { return m_subscription.name(); }
    bool subscribed() const { return m_subscription.connected(); }
    bool realtime() const { return m_realtime; }
    void setRealtime(bool realtime) { m_realtime = realtime; }

    // Removes the running action from the action manager.
    void stopAction();
    // The handle of the running action (0 when none was run or it was stopped).
    PoolHandle actionHandle() const { return m_handle; }
    Actions::ActionBase* heldAction() const { return m_held; }

    // The callback "trigger": onEvent with the component as payload.
    void trigger() { onEvent(this); }

protected:
    // Takes the action to play; one held before is stopped and deleted.
    void setHeldAction(Actions::ActionBase* action);

private:
    void releaseHeldAction();
    void receive(void* payload) { onEvent(payload); }

    EventSubscription m_subscription;
    bool m_realtime = false;
    bool m_played = false;
    PoolHandle m_handle;
    Actions::ActionBase* m_held = nullptr;
};

} // namespace KRN
