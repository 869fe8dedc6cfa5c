/*
 * Keeps one subscription in step with the event name, the init stage and the active switch. init,
 * setEvent and setActive decide when; subscribe and unsubscribe do the work and change
 * m_subscribed and m_subscribedEvent together, so dropping goes by the stored handle and not by
 * the current name.
 */
#include "components/logic/OnEvent.h"

#include "core/EventManager.h"
#include "core/Node.h"

namespace KRN {

void OnEvent::declareProperties(ComponentProperties<OnEvent>& p)
{
    p.accessor("event", &OnEvent::event, &OnEvent::setEvent, &Def::event);
    p.callback("trigger", &OnEvent::trigger).unsaved();
    p.field("deactivateable", &OnEvent::m_deactivateable, &Def::deactivateable);
}

void OnEvent::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    // A name set before this stage was only stored; running the setter again connects it.
    if (stage == InitStage::SceneLoaded)
        setEvent(m_event);
}

void OnEvent::setActive(bool active)
{
    // By the subscription, not the old switch: "deactivateable" may have
    // been ticked while the component was inactive and still subscribed.
    if (m_deactivateable && !m_event.empty()) {
        if (active && !m_subscribed && initStage() >= InitStage::SceneLoaded)
            subscribe();
        else if (!active)
            unsubscribe();
    }
    Component::setActive(active);
}

void OnEvent::setEvent(Symbol event)
{
    if (!m_event.empty())
        unsubscribe();
    m_event = event;
    if (!m_event.empty() && initStage() >= InitStage::SceneLoaded && !(m_deactivateable && !active()))
        subscribe();
}

void OnEvent::subscribe()
{
    // Subscribed to another name (an event written meanwhile): that one goes first.
    if (m_subscribed)
        unsubscribe();
    m_subscribedEvent = subscribeTo<OnEvent, &OnEvent::onEvent>(m_event);
    // A name that resolves to no event leaves the component unsubscribed, so a deactivateable one
    // tries again at its next setActive(true).
    m_subscribed = !m_subscribedEvent.empty();
}

void OnEvent::unsubscribe()
{
    if (!m_subscribed)
        return;
    unsubscribeFrom(m_subscribedEvent);
    m_subscribed = false;
    m_subscribedEvent = EventHandle();
}

void OnEvent::unsubscribeFrom(const EventHandle& event)
{
    if (event.empty() || !Singleton<EventManager>::exists())
        return;
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* signal = events->resolve(event)) {
        // Undoes both halves of subscribeTo: the signal's connection and the manager's record.
        signal->disconnect(this);
        events->removeSubscriber(this, signal);
    }
}

KRN_REGISTER_COMPONENT(OnEvent)

} // namespace KRN
