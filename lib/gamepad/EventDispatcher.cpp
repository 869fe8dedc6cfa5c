/*
 * Keeps named callbacks in registration order and calls those whose name equals the event's,
 * compared by content.
 */
#include "gamepad/EventDispatcher.h"

void EventDispatcher::registerForEvent(const char* eventID, Callback callback, void* context)
{
    if (!eventID || !callback)
        return;
    m_entries.push_back({eventID, callback, context});
}

void EventDispatcher::unregisterForEvent(const char* eventID, Callback callback)
{
    if (!eventID)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->callback == callback && it->eventID == eventID) {
            m_entries.erase(it);
            return;
        }
    }
}

bool EventDispatcher::dispatchEvent(const char* eventID, void* eventData)
{
    if (!eventID)
        return false;
    std::vector<Entry> snapshot = m_entries;
    bool handled = false;
    // A callback that returns true does not stop the loop, so later ones still run. An entry
    // unregistered during the dispatch is still called, because the snapshot holds it.
    for (const Entry& entry : snapshot) {
        if (entry.eventID == eventID && entry.callback(m_owner, eventID, eventData, entry.context))
            handled = true;
    }
    return handled;
}

void EventDispatcher::dispose() { m_entries.clear(); }
