/*
 * Hands the stored text to the target property's setString on each event, and does nothing while
 * the target is null.
 */
#include "components/logic/EventProperty.h"

namespace KRN {

void EventProperty::declareProperties(ComponentProperties<EventProperty>& p)
{
    p.field("value", &EventProperty::value, &Def::value);
}

void EventProperty::onEvent(void*)
{
    if (const PropertyReference* target = this->target())
        target->property->setString(target->object, value.c_str());
}

KRN_REGISTER_COMPONENT(EventProperty)

} // namespace KRN
