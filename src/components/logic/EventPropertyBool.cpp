/*
 * Writes a flag on one event and its opposite on another. The base class handles the first
 * subscription and the target, while setNegateEvent manages the second.
 */
#include "components/logic/EventPropertyBool.h"

namespace KRN {

void EventPropertyBool::declareProperties(ComponentProperties<EventPropertyBool>& p)
{
    p.field("value", &EventPropertyBool::value, &Def::value);
    p.accessor("negateEvent", &EventPropertyBool::negateEvent, &EventPropertyBool::setNegateEvent, &Def::negateEvent);
    p.callback("triggerNegate", &EventPropertyBool::triggerNegate).unsaved();
}

void EventPropertyBool::init(void* data, InitStage::Enum stage)
{
    EventPropertyBase::init(data, stage);
    // Setting the stored name again makes the subscription that was held back before this stage.
    if (stage == InitStage::SceneLoaded)
        setNegateEvent(m_negateEvent);
}

void EventPropertyBool::onEvent(void*) { write(value); }

void EventPropertyBool::onNegateEvent(void*) { write(!value); }

void EventPropertyBool::write(bool flag) const
{
    // The flag goes out by address as a bool, matching the type id the constructor gives the base.
    if (const PropertyReference* target = this->target())
        target->property->setValue(target->object, &flag);
}

void EventPropertyBool::setNegateEvent(Symbol name)
{
    // The old subscription ends before its handle is overwritten, and an empty name leaves none.
    unsubscribeFrom(m_negateSubscribed);
    m_negateSubscribed = EventHandle();
    m_negateEvent = name;
    if (!m_negateEvent.empty() && initStage() >= InitStage::SceneLoaded)
        m_negateSubscribed = subscribeTo<EventPropertyBool, &EventPropertyBool::onNegateEvent>(m_negateEvent);
}

KRN_REGISTER_COMPONENT(EventPropertyBool)

} // namespace KRN
