#pragma once

#include "base/Signal.h"
#include "base/Singleton.h"
#include "base/Symbol.h"
#include "memory/ObjectPool.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace KRN {

class Node;

using Event = Signal1<void, void*>;

// A named event held across frames: it resolves to its signal while that
// signal lives, and to nothing once the signal was unregistered or cleared,
// even when a later event took the same name. Resolving never reads the
// name's text, so a handle may outlive the level that interned the name.
struct EventHandle {
    Symbol name;                   // for a node's event the event's own name
    unsigned long long serial = 0; // 0: no event
    bool ofNode = false;           // a node's event: gone for good with its node
    unsigned long long node = 0;   // the handle value of a node's event's node
    bool empty() const { return serial == 0; }
    bool operator==(const EventHandle&) const = default;
};

// The registry of named events: one signal per name, created on first use,
// living until it is unregistered, the level unloads (clear) or shut-down.
// The payload is by convention the sending object.
//
// Names are global ("levelLoaded") or scoped to a node (createEventName):
// a node's event is named by the decimal value of the node's handle, a
// point and the event name, so a node made later in the same pool slot has
// other names, and a name kept past its node names nothing. A node's events
// are kept by the node's handle and the event's own name: making, finding
// and sending them through the node interns no name per node, so a level
// that keeps spawning interns nothing for them. Whoever keeps an event
// across frames keeps an EventHandle, never a name.
//
// A component subscribes at an init stage and is dropped in deInit:
//     Event* e = events->getEvent(owner(), "parent.onHit");
//     e->connectMethod<Door, &Door::open>(this);
//     events->addSubscriber(this, e);
// and sends with e->emit(this), or events->emitEventIn(owner(), "open", this, 0.5f).
//
// Subscription records never outlive their signal: a recorded signal that is
// destroyed (unregistered, cleared, or a signal of another owner) takes its
// records with it, so unsubscribing afterwards is safe.
class EventManager final : public SignalObserver {
public:
    EventManager() = default;
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // The interned name of the event as seen from node (null for names
    // without a point): "root." starts at the node's root, each "parent."
    // goes one level up, "owner." is the node itself, a child path before the
    // last point names a child, ".name" is the global event "name" and
    // ".node.name" the event of the node of that full name. A prefix whose
    // node is missing falls back to the global name (a "root." path is also
    // reported to the editor's notifications).
    Symbol createEventName(Node* node, const char* event);
    // Whether the name only means something as seen from a node: a "root."
    // or "parent." path, or a child path before the event (after an optional
    // "owner."). Bare names and names with a leading point need none.
    static bool needsNode(const char* event);

    // The signal of that name, created empty when missing; null for the empty
    // name and for an event of a node slot no live node holds (a name kept
    // past its node never makes an event the slot's next node would inherit).
    Event* getEvent(Symbol name);
    Event* getEvent(Node* node, const char* event);
    // The signal of that name when it exists; never creates one (nor
    // interns a name).
    Event* findEvent(Symbol name) const;
    Event* findEvent(Node* node, const char* event);
    // The handle of the event of that name, made as getEvent does; an empty
    // handle for the empty name.
    EventHandle getEventHandle(Symbol name);
    EventHandle getEventHandle(Node* node, const char* event);
    // The signal the handle was made for, or null when it is gone.
    Event* resolve(const EventHandle& handle) const;
    // The signal to send a kept handle's event on: the one it was made for;
    // once that is gone a global name's event is made again, as
    // getEvent(name) would, while a node's event stays gone with its node.
    Event* getEvent(const EventHandle& handle);
    // Emits the event of that name scoped to the node itself ("<handle>.name")
    // when anyone made it; an event nobody made has no receivers, and a node
    // being destroyed sends nothing.
    void emitNodeEvent(const Node* node, const char* name, void* payload) const;

    // Emits the event with the payload after delay seconds of game time, in
    // the task update of the frame it comes due (a one-shot task). The event
    // is resolved now; when it is unregistered before then, nothing is sent.
    // Returns the task's handle.
    PoolHandle emitEventIn(Symbol name, void* payload, float delay);
    PoolHandle emitEventIn(Node* node, const char* event, void* payload, float delay);
    // Cancels and kills a delayed emission.
    void stopEvent(PoolHandle task);

    // Deletes the signal of that name with its bindings; nothing when there is none.
    void unregisterEvent(Symbol name);
    // The event a handle was made for, when it still lives.
    void unregisterEvent(const EventHandle& handle);
    // Deletes every event made on the node whose handle had that value (its
    // names "<handle>.<event>"): a destroyed node's events go with it, so a
    // level that keeps spawning and destroying nodes keeps a steady number
    // of events; handles to the events resolve to nothing from here on.
    void dropNodeEvents(unsigned long long handleValue);
    void unregisterEvent(Node* node, const char* event);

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

    // One handler of a subscriber that follows a changing event name: drops
    // the connection to the event *bound was made for, then connects Method
    // to `event` as seen from node and records it. *bound takes the new
    // event, or stays empty when nothing was connected.
    template <class C, void (C::*Method)(void*)>
    void rebind(C* subscriber, Node* node, EventHandle* bound, Symbol event)
    {
        unbind(subscriber, bound);
        if (event.empty())
            return;
        const EventHandle made = getEventHandle(node, event.c_str());
        if (made.empty())
            return;
        Event* signal = resolve(made);
        signal->template connectMethod<C, Method>(subscriber);
        addSubscriber(subscriber, signal);
        *bound = made;
    }
    // Disconnects the subscriber from the event *bound was made for and
    // drops the record (nothing when that event is gone, even when a later
    // node's event took its name); clears *bound.
    void unbind(const void* subscriber, EventHandle* bound);

    // Disconnects and deletes every event and forgets every record.
    void clear();
    void shutdown() { clear(); }

    std::size_t numEvents() const { return m_events.size() + m_numNodeEvents; }
    std::size_t numSubscriptions() const { return m_subscriptions.size(); }

private:
    struct Entry {
        Event* event;
        unsigned long long serial; // tells a later event of the same name apart
        bool ofNode;
    };
    struct DelayedEmission {
        EventHandle event;
        void* payload;
    };

    void signalDestroyed(const void* signal) override;
    void emitDelayed(DelayedEmission emission);
    PoolHandle emitEventIn(const EventHandle& event, Symbol name, void* payload, float delay);
    void forgetRecords();
    // The node (null for a global name) and the event's own name that text
    // names as seen from node; false when it names no event.
    bool resolveName(Node* node, const char* text, Node** base, std::string* event);
    // A node's event by the node's handle value and the event's name;
    // created on request while the node lives.
    Entry* nodeEntry(unsigned long long node, Symbol event, bool create);
    Event* takeEvent(Symbol name);
    void deleteEvent(Event* event);
    // Splits a name "<handle>.<event>"; false for a global name.
    static bool splitNodeName(const char* text, unsigned long long* node, const char** event);

    std::map<Symbol, Entry> m_events;
    // The events of nodes, by the node's handle value.
    std::unordered_map<unsigned long long, std::map<Symbol, Entry>> m_nodeEvents;
    std::size_t m_numNodeEvents = 0;
    std::multimap<const void*, Event*> m_subscriptions;
    // The same records by signal: whose records a destroyed signal takes along.
    std::unordered_map<const void*, std::vector<const void*>> m_subscribersOf;
    // Recorded signals this registry does not own, which report to it.
    std::set<Event*> m_watched;
    // Counted for the whole process, so that a handle from before a restart
    // of the registry never matches a later event.
    static inline unsigned long long s_nextSerial = 1;
};

} // namespace KRN
