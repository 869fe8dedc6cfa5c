/*
 * Calls the target property on its object for each event, ignoring the payload.
 */
#include "components/logic/EventPropertyCallback.h"

namespace KRN {

void EventPropertyCallback::onEvent(void*)
{
    if (const PropertyReference* target = this->target())
        target->property->call(target->object);
}

KRN_REGISTER_COMPONENT(EventPropertyCallback)

} // namespace KRN
