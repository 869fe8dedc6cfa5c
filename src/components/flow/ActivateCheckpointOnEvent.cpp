/*
 * Sets the checkpoint before saving, so that the save can include it. A node without a
 * UniqueObject still saves, with the registry's checkpoint left as it was.
 */
#include "components/flow/ActivateCheckpointOnEvent.h"

#include "components/flow/UniqueObject.h"
#include "core/Node.h"
#include "gameflow/SavegameManager.h"
#include "gameflow/UniqueObjectManager.h"

namespace KRN {

void ActivateCheckpointOnEvent::onEvent(void*)
{
    if (UniqueObject* object = owner()->getComponent<UniqueObject>())
        the<UniqueObjectManager>()->setCheckpoint(object->info());
    the<SavegameManager>()->saveProgress(nullptr);
}

KRN_REGISTER_COMPONENT(ActivateCheckpointOnEvent)

} // namespace KRN
