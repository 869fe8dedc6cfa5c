#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KRN {
class Node;
class Trigger;
} // namespace KRN

namespace KorrinGames {

// Alarms a creature with a CreatureBrain when something enters a trigger
// area: keeps one selected intruder among the nodes inside (the first, in
// the trigger's order, that carries the highest-ranked class of
// "priorityList"; any node with an empty list), skipping invincible and dead
// ones, reports each change with "intruderTargetChanged" (payload: the new
// node or null), and wires the brain from routine to alarm while there is a
// selection and back when there is none.
//
// "triggerNode" is the full name of a node whose Trigger is taken, else the
// name of a Trigger on the own node. The trigger is resolved again when the
// name changes, but the enter and leave subscriptions stay on the one found
// when the scene loaded. The selection is held by handle: once destroyed it
// is no selection at all.
class AlarmedByIntruder : public KRN::Component {
    KRN_COMPONENT(AlarmedByIntruder, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol triggerNode;
        std::vector<KRN::FixedSymbol> priorityList;
        bool ignoreInvincible = true;
        bool ignoreDead = true;
    };

    static void declareProperties(KRN::ComponentProperties<AlarmedByIntruder>& p);
    // SceneLoaded: the trigger, its events and the brain's two transitions.
    void init(void* data, KRN::InitStage::Enum stage) override;

    KRN::Symbol triggerNodeName() const { return m_triggerNode; }
    void setTriggerNodeName(KRN::Symbol name);
    bool hasIntruder() const { return selected() != nullptr; }
    KRN::Symbol selectedTargetName() const;
    KRN::Node* selected() const;
    KRN::Trigger* trigger() const;
    // A node inside the trigger drawn with rand(): not the own node, not
    // invincible (dead ones count). Null when there is none or no trigger.
    KRN::Node* getRandomIntruder() const;
    void selectTarget();

    void onEnter(void* node);
    void onLeave(void* node);
    // "invincible": only the selected node's matters.
    void onIgnoreProperty(void* node);
    // "vincible", "enterDead", "exitDead".
    void onUnignoreProperty(void*) { selectTarget(); }

    std::vector<KRN::FixedSymbol> priorityList;
    bool ignoreInvincible = true;
    bool ignoreDead = true;

private:
    void resolveTrigger();
    void wireBrain();

    KRN::Symbol m_triggerNode;
    KRN::PoolHandle m_selected; // a node
    KRN::PoolHandle m_trigger;
};

} // namespace KorrinGames
