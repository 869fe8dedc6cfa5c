#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "memory/ObjectPool.h"

#include <map>

namespace KRN {

// Turns the events of a Trigger on its node around: for every node that
// enters, stays in or leaves the trigger, an event is emitted on that node
// (the name resolved against the intruder, so "parent." and the like start
// there), with this component as payload. An empty name relays nothing of
// its kind; stays are heard only when "notifyStay" is set, and only for
// nodes whose enter was heard.
//
// The Trigger ("triggerName", else the node's first) is looked up at
// Created; without one a warning names it and the notifier stays silent.
class TriggerNotifier : public Component {
    KRN_COMPONENT(TriggerNotifier, Component, 0)
public:
    struct Def : Component::Def {
        Symbol triggerName;
        Symbol notifyEnter;
        Symbol notifyStay;
        Symbol notifyLeave;
    };

    static void declareProperties(ComponentProperties<TriggerNotifier>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // The trigger's signals (payload: the intruding node).
    void onEnter(void* node);
    void onStay(void* node);
    void onLeave(void* node);

    // The nodes whose stay event is kept (entered and not left).
    size_t numTracked() const { return m_stays.size(); }

private:
    void connectTrigger();

    Symbol m_triggerName;
    Symbol m_notifyEnter;
    Symbol m_notifyStay;
    Symbol m_notifyLeave;
    std::map<PoolHandle, EventHandle> m_stays;
};

} // namespace KRN
