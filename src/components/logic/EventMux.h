#pragma once

#include "components/logic/OnEvent.h"

#include <vector>

namespace KRN {

// On its event sends every event of "sendEvents" in list order (each one's
// listeners finish before the next is sent), or one of them picked with
// rand() when "pickRandom" is set. The outgoing payload is the one received
// with "forwardSender", else the multiplexer. Names resolve against the owner
// node when they are set; an entry whose event was unregistered since sends
// nothing. A name listed twice is sent twice.
class EventMux : public OnEvent {
    KRN_COMPONENT(EventMux, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        std::vector<Symbol> sendEvents;
        bool forwardSender = true;
        bool pickRandom = false;
    };

    static void declareProperties(ComponentProperties<EventMux>& p);

    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* payload) override;

    std::vector<Symbol> sendEvents() const { return m_sendEvents; }
    void setSendEvents(std::vector<Symbol> names);
    bool forwardSender() const { return m_forwardSender; }
    void setForwardSender(bool forward) { m_forwardSender = forward; }
    bool pickRandom() const { return m_pickRandom; }
    void setPickRandom(bool pick) { m_pickRandom = pick; }

private:
    std::vector<Symbol> m_sendEvents;
    bool m_forwardSender = true;
    bool m_pickRandom = false;
    // One per entry of m_sendEvents from SceneLoaded on.
    std::vector<EventHandle> m_resolved;
};

} // namespace KRN
