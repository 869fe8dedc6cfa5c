#pragma once

#include "components/logic/DelayedEventSender.h"

#include <vector>

namespace KRN {

// A delayed sender that gives every trigger a send of its own: any number
// can be pending at once, each "delay" after its trigger. The cancel event
// withdraws all of them. Its properties are the delayed sender's.
class DelayedEventSenderMultiple : public DelayedEventSender {
    KRN_COMPONENT(DelayedEventSenderMultiple, DelayedEventSender, 0)
public:
    struct Def : DelayedEventSender::Def {};

    void deInit() override;
    void onEvent(void* payload) override;
    void onCancelEvent(void* payload) override;

    using DelayedEventSender::doSendEvent;
    // The call of the send task whose handle is given: drops it from the
    // pending sends, then sends.
    void doSendEvent(PoolHandle task);

    // The tasks of the sends still to go out, in the order they were made.
    const std::vector<PoolHandle>& pendingSends() const { return m_pending; }

private:
    void killPending();

    std::vector<PoolHandle> m_pending;
};

} // namespace KRN
