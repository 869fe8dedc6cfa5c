#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

namespace KRN {

// One method of a component subscribed to one event named relative to the
// component's node ("root.", "parent.", "owner.", a leading point, or a
// plain name of the node's own event), recorded with the event manager so
// the component's deInit drops it. Changing the name moves the subscription.
//
//     // in setEvent:
//     m_event.set<Door, &Door::onEvent>(this, name, initStage() >= InitStage::Created);
class EventSubscription {
public:
    // Drops the connection to the previous event, keeps the name and, when
    // `connect` is set and the name is not empty, connects to its event.
    template <class C, void (C::*Method)(void*)>
    void set(C* component, Symbol name, bool connect)
    {
        drop(component);
        m_name = name;
        if (!connect || m_name.empty())
            return;
        EventManager* events = Singleton<EventManager>::instance();
        const EventHandle made = events->getEventHandle(component->owner(), m_name.c_str());
        if (Event* event = events->resolve(made)) {
            event->template connectMethod<C, Method>(component);
            events->addSubscriber(component, event);
            m_connected = made;
        }
    }
    // Disconnects; nothing when the event went with the last level.
    void drop(Component* component);

    Symbol name() const { return m_name; }
    bool connected() const { return !m_connected.empty(); }

private:
    Symbol m_name;
    // The event connected to, so that dropping finds the same event
    // without resolving the name again (and never a later node's event of
    // the same name).
    EventHandle m_connected;
};

// The base of a component that acts on one named event: "event" (saved,
// written through setEvent) is subscribed from init stage Created on when
// set, and at SceneLoaded; T implements onEvent(void* payload) and declares
// the property with declareEvent in its declareProperties. It registers no
// class of its own: T's parent class stays Component.
//
//     class Bell : public EventComponent<Bell> {
//         KRN_COMPONENT(Bell, EventComponent<Bell>, 0)
//     public:
//         struct Def : EventComponent<Bell>::Def {};
//         static void declareProperties(ComponentProperties<Bell>& p) { declareEvent(p); }
//         void onEvent(void* payload);
//     };
template <class T>
class EventComponent : public Component {
public:
    struct Def : Component::Def {
        Symbol event;
    };

    void init(void* data, InitStage::Enum stage) override
    {
        Component::init(data, stage);
        if (stage == InitStage::SceneLoaded)
            setEvent(m_event.name());
    }

    Symbol event() const { return m_event.name(); }
    // Moves the subscription to the new event.
    void setEvent(Symbol event)
    {
        m_event.template set<T, &T::onEvent>(static_cast<T*>(this), event, initStage() >= InitStage::Created);
    }

protected:
    static void declareEvent(ComponentProperties<T>& p)
    {
        p.accessor("event", &EventComponent::event, &EventComponent::setEvent, &EventComponent::Def::event);
    }

    EventSubscription m_event;
};

} // namespace KRN
