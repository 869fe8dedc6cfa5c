/*
 * Binds a named event to a purge of the unique-object lists kept for the node's identity. The name
 * is handed to the subscription together with a flag that tells whether Created has been reached,
 * and it is handed over again once the scene has loaded. The event itself carries nothing that is
 * read.
 */
#include "components/logic/PurgeUniqueObjectContainerOnEvent.h"

#include "components/logic/UniqueObject.h"
#include "core/Node.h"
#include "core/gameManagement/UniqueObjectManager.h"

namespace KRN {

void PurgeUniqueObjectContainerOnEvent::declareProperties(ComponentProperties<PurgeUniqueObjectContainerOnEvent>& p)
{
    p.accessor("event", &PurgeUniqueObjectContainerOnEvent::event, &PurgeUniqueObjectContainerOnEvent::setEvent,
               &Def::event);
}

void PurgeUniqueObjectContainerOnEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::SceneLoaded)
        setEvent(m_event.name());
}

void PurgeUniqueObjectContainerOnEvent::setEvent(Symbol event)
{
    m_event.set<PurgeUniqueObjectContainerOnEvent, &PurgeUniqueObjectContainerOnEvent::onEvent>(
        this, event, initStage() >= InitStage::Created);
}

void PurgeUniqueObjectContainerOnEvent::onEvent(void*)
{
    // The identity is looked up on each event. A node without a UniqueObject has none, and the
    // event then does nothing.
    if (UniqueObject* object = owner()->getComponent<UniqueObject>())
        the<UniqueObjectManager>()->purgeTemplateObjects(object->info());
}

KRN_REGISTER_COMPONENT(PurgeUniqueObjectContainerOnEvent)

} // namespace KRN
