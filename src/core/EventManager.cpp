/*
 * Turns event texts such as "arm.hit" into signals and keeps the registry that creates, finds,
 * delays and removes them. Plain events live in one map; a node's events live in another, keyed by
 * the node's handle value and then by the event's own name. Lookups pass through resolveName or
 * splitNodeName to an entry, and callers can keep an EventHandle whose serial shows whether that
 * entry is still the same. Subscriptions are recorded by subscriber and by signal; signalDestroyed
 * uses the second index to remove the records of a signal that goes.
 */
#include "core/EventManager.h"

#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"
#include "platform/os/Logger.h"
#include "utils/StringUtils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace KRN {

namespace {

// The signals of destroyed nodes, kept for reuse instead of deleted: a
// listener of a node's event may destroy the node while that event is still
// walking its receivers, and the walk must find its signal alive.
struct RecycledNodeEvents {
    std::vector<Event*> events;
    // Deletes at exit the signals still waiting for reuse; dropNodeEvents has already cut their
    // receivers and observer.
    ~RecycledNodeEvents()
    {
        for (Event* event : events)
            delete event;
    }
};

RecycledNodeEvents& recycledNodeEvents()
{
    static RecycledNodeEvents recycled;
    return recycled;
}

constexpr const char RootPrefix[] = "root.";
constexpr const char ParentPrefix[] = "parent.";
constexpr const char OwnerPrefix[] = "owner.";

bool startsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

// Splits "a.b.c" at its last point into the path "a.b" and the event "c";
// false when there is no point.
bool splitAtLastPoint(const std::string& text, std::string& path, std::string& event)
{
    const size_t point = text.rfind('.');
    if (point == std::string::npos)
        return false;
    path = text.substr(0, point);
    event = text.substr(point + 1);
    return true;
}

// Whether the node of that handle value lives; one being destroyed does not.
bool nodeLives(unsigned long long value)
{
    const Node* node = NodeManager::getNode(PoolHandle(value));
    return node && node->handle.generation() != 0;
}

} // namespace

EventManager::~EventManager() { clear(); }

// Resolves the text to a base node and an event name. From a node N, "hit" and "owner.hit" give N
// itself, "arm.hit" gives N's child "arm", "parent.hit" gives N's parent, and ".level.done" looks
// up "level" through NodeManager. True with a null base means that no node was named or found;
// callers then use the bare event name. The outputs are written only on success.
bool EventManager::resolveName(Node* node, const char* text, Node** baseOut, std::string* eventOut)
{
    if (!text || !*text)
        return false;
    std::string rest = text;
    std::string path, event;
    Node* base = nullptr;

    if (startsWith(rest, RootPrefix)) {
        base = node ? node->root() : nullptr;
        rest.erase(0, std::strlen(RootPrefix));
        // For "root.a.b.hit" the path is "a.b" and the event "hit"; "root.hit" has no path left
        // and stays at the root itself.
        if (splitAtLastPoint(rest, path, event)) {
            base = base ? base->getChildByPath(path.c_str()) : nullptr;
            if (!base) {
                std::string message = std::string("didn't find a node for your root.path event: ") + text;
                Notices::notify(WarnLevel::Error, message.c_str());
            }
        } else {
            event = rest;
        }
    } else if (rest[0] == '.') {
        rest.erase(0, 1);
        if (splitAtLastPoint(rest, path, event))
            base = NodeManager::getNode(path.c_str()); // a cut name could name another node
        else
            event = rest;
    } else if (startsWith(rest, ParentPrefix)) {
        base = node;
        while (startsWith(rest, ParentPrefix)) {
            // At the top the climb stops while the prefixes are still stripped: with a single
            // ancestor, "parent.parent.hit" ends at that ancestor.
            if (base && base->parent())
                base = base->parent();
            rest.erase(0, std::strlen(ParentPrefix));
        }
        if (splitAtLastPoint(rest, path, event))
            base = base ? base->getChildByPath(path.c_str()) : nullptr;
        else
            event = rest;
    } else {
        if (startsWith(rest, OwnerPrefix))
            rest.erase(0, std::strlen(OwnerPrefix));
        if (splitAtLastPoint(rest, path, event))
            base = node ? node->getChildByPath(path.c_str()) : nullptr;
        else {
            base = node;
            event = rest;
        }
    }
    if (event.empty())
        return false;
    *baseOut = base;
    *eventOut = std::move(event);
    return true;
}

