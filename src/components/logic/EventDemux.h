#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

#include <vector>

namespace KRN {

// Sends "sendEvent" whenever any event of "listenToEvents" arrives, with the
// payload received ("forwardSender") or the demultiplexer. It listens and
// sends whether active or not; a name listed twice is heard once. The names
// resolve against the owner node when they are set; an outgoing event that
// was unregistered since sends nothing.
class EventDemux : public Component {
    KRN_COMPONENT(EventDemux, Component, 0)
public:
    struct Def : Component::Def {
        std::vector<Symbol> listenToEvents;
        Symbol sendEvent;
        bool forwardSender = true;
    };

    static void declareProperties(ComponentProperties<EventDemux>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    std::vector<Symbol> listenToEvents() const { return m_listenToEvents; }
    void setListenToEvents(std::vector<Symbol> names);
    // Connects demux to each of names (dropping the old subscriptions first
    // when asked) and keeps the names.
    void subscribeEvents(std::vector<Symbol> names, bool dropOld);
    Symbol sendEvent() const { return m_sendEvent; }
    void setSendEvent(Symbol name);
    bool forwardSender() const { return m_forwardSender; }
    void setForwardSender(bool forward) { m_forwardSender = forward; }

    // The listener of every incoming event.
    void demux(void* payload);
    // Sends as if an event had arrived without a payload.
    void trigger();

private:
    void dropSubscriptions();
    void send(void* payload);

    std::vector<Symbol> m_listenToEvents;
    Symbol m_sendEvent;
    bool m_forwardSender = true;
    EventHandle m_send;
    // The events demux is connected to.
    std::vector<EventHandle> m_bound;
};

} // namespace KRN
