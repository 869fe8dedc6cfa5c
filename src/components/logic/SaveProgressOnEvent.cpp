#include "components/logic/SaveProgressOnEvent.h"

#include "core/EventManager.h"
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
        setEvent(m_event);
}

void SaveProgressOnEvent::setEvent(Symbol event)
{
    EventManager* events = the<EventManager>();
    if (!m_event.empty()) {
        // Looked up, not made: an event dropped with the last level has no binding left.
        if (Event* old = events->findEvent(events->createEventName(owner(), m_event.c_str()))) {
            old->disconnect(this);
            events->removeSubscriber(this, old);
        }
    }
    m_event = event;
    if (m_event.empty() || initStage() < InitStage::Created)
        return;
    if (Event* now = events->getEvent(owner(), m_event.c_str())) {
        now->connectMethod<SaveProgressOnEvent, &SaveProgressOnEvent::onEvent>(this);
        events->addSubscriber(this, now);
    }
}

void SaveProgressOnEvent::onEvent(void*) { the<SavegameManager>()->saveProgress(nullptr); }

KRN_REGISTER_COMPONENT(SaveProgressOnEvent)

} // namespace KRN
