#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

namespace KRN {

// Switches its node off (DeactivateOnEvent) or on (ActivateOnEvent) when
// "event" arrives on the root of its node, "die" unless told otherwise, so
// the parts of a creature go with it. The switch happens at the end of the
// frame, in a task of its own per event, never inside the sender's call;
// the task holds the node's handle and skips a node destroyed meanwhile.
// The subscription is made once, at SceneLoaded: a later "event" does not
// move it. Active or not, the component reacts.
template <bool On, ComponentClassName Name>
class SwitchNodeOnEvent : public Component {
    KRN_COMPONENT_NAMED(SwitchNodeOnEvent, Name.text, Component, 0)
public:
    struct Def : Component::Def {
        Symbol event = Symbolize("die");
    };

    static void declareProperties(ComponentProperties<SwitchNodeOnEvent>& p)
    {
        p.template field<PropertyType::Name>("event", &SwitchNodeOnEvent::event, &Def::event);
    }

    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* payload);

    Symbol event = Symbolize("die");
};

using DeactivateOnEvent = SwitchNodeOnEvent<false, "DeactivateOnEvent">;
using ActivateOnEvent = SwitchNodeOnEvent<true, "ActivateOnEvent">;

// Toggles the first component of its node whose class is exactly "target"
// each time "event" arrives on the root of its node: the first event switches
// it off, the next on, whatever its state was. "isOn" tells what the next
// event does. With "target" empty or no such component an event does
// nothing, and "isOn" stays.
class OnOff : public Component {
    KRN_COMPONENT(OnOff, Component, 0)
public:
    struct Def : Component::Def {
        Symbol event;
        FixedSymbol target;
    };

    static void declareProperties(ComponentProperties<OnOff>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Stores the name and, from Created on, moves the subscription to it.
    void setEvent(Symbol name);
    Symbol event() const { return m_event; }
    void onEvent(void* payload);
    bool isOn() const { return m_isOn; }

    FixedSymbol target;

private:
    Symbol m_event;
    bool m_isOn = false;
    // The full name onEvent is connected to; empty when not.
    EventHandle m_bound;
};

} // namespace KRN
