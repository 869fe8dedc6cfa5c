/*
 * Lets a named event clear the registry's consumed objects, but only while the hard mode setting
 * is on. The subscription is set again at SceneLoaded with the name it already holds.
 */
#include "components/logic/PurgeUniqueObjectsOnEvent.h"

#include "core/ConfigurationManager.h"
#include "core/gameManagement/UniqueObjectManager.h"

namespace KRN {

void PurgeUniqueObjectsOnEvent::declareProperties(ComponentProperties<PurgeUniqueObjectsOnEvent>& p)
{
    p.accessor("event", &PurgeUniqueObjectsOnEvent::event, &PurgeUniqueObjectsOnEvent::setEvent, &Def::event);
}

void PurgeUniqueObjectsOnEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::SceneLoaded)
        setEvent(m_event.name());
}

void PurgeUniqueObjectsOnEvent::setEvent(Symbol event)
{
    m_event.set<PurgeUniqueObjectsOnEvent, &PurgeUniqueObjectsOnEvent::onEvent>(this, event,
                                                                                initStage() >= InitStage::Created);
}

void PurgeUniqueObjectsOnEvent::onEvent(void*)
{
    // The setting is read on each event and not kept, so a change of mode counts from the next
    // event on. With it off, the event has no effect.
    ConfigurationManager* config = the<ConfigurationManager>();
    if (config->getValue<bool>(config->getEntry("hardMode", "progress")))
        the<UniqueObjectManager>()->purgeConsumedObjects();
}

KRN_REGISTER_COMPONENT(PurgeUniqueObjectsOnEvent)

} // namespace KRN
