/*
 * Fans one incoming event out to a list of events, or to one random entry of it. The names become
 * handles in m_resolved at SceneLoaded or when the list is set later, and onEvent resolves each
 * handle again just before emitting.
 */
#include "components/logic/EventMux.h"

#include "componentsystem/ComponentManager.h"

#include <cstdlib>

namespace KRN {

void EventMux::declareProperties(ComponentProperties<EventMux>& p)
{
    p.accessor("sendEvents", &EventMux::sendEvents, &EventMux::setSendEvents, &Def::sendEvents);
    p.field("forwardSender", &EventMux::m_forwardSender, &Def::forwardSender);
    p.field("pickRandom", &EventMux::m_pickRandom, &Def::pickRandom);
}

void EventMux::init(void* data, InitStage::Enum stage)
{
    OnEvent::init(data, stage);
    if (stage == InitStage::SceneLoaded)
        setSendEvents(m_sendEvents);
}

void EventMux::setSendEvents(std::vector<Symbol> names)
{
    m_sendEvents = std::move(names);
    if (initStage() < InitStage::SceneLoaded)
        return;
    EventManager* events = the<EventManager>();
    // Both vectors keep the same length and order, so index i means the same entry in each.
    m_resolved.resize(m_sendEvents.size());
    for (size_t i = 0; i < m_sendEvents.size(); ++i)
        m_resolved[i] = events->getEventHandle(owner(), m_sendEvents[i].c_str());
}

void EventMux::onEvent(void* payload)
{
    EventManager* events = the<EventManager>();
    // The payload is chosen once, so a listener that changes forwardSender affects only later
    // events.
    void* out = m_forwardSender ? payload : this;
    if (m_pickRandom) {
        if (m_resolved.empty())
            return; // and nothing drawn
        // With 3 entries, a draw of 7 gives 7 % 3 = 1, the second entry.
        const unsigned i = unsigned(std::rand()) % unsigned(m_resolved.size());
        if (Event* event = events->resolve(m_resolved[i]))
            event->emit(out);
        return;
    }
    // Copied to a local because the member cannot be read once a listener has removed the
    // multiplexer.
    const PoolHandle self = handle;
    // A listener may change the list or remove the multiplexer: the list is
    // read afresh for each entry, and the sending stops with the multiplexer.
    for (size_t i = 0; i < m_resolved.size() && ComponentManager::resolveHandle(self) == this; ++i)
        if (Event* event = events->resolve(m_resolved[i]))
            event->emit(out);
}

KRN_REGISTER_COMPONENT(EventMux)

} // namespace KRN
