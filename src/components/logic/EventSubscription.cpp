/*
 * Undoes both halves of what set made: the connection held by the event and the record held by the
 * manager.
 */
#include "components/logic/EventSubscription.h"

namespace KRN {

void EventSubscription::drop(Component* component)
{
    if (m_connected.empty())
        return;
    if (Singleton<EventManager>::exists()) {
        EventManager* events = Singleton<EventManager>::instance();
        if (Event* event = events->resolve(m_connected)) {
            event->disconnect(component);
            events->removeSubscriber(component, event);
        }
    }
    // Cleared even if the event is gone, so another drop returns at once.
    m_connected = EventHandle();
}

} // namespace KRN
