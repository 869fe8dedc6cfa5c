#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

class Box2dBody;
class Node;
class Prioritizer;
class Trigger;
class WorldView;

// Fills the node's WorldView: gathers the nodes inside its Trigger areas
// ("triggers": names of the node's triggers, or ".node:Trigger(name)" paths;
// none: the trigger "observerTrigger", else the node's last trigger), drops
// its own parts and those `ignoreIntruder` refuses, ranks the rest through
// the node's Prioritizer of its own name and picks one (the nearest with
// "selectClosest"). Every frame it decides whether the intruder is visible:
// nearer than the view's range and, with "useRaycastForVisibility", the
// first thing a ray from its body meets among the view categories.
//
// Derived observers override ignoreIntruder, selectTarget and update and call
// the bases. Triggers and intruders are held by handle. Without a WorldView
// it does nothing; without a body on itself or its intruder it judges by
// range alone; each is reported once.
class Observer : public Component {
    KRN_COMPONENT(Observer, Component, UpdateStage::FrameLogic)
public:
    struct Def : Component::Def {
        std::vector<Symbol> triggers;
        std::vector<FixedSymbol> priorityList;
        bool selectClosest = true;
        std::vector<FixedSymbol> viewCollisionCategories;
        bool useRaycastForVisibility = true;
    };
    static void declareProperties(ComponentProperties<Observer>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    virtual void reselectTargetNode(void* node);
    virtual void reselectTarget(void*);
    virtual void selectTarget();
    virtual void setTarget(Node* node);
    virtual bool ignoreIntruder(Node*) const { return false; }
    virtual void update(UpdateStage::Enum stage);

    void filterIntruders();
    const std::vector<Symbol>& triggers() const { return m_triggerNames; }
    void setTriggers(const std::vector<Symbol>& names);
    const std::vector<FixedSymbol>& priorityList() const { return m_priorityList; }
    void setPriorityList(const std::vector<FixedSymbol>& list);
    void setSavedPriorityList(const std::vector<FixedSymbol>& list);
    void resetPriorityList() { setPriorityList(m_savedPriorityList); }
    const std::vector<FixedSymbol>& viewCollisionCategories() const { return m_viewCategories; }
    void setViewCollisionCategories(const std::vector<FixedSymbol>& names);
    u16 viewCollisionMask() const { return m_viewMask; }

    bool hasIntruder() const { return !m_intruders.empty(); }
    bool intruderHasTag(u64 tags) const;
    Node* getRandomIntruder();
    // The live intruders of the last filtering and prioritising.
    std::vector<Node*> intruders() const;
    std::vector<Trigger*> resolvedTriggers() const;
    WorldView* worldView();
    Prioritizer* prioritizer() const;

    void onEnter(void* node);
    void onLeave(void* node);
    void onSync(void*) { resetPriorityList(); }

    bool useRaycastForVisibility = true;
    bool selectClosest = true;

protected:
    // The node of the list nearest the observer (the earlier on a tie).
    Node* nearest(const std::vector<Node*>& nodes) const;
    bool visibleByRay(Node* intruder);

private:
    void connectTriggers();
    void disconnectTriggers();
    void reportOnce(bool* reported, const char* text);

    PoolHandle m_prioritizer;
    std::vector<Symbol> m_triggerNames;
    std::vector<FixedSymbol> m_priorityList;
    std::vector<FixedSymbol> m_savedPriorityList;
    std::vector<FixedSymbol> m_viewCategories;
    u16 m_viewMask = 0;
    PoolHandle m_body;
    std::vector<PoolHandle> m_triggers;
    std::vector<PoolHandle> m_intruders;
    PoolHandle m_worldView;
    bool m_reportedNoView = false;
    bool m_reportedNoBody = false;
    bool m_reportedIntruderNoBody = false;
};

} // namespace KRN
