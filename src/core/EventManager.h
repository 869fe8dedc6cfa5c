#pragma once

#include "core/Signal.h"
#include "core/Singleton.h"
#include "core/Symbol.h"

#include <map>

namespace KRN {

using Event = Signal1<void, void*>;

// The registry of named events: one signal per name, created on first use,
// living until the level unloads (clear) or shut-down. The payload is by
// convention the sending object.
//
// Names here are global event names. Node-scoped names ("root.", "parent.",
// child paths) and delayed emission arrive with the node tree and the task
// scheduler.
class EventManager {
public:
    ~EventManager();

    // The signal of that name, created empty when missing; null for the empty name.
    Event* getEvent(Symbol name);
    // Deletes the signal of that name with its bindings; nothing when there is none.
    void unregisterEvent(Symbol name);

    // Records that subscriber connected to event, so that its connections can
    // be dropped in one call; duplicates stay.
    void addSubscriber(const void* subscriber, Event* event);
    // Removes every record of that subscriber with that event; the connection stays.
    void removeSubscriber(const void* subscriber, Event* event);
    // Disconnects the subscriber from every event it has a record of (the
    // records stay until clear); the second form only from events whose name
    // contains text.
    void unsubscribeAll(void* subscriber);
    void unsubscribeAll(void* subscriber, const char* text);

    // Disconnects and deletes every event and forgets every record.
    void clear();
    void shutdown() { clear(); }

    std::size_t numEvents() const { return m_events.size(); }

private:
    std::map<Symbol, Event*> m_events;
    std::multimap<const void*, Event*> m_subscriptions;
};

} // namespace KRN
