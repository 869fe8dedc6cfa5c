#include "core/EventManager.h"

#include <cstring>

namespace KRN {

EventManager::~EventManager() { clear(); }

Event* EventManager::getEvent(Symbol name)
{
    if (name.empty())
        return nullptr;
    auto it = m_events.find(name);
    if (it != m_events.end())
        return it->second;
    Event* event = new Event;
    event->setName(name);
    m_events.emplace(name, event);
    return event;
}

void EventManager::unregisterEvent(Symbol name)
{
    auto it = m_events.find(name);
    if (it == m_events.end())
        return;
    Event* event = it->second;
    // Records must never point to a deleted signal.
    for (auto record = m_subscriptions.begin(); record != m_subscriptions.end();) {
        if (record->second == event)
            record = m_subscriptions.erase(record);
        else
            ++record;
    }
    delete event;
    m_events.erase(it);
}

void EventManager::addSubscriber(const void* subscriber, Event* event)
{
    if (event)
        m_subscriptions.emplace(subscriber, event);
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
}

void EventManager::unsubscribeAll(void* subscriber)
{
    auto range = m_subscriptions.equal_range(subscriber);
    for (auto record = range.first; record != range.second; ++record)
        record->second->disconnect(subscriber);
}

void EventManager::unsubscribeAll(void* subscriber, const char* text)
{
    auto range = m_subscriptions.equal_range(subscriber);
    for (auto record = range.first; record != range.second; ++record)
        if (text && std::strstr(record->second->name().c_str(), text))
            record->second->disconnect(subscriber);
}

void EventManager::clear()
{
    for (auto& entry : m_events)
        delete entry.second;
    m_events.clear();
    m_subscriptions.clear();
}

} // namespace KRN