Symbol EventManager::createEventName(Node* node, const char* text)
{
    Node* base = nullptr;
    std::string event;
    if (!resolveName(node, text, &base, &event))
        return EmptySymbol;
    if (!base)
        return Symbolize(event.c_str());
    // The handle value in front ties the name to the node: value 42 and event "hit" give "42.hit",
    // which splitNodeName takes apart again.
    return Symbolize((std::to_string(static_cast<unsigned long long>(base->handle.value())) + "." + event).c_str());
}

// Accepts digits, a point and at least one more character: "42.hit" gives 42 and "hit", while
// "hit", "42" and "42." fail and leave the outputs alone. `event` points into `text` and lives no
// longer than it.
bool EventManager::splitNodeName(const char* text, unsigned long long* node, const char** event)
{
    if (*text < '0' || *text > '9')
        return false;
    unsigned long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Checked before the multiplication: at the limit, value * 10 + 9 still fits in 64 bits,
        // so the number cannot wrap round to another node's handle.
        if (value > (~0ull - 9) / 10)
            return false;
        value = value * 10 + unsigned(*text - '0');
    }
    if (*text != '.' || !text[1])
        return false;
    *node = value;
    *event = text + 1;
    return true;
}

Event* EventManager::takeEvent(Symbol name)
{
    std::vector<Event*>& recycled = recycledNodeEvents().events;
    Event* event = nullptr;
    if (recycled.empty()) {
        event = new Event;
    } else {
        // A recycled signal comes without receivers, so only its name and observer need setting
        // below.
        event = recycled.back();
        recycled.pop_back();
    }
    event->setName(name);
    event->setObserver(this);
    return event;
}

void EventManager::deleteEvent(Event* event)
{
    signalDestroyed(event); // its records go with it
    // Without an observer the dying signal does not report back to signalDestroyed, which has just
    // run for it.
    event->setObserver(nullptr);
    delete event;
}

EventManager::Entry* EventManager::nodeEntry(unsigned long long node, Symbol event, bool create)
{
    if (event.empty())
        return nullptr;
    auto events = m_nodeEvents.find(node);
    if (events != m_nodeEvents.end()) {
        auto it = events->second.find(event);
        if (it != events->second.end())
            return &it->second;
    }
    // A name kept past its node never makes an event.
    if (!create || !nodeLives(node))
        return nullptr;
    // The serial is drawn anew for each entry, so a handle to an earlier event of the same name
    // does not match this one.
    ++m_numNodeEvents;
    return &m_nodeEvents[node].emplace(event, Entry{takeEvent(event), s_nextSerial++, true}).first->second;
}

Event* EventManager::getEvent(Node* node, const char* text)
{
    return resolve(getEventHandle(node, text));
}

EventHandle EventManager::getEventHandle(Node* node, const char* text)
{
    Node* base = nullptr;
    std::string event;
    if (!resolveName(node, text, &base, &event))
        return EventHandle();
    if (!base)
        return getEventHandle(Symbolize(event.c_str()));
    const Symbol own = Symbolize(event.c_str());
    const Entry* entry = nodeEntry(base->handle.value(), own, true);
    return entry ? EventHandle{own, entry->serial, true, base->handle.value()} : EventHandle();
}

Event* EventManager::findEvent(Node* node, const char* text)
{
    Node* base = nullptr;
    std::string event;
    if (!resolveName(node, text, &base, &event))
        return nullptr;
    const Symbol own = FindSymbol(event.c_str()); // a name never interned has no event
    if (!base)
        return findEvent(own);
    const Entry* entry = nodeEntry(base->handle.value(), own, false);
    return entry ? entry->event : nullptr;
}

