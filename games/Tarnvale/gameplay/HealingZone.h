#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {
class Node;
}

namespace KorrinGames {

// Heals what stays inside an area: every "healingInterval" seconds of game
// time after an intruder's enter, "heal" goes to that intruder with a
// pointer to "amount" (Health reads an f32 there). It hears the enter and
// leave of others: the global events "enterEventName" and
// "leaveEventName", or with an empty name its own node's "onEnter" /
// "onExit" (an unnamed Trigger beside it); renaming reconnects at once.
//
// Each intruder has its own repeating task, holding it by handle: a gone
// intruder's task ends at its next pulse. A leave naming a tracked node
// stops that node's task, any other leave stops all. An inactive zone
// sends nothing but its tasks go on; deInit ends them. Interval 0 pulses
// once a frame.
class HealingZone : public KRN::Component {
    KRN_COMPONENT(HealingZone, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float healingInterval = 1.0f;
        KRN::Symbol enterEventName;
        KRN::Symbol leaveEventName;
        float amount = 1.0f;
    };

    static void declareProperties(KRN::ComponentProperties<HealingZone>& p);
    // Allocated: no connection, no intruder. SceneLoaded: both names
    // connected again.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    KRN::Symbol enterEventName() const { return m_enterEventName; }
    void setEnterEventName(KRN::Symbol name);
    KRN::Symbol leaveEventName() const { return m_leaveEventName; }
    void setLeaveEventName(KRN::Symbol name);
    float healingInterval() const { return m_healingInterval; }
    float amount() const { return m_amount; }

    // One pulse for the node: "heal" on it while the zone is active.
    void heal(KRN::Node* node);
    // The enter handler (payload: the intruding node) and the leave handler.
    void onEnter(void* intruder);
    void onLeave(void* intruder);

    // Intruders with a running task.
    std::size_t numHealed() const { return m_healed.size(); }

private:
    struct Healed {
        KRN::PoolHandle node;
        KRN::PoolHandle task;
    };
    // The task's call: the node by handle, its task ended once it is gone.
    void pulse(KRN::PoolHandle node);
    void stop(std::size_t index);
    void stopAll();
    void connect(KRN::EventHandle* bound, KRN::Symbol name, const char* ownEvent, bool enter);

    float m_healingInterval = 1.0f;
    float m_amount = 1.0f;
    KRN::Symbol m_enterEventName;
    KRN::Symbol m_leaveEventName;
    KRN::EventHandle m_enterEvent;
    KRN::EventHandle m_leaveEvent;
    std::vector<Healed> m_healed;
};

} // namespace KorrinGames
