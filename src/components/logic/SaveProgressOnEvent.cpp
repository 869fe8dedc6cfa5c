#include "components/logic/SaveProgressOnEvent.h"

#include "core/SavegameManager.h"

namespace KRN {

void SaveProgressOnEvent::declareProperties(ComponentProperties<SaveProgressOnEvent>& p)
{
    p.accessor("event", &SaveProgressOnEvent::event, &SaveProgressOnEvent::setEvent, &Def::event);
}

void SaveProgressOnEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::SceneLoaded)
        setEvent(m_event.name());
}

void SaveProgressOnEvent::setEvent(Symbol event)
{
    m_event.set<SaveProgressOnEvent, &SaveProgressOnEvent::onEvent>(this, event, initStage() >= InitStage::Created);
}

void SaveProgressOnEvent::onEvent(void*) { the<SavegameManager>()->saveProgress(nullptr); }

KRN_REGISTER_COMPONENT(SaveProgressOnEvent)

} // namespace KRN