// Tells whether the text needs a node to start from. "hit", "owner.hit" and ".level.done" do not;
// "root.hit", "parent.hit" and "arm.hit" do. The search for a point starts behind "owner.", whose
// own point makes no path.
bool EventManager::needsNode(const char* text)
{
    if (!text || !*text || text[0] == '.')
        return false;
    const std::string rest = text;
    if (startsWith(rest, RootPrefix) || startsWith(rest, ParentPrefix))
        return true;
    const size_t from = startsWith(rest, OwnerPrefix) ? std::strlen(OwnerPrefix) : 0;
    return rest.find('.', from) != std::string::npos;
}

Event* EventManager::getEvent(Symbol name)
{
    return name.empty() ? nullptr : resolve(getEventHandle(name));
}

Event* EventManager::findEvent(Symbol name) const
{
    if (name.empty())
        return nullptr;
    unsigned long long node = 0;
    const char* event = nullptr;
    // A name in the form createEventName builds leads to the node's map under the bare event name;
    // other names are keys of m_events as they stand.
    if (splitNodeName(name.c_str(), &node, &event)) {
        auto events = m_nodeEvents.find(node);
        if (events == m_nodeEvents.end())
            return nullptr;
        auto it = events->second.find(FindSymbol(event));
        return it == events->second.end() ? nullptr : it->second.event;
    }
    auto it = m_events.find(name);
    return it == m_events.end() ? nullptr : it->second.event;
}

EventHandle EventManager::getEventHandle(Symbol name)
{
    if (name.empty())
        return EventHandle();
    unsigned long long node = 0;
    const char* event = nullptr;
    if (splitNodeName(name.c_str(), &node, &event)) {
        const Symbol own = Symbolize(event);
        const Entry* entry = nodeEntry(node, own, true);
        return entry ? EventHandle{own, entry->serial, true, node} : EventHandle();
    }
    auto it = m_events.find(name);
    if (it == m_events.end())
        it = m_events.emplace(name, Entry{takeEvent(name), s_nextSerial++, false}).first;
    return EventHandle{name, it->second.serial, false, 0};
}

void EventManager::unbind(const void* subscriber, EventHandle* bound)
{
    // An event that is gone took its records along, so resetting the handle is enough in that
    // case.
    if (Event* old = resolve(*bound)) {
        old->disconnect(subscriber);
        removeSubscriber(subscriber, old);
    }
    *bound = EventHandle();
}

Event* EventManager::resolve(const EventHandle& handle) const
{
    if (handle.empty())
        return nullptr;
    // The maps compare name pointers only: a freed name's text is never read.
    const std::map<Symbol, Entry>* events = &m_events;
    if (handle.ofNode) {
        auto of = m_nodeEvents.find(handle.node);
        if (of == m_nodeEvents.end())
            return nullptr;
        events = &of->second;
    }
    auto it = events->find(handle.name);
    // The same name with another serial means the event was removed and made again; the old handle
    // then yields null.
    return it != events->end() && it->second.serial == handle.serial ? it->second.event : nullptr;
}

Event* EventManager::getEvent(const EventHandle& handle)
{
    if (Event* event = resolve(handle))
        return event;
    // A plain event that was unregistered is made again under its name; a node's event is not,
    // since its node may be gone.
    return handle.empty() || handle.ofNode ? nullptr : getEvent(handle.name);
}

void EventManager::emitNodeEvent(const Node* node, const char* name, void* payload) const
{
    // A node being destroyed has a handle of generation 0: it sends nothing.
    if (!node || !name || !*name || m_nodeEvents.empty() || node->handle.generation() == 0)
        return;
    auto events = m_nodeEvents.find(node->handle.value());
    if (events == m_nodeEvents.end())
        return;
    // Looked up without interning: a name never interned has no event.
    auto it = events->second.find(FindSymbol(name));
    if (it != events->second.end())
        it->second.event->emit(payload);
}

