#pragma once

#include "components/logic/EventPropertyBase.h"
#include "core/EventManager.h"

namespace KRN {

// Writes its flag "value" on its event, and the negated flag on a second
// event, "negateEvent", or through the callback "triggerNegate". The negated
// write is always !value, never a toggle of what the target holds. The
// negate event is subscribed from SceneLoaded on, active or not.
class EventPropertyBool : public EventPropertyBase {
    KRN_COMPONENT(EventPropertyBool, EventPropertyBase, 0)
public:
    struct Def : EventPropertyBase::Def {
        bool value = false;
        Symbol negateEvent;
    };

    EventPropertyBool() : EventPropertyBase(PropertyType::Bool) {}

    static void declareProperties(ComponentProperties<EventPropertyBool>& p);
    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* payload) override;

    // Moves the negate subscription to the new event.
    void setNegateEvent(Symbol name);
    Symbol negateEvent() const { return m_negateEvent; }
    void onNegateEvent(void* payload);
    void triggerNegate() { onNegateEvent(nullptr); }

    bool value = false;

private:
    void write(bool flag) const;

    Symbol m_negateEvent;
    // The negate event's full name while subscribed (empty otherwise).
    EventHandle m_negateSubscribed;
};

} // namespace KRN
