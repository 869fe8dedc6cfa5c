/*
 * Turns the event into a progress save, without reading the payload.
 */
#include "components/logic/SaveProgressOnEvent.h"

#include "core/SavegameManager.h"

namespace KRN {

void SaveProgressOnEvent::onEvent(void*) { the<SavegameManager>()->saveProgress(nullptr); }

KRN_REGISTER_COMPONENT(SaveProgressOnEvent)

} // namespace KRN