PoolHandle EventManager::emitEventIn(Symbol name, void* payload, float delay)
{
    return emitEventIn(getEventHandle(name), name, payload, delay);
}

// The task keeps the handle, not the signal, and resolves it when due, so an event removed
// meanwhile is not sent. `payload` is kept as a bare pointer and must stay valid until then. The
// returned task handle is what stopEvent takes; an empty event or a delay of NaN or infinity
// schedules nothing and returns an empty one.
PoolHandle EventManager::emitEventIn(const EventHandle& event, Symbol name, void* payload, float delay)
{
    if (event.empty())
        return PoolHandle();
    if (!std::isfinite(delay)) {
        KRN_LOG("EventManager: \"%s\" asked to be sent in %f seconds; it is not sent", name.c_str(),
                static_cast<double>(delay));
        return PoolHandle();
    }
    const DelayedEmission emission{event, payload};
    PoolHandle task = Task1<void, DelayedEmission>::createTask<EventManager, &EventManager::emitDelayed>(this, emission);
    return Singleton<TaskManager>::instance()->addTask(delay, task, true, false);
}

PoolHandle EventManager::emitEventIn(Node* node, const char* event, void* payload, float delay)
{
    return emitEventIn(getEventHandle(node, event), Symbolize(event), payload, delay);
}

void EventManager::emitDelayed(DelayedEmission emission)
{
    if (Event* event = resolve(emission.event))
        event->emit(emission.payload);
}

void EventManager::stopEvent(PoolHandle task) { Singleton<TaskManager>::instance()->cancel(task, true); }

void EventManager::unregisterEvent(Symbol name)
{
    unsigned long long node = 0;
    const char* event = nullptr;
    if (!name.empty() && splitNodeName(name.c_str(), &node, &event)) {
        const Entry* entry = nodeEntry(node, FindSymbol(event), false);
        if (entry)
            unregisterEvent(EventHandle{FindSymbol(event), entry->serial, true, node});
        return;
    }
    auto it = m_events.find(name);
    if (it == m_events.end())
        return;
    Event* doomed = it->second.event;
    // Taken out of the map first, so a lookup made while the signal is torn down does not find it.
    m_events.erase(it);
    deleteEvent(doomed);
}

void EventManager::unregisterEvent(const EventHandle& handle)
{
    if (!resolve(handle))
        return;
    // m_events holds no name of the "42.hit" form, so the name overload does not call back into
    // this one.
    if (!handle.ofNode) {
        unregisterEvent(handle.name);
        return;
    }
    auto of = m_nodeEvents.find(handle.node);
    auto it = of->second.find(handle.name);
    Event* doomed = it->second.event;
    of->second.erase(it);
    --m_numNodeEvents;
    // An empty inner map goes too, which lets emitNodeEvent leave early when no node has events.
    if (of->second.empty())
        m_nodeEvents.erase(of);
    deleteEvent(doomed);
}

void EventManager::unregisterEvent(Node* node, const char* event) { unregisterEvent(getEventHandle(node, event)); }

void EventManager::dropNodeEvents(unsigned long long handleValue)
{
    auto it = m_nodeEvents.find(handleValue);
    if (it == m_nodeEvents.end())
        return;
    // The events leave the registry before their receivers are cut, so handles to them stop
    // resolving from here on. The count is lowered by the whole map at once.
    const std::map<Symbol, Entry> doomed = std::move(it->second);
    m_nodeEvents.erase(it);
    m_numNodeEvents -= doomed.size();
    for (const auto& entry : doomed) {
        Event* event = entry.second.event;
        signalDestroyed(event); // its records go with it
        event->disconnectAll();
        event->setObserver(nullptr);
        event->setName(Symbol());
        recycledNodeEvents().events.push_back(event);
    }
}

