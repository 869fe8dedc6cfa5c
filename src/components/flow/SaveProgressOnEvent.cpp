/*
 * Turns the event into a save request and drops the event's own payload.
 */
#include "components/flow/SaveProgressOnEvent.h"

#include "gameflow/SavegameManager.h"

namespace KRN {

void SaveProgressOnEvent::onEvent(void*) { the<SavegameManager>()->saveProgress(nullptr); }

KRN_REGISTER_COMPONENT(SaveProgressOnEvent)

} // namespace KRN
