#include "core/EventManager.h"

#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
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

// The slot of a node's event name "<slot>.<event>"; false for a global name.
bool nodeSlotOfEventName(const char* text, u32* slot)
{
    if (*text < '0' || *text > '9')
        return false;
    unsigned long long value = 0;
    while (*text >= '0' && *text <= '9' && value < PoolHandle::MaxSlots)
        value = value * 10 + unsigned(*text++ - '0');
    if (*text != '.' || value >= PoolHandle::MaxSlots)
        return false;
    *slot = u32(value);
    return true;
}

// Whether a node lives in the slot; one being destroyed does not.
bool nodeSlotIsLive(u32 slot)
{
    const ObjectPool<Node>& pool = NodeManager::nodes();
    return slot < pool.size() && pool.isUsed(slot) && pool[slot].handle.generation() != 0;
}

// "<slot>.<event>" of a node into text; false when it does not fit.
bool formatNodeEventName(char* text, size_t size, const Node* node, const char* event)
{
    const int length = std::snprintf(text, size, "%u.%s", unsigned(node->handle.index()), event);
    return length > 0 && size_t(length) < size;
}

} // namespace

EventManager::~EventManager() { clear(); }

Symbol EventManager::createEventName(Node* node, const char* text)
{
    if (!text || !*text)
        return EmptySymbol;
    std::string rest = text;
    std::string path, event;
    Node* base = nullptr;

    if (startsWith(rest, RootPrefix)) {
        base = node ? node->root() : nullptr;
        rest.erase(0, std::strlen(RootPrefix));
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
            base = Node::find(FindSymbol(path.c_str())); // a cut name could name another node
        else
            event = rest;
    } else if (startsWith(rest, ParentPrefix)) {
        base = node;
        while (startsWith(rest, ParentPrefix)) {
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
        return EmptySymbol;
    if (!base)
        return Symbolize(event.c_str());
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%u.", unsigned(base->handle.index()));
    return Symbolize((prefix + event).c_str());
}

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
    if (name.empty())
        return nullptr;
    auto it = m_events.find(name);
    if (it != m_events.end())
        return it->second.event;
    // "<slot>.<event>": remembered, so the node's destruction drops it.
    u32 slot = 0;
    const bool ofNode = nodeSlotOfEventName(name.c_str(), &slot);
    if (ofNode && !nodeSlotIsLive(slot))
        return nullptr;
    std::vector<Event*>& recycled = recycledNodeEvents().events;
    Event* event = nullptr;
    if (recycled.empty()) {
        event = new Event;
    } else {
        event = recycled.back();
        recycled.pop_back();
    }
    event->setName(name);
    event->setObserver(this);
    m_events.emplace(name, Entry{event, s_nextSerial++, ofNode});
    if (ofNode)
        m_nodeEvents[slot].push_back(name);
    return event;
}

Event* EventManager::findEvent(Symbol name) const
{
    auto it = m_events.find(name);
    return it == m_events.end() ? nullptr : it->second.event;
}

EventHandle EventManager::getEventHandle(Symbol name)
{
    if (!getEvent(name))
        return EventHandle();
    const Entry& entry = m_events.find(name)->second;
    return EventHandle{name, entry.serial, entry.ofNode};
}

void EventManager::unbind(const void* subscriber, EventHandle* bound)
{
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
    // The map compares name pointers only: a freed name's text is never read.
    auto it = m_events.find(handle.name);
    return it != m_events.end() && it->second.serial == handle.serial ? it->second.event : nullptr;
}

Event* EventManager::getEvent(const EventHandle& handle)
{
    if (Event* event = resolve(handle))
        return event;
    return handle.empty() || handle.ofNode ? nullptr : getEvent(handle.name);
}

void EventManager::emitNodeEvent(const Node* node, const char* name, void* payload) const
{
    // A node being destroyed has a handle of generation 0: it sends nothing.
    if (!node || !name || !*name || m_events.empty() || node->handle.generation() == 0)
        return;
    char text[160];
    if (!formatNodeEventName(text, sizeof text, node, name))
        return;
    // Looked up without interning: a name never interned has no event.
    const Symbol symbol = FindSymbol(text);
    if (symbol.empty())
        return;
    if (Event* event = findEvent(symbol))
        event->emit(payload);
}

PoolHandle EventManager::emitEventIn(Symbol name, void* payload, float delay)
{
    const EventHandle event = getEventHandle(name);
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
    return emitEventIn(createEventName(node, event), payload, delay);
}

void EventManager::emitDelayed(DelayedEmission emission)
{
    if (Event* event = resolve(emission.event))
        event->emit(emission.payload);
}

void EventManager::stopEvent(PoolHandle task) { Singleton<TaskManager>::instance()->cancel(task, true); }

void EventManager::unregisterEvent(Symbol name)
{
    auto it = m_events.find(name);
    if (it == m_events.end())
        return;
    Event* event = it->second.event;
    m_events.erase(it);
    signalDestroyed(event); // its records go with it
    event->setObserver(nullptr);
    delete event;
}

void EventManager::dropNodeEvents(unsigned long long handleValue)
{
    auto it = m_nodeEvents.find(PoolHandle(handleValue).index());
    if (it == m_nodeEvents.end())
        return;
    const std::vector<Symbol> names = std::move(it->second);
    m_nodeEvents.erase(it);
    for (Symbol name : names) {
        auto entry = m_events.find(name);
        if (entry == m_events.end())
            continue;
        Event* event = entry->second.event;
        m_events.erase(entry);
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
        const std::vector<const void*> doomed = std::move(subscribers->second);
        m_subscribersOf.erase(subscribers);
        for (const void* subscriber : doomed) {
            auto range = m_subscriptions.equal_range(subscriber);
            for (auto record = range.first; record != range.second;) {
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
    m_subscriptions.emplace(subscriber, event);
    m_subscribersOf[event].push_back(subscriber);
    if (event->observer() != this) {
        // A signal this registry does not own reports its end here too.
        event->setObserver(this);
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
    auto range = m_subscriptions.equal_range(subscriber);
    for (auto record = range.first; record != range.second; ++record)
        record->second->disconnect(subscriber);
}

void EventManager::unsubscribeAll(void* subscriber, const char* text)
{
    if (!text)
        return;
    auto range = m_subscriptions.equal_range(subscriber);
    for (auto record = range.first; record != range.second; ++record)
        if (StringUtils::contains(record->second->name().c_str(), text))
            record->second->disconnect(subscriber);
}

void EventManager::forgetRecords()
{
    m_subscriptions.clear();
    m_subscribersOf.clear();
    for (Event* event : m_watched)
        if (event->observer() == this)
            event->setObserver(nullptr);
    m_watched.clear();
}

void EventManager::clear()
{
    forgetRecords();
    m_nodeEvents.clear();
    std::map<Symbol, Entry> doomed;
    doomed.swap(m_events);
    for (auto& entry : doomed) {
        entry.second.event->setObserver(nullptr);
        delete entry.second.event;
    }
}

} // namespace KRN
