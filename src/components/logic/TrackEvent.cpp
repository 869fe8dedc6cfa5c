/*
 * Registers the component class and ties its one saved property to its field.
 */
#include "components/logic/TrackEvent.h"

namespace KRN {

void TrackEvent::declareProperties(ComponentProperties<TrackEvent>& p)
{
    p.field("eventName", &TrackEvent::eventName, &Def::eventName);
}

KRN_REGISTER_COMPONENT(TrackEvent)

} // namespace KRN
