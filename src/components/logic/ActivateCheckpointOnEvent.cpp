/*
 * Turns one event into a checkpoint change followed by a save. The event name may be set before
 * the scene is complete, so init applies the stored name once more at SceneLoaded, and setEvent
 * tells the subscription whether Created has been reached.
 */
#include "components/logic/ActivateCheckpointOnEvent.h"

#include "components/logic/UniqueObject.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/UniqueObjectManager.h"

namespace KRN {

void ActivateCheckpointOnEvent::declareProperties(ComponentProperties<ActivateCheckpointOnEvent>& p)
{
    p.accessor("event", &ActivateCheckpointOnEvent::event, &ActivateCheckpointOnEvent::setEvent, &Def::event);
}

void ActivateCheckpointOnEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::SceneLoaded)
        setEvent(m_event.name());
}

void ActivateCheckpointOnEvent::setEvent(Symbol event)
{
    m_event.set<ActivateCheckpointOnEvent, &ActivateCheckpointOnEvent::onEvent>(this, event,
                                                                                initStage() >= InitStage::Created);
}

void ActivateCheckpointOnEvent::onEvent(void*)
{
    if (UniqueObject* object = owner()->getComponent<UniqueObject>())
        the<UniqueObjectManager>()->setCheckpoint(object->info());
    // Saving comes after the checkpoint change so that the change is in place by then; without a
    // UniqueObject the save still happens.
    the<SavegameManager>()->saveProgress(nullptr);
}

KRN_REGISTER_COMPONENT(ActivateCheckpointOnEvent)

} // namespace KRN
