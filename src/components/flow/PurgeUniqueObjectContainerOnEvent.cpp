/*
 * Looks up the UniqueObject on its own node when the event comes and passes that object's info to
 * the purge; without one, nothing happens.
 */
#include "components/flow/PurgeUniqueObjectContainerOnEvent.h"

#include "components/flow/UniqueObject.h"
#include "core/Node.h"
#include "gameflow/UniqueObjectManager.h"

namespace KRN {

void PurgeUniqueObjectContainerOnEvent::onEvent(void*)
{
    if (UniqueObject* object = owner()->getComponent<UniqueObject>())
        the<UniqueObjectManager>()->purgeTemplateObjects(object->info());
}

KRN_REGISTER_COMPONENT(PurgeUniqueObjectContainerOnEvent)

} // namespace KRN
