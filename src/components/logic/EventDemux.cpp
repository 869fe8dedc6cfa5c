/*
 * Funnels several incoming events into one outgoing event. From SceneLoaded on, each listened name
 * is bound to demux, which passes the payload to send, and trigger enters the same path without
 * one. The bound handles are kept in m_bound so that a new list or deInit can disconnect exactly
 * what was connected.
 */
#include "components/logic/EventDemux.h"

namespace KRN {

void EventDemux::declareProperties(ComponentProperties<EventDemux>& p)
{
    p.accessor("listenToEvents", &EventDemux::listenToEvents, &EventDemux::setListenToEvents,
               &Def::listenToEvents);
    p.accessor("sendEvent", &EventDemux::sendEvent, &EventDemux::setSendEvent, &Def::sendEvent);
    p.field("forwardSender", &EventDemux::m_forwardSender, &Def::forwardSender);
    p.callback("trigger", &EventDemux::trigger).unsaved();
}

void EventDemux::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_send = EventHandle();
    } else if (stage == InitStage::SceneLoaded) {
        // Nothing is bound yet at this stage, so there are no old subscriptions to drop.
        subscribeEvents(m_listenToEvents, false);
        setSendEvent(m_sendEvent);
    }
}

void EventDemux::deInit()
{
    // Unbinding needs the event manager; when it is already gone, the handles are simply cleared.
    if (Singleton<EventManager>::exists())
        dropSubscriptions();
    m_bound.clear();
    m_send = EventHandle();
    Component::deInit();
}

void EventDemux::setListenToEvents(std::vector<Symbol> names)
{
    // An early list is only stored, and init subscribes it later. A list set after that replaces
    // the live subscriptions.
    if (initStage() < InitStage::SceneLoaded)
        m_listenToEvents = std::move(names);
    else
        subscribeEvents(std::move(names), true);
}

void EventDemux::dropSubscriptions()
{
    EventManager* events = the<EventManager>();
    for (EventHandle& bound : m_bound)
        events->unbind(this, &bound);
    m_bound.clear();
}

void EventDemux::subscribeEvents(std::vector<Symbol> names, bool dropOld)
{
    if (dropOld)
        dropSubscriptions();
    EventManager* events = the<EventManager>();
    for (Symbol name : names) {
        EventHandle bound;
        // A signal connects the demultiplexer once, however often it is named.
        events->rebind<EventDemux, &EventDemux::demux>(this, owner(), &bound, name);
        if (!bound.empty())
            m_bound.push_back(bound);
    }
    // The parameter is a copy, so this move is sound even when init passes m_listenToEvents
    // itself.
    m_listenToEvents = std::move(names);
}

void EventDemux::setSendEvent(Symbol name)
{
    m_sendEvent = name;
    // An empty name clears the handle without asking the event manager for one.
    if (initStage() >= InitStage::SceneLoaded)
        m_send = name.empty() ? EventHandle() : the<EventManager>()->getEventHandle(owner(), name.c_str());
}

void EventDemux::send(void* payload)
{
    if (Event* event = the<EventManager>()->resolve(m_send))
        event->emit(m_forwardSender ? payload : this);
}

void EventDemux::demux(void* payload) { send(payload); }

// Listeners receive null when forwardSender is set, and otherwise the demultiplexer.
void EventDemux::trigger() { send(nullptr); }

KRN_REGISTER_COMPONENT(EventDemux)

} // namespace KRN