void EventManager::signalDestroyed(const void* signal)
{
    // Only the records of the signal's own subscribers are looked at: a level
    // that destroys many nodes must not walk every record for each event.
    auto subscribers = m_subscribersOf.find(signal);
    if (subscribers != m_subscribersOf.end()) {
        // A subscriber that subscribed twice is listed twice; its second round finds no record
        // left and does nothing.
        const std::vector<const void*> doomed = std::move(subscribers->second);
        m_subscribersOf.erase(subscribers);
        for (const void* subscriber : doomed) {
            auto range = m_subscriptions.equal_range(subscriber);
            for (auto record = range.first; record != range.second;) {
                // The signal may already be in its destructor, so its address is compared and
                // nothing of it is read.
                if (static_cast<const void*>(record->second) == signal)
                    record = m_subscriptions.erase(record);
                else
                    ++record;
            }
        }
    }
    m_watched.erase(static_cast<Event*>(const_cast<void*>(signal)));
}

void EventManager::addSubscriber(const void* subscriber, Event* event)
{
    if (!event)
        return;
    // The two indexes are written together and must be trimmed together. Subscribing twice makes
    // two records on each side.
    m_subscriptions.emplace(subscriber, event);
    m_subscribersOf[event].push_back(subscriber);
    if (event->observer() != this) {
        // A signal this registry does not own reports its end here too.
        event->setObserver(this);
        // Remembered so that forgetRecords can withdraw the observer; the registry's own signals
        // are reached through the event maps instead.
        m_watched.insert(event);
    }
}

void EventManager::removeSubscriber(const void* subscriber, Event* event)
{
    auto range = m_subscriptions.equal_range(subscriber);
    for (auto record = range.first; record != range.second;) {
        if (record->second == event)
            record = m_subscriptions.erase(record);
        else
            ++record;
    }
    auto subscribers = m_subscribersOf.find(event);
    if (subscribers != m_subscribersOf.end()) {
        std::erase(subscribers->second, subscriber);
        if (subscribers->second.empty())
            m_subscribersOf.erase(subscribers);
    }
}

void EventManager::unsubscribeAll(void* subscriber)
{
    // The loop relies on disconnect leaving m_subscriptions alone: erasing the current record
    // would invalidate the iterator. It erases no record itself.
    auto range = m_subscriptions.equal_range(subscriber);
    for (auto record = range.first; record != range.second; ++record)
        record->second->disconnect(subscriber);
}

void EventManager::unsubscribeAll(void* subscriber, const char* text)
{
    if (!text)
        return;
    auto range = m_subscriptions.equal_range(subscriber);
    // A node's event carries only its bare name, so a text such as "hit" can match it but the
    // node's handle number cannot.
    for (auto record = range.first; record != range.second; ++record)
        if (StringUtils::contains(record->second->name().c_str(), text))
            record->second->disconnect(subscriber);
}

void EventManager::forgetRecords()
{
    m_subscriptions.clear();
    m_subscribersOf.clear();
    // A signal that has since been given another observer keeps it.
    for (Event* event : m_watched)
        if (event->observer() == this)
            event->setObserver(nullptr);
    m_watched.clear();
}

void EventManager::clear()
{
    // The records go first, so none of them points at a signal deleted below.
    forgetRecords();
    std::map<Symbol, Entry> doomed;
    // Swapped out, so the maps are already empty while the signals are deleted. The serial counter
    // is not reset, so handles from before do not match events made later.
    doomed.swap(m_events);
    std::unordered_map<unsigned long long, std::map<Symbol, Entry>> doomedOfNodes;
    doomedOfNodes.swap(m_nodeEvents);
    m_numNodeEvents = 0;
    for (auto& of : doomedOfNodes)
        for (auto& entry : of.second) {
            entry.second.event->setObserver(nullptr);
            delete entry.second.event;
        }
    for (auto& entry : doomed) {
        entry.second.event->setObserver(nullptr);
        delete entry.second.event;
    }
}

} // namespace KRN
