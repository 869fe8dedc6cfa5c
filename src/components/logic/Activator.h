#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// Switches chosen components of its node on and off when its events arrive,
// or, with none chosen, the whole node; a node that stands for a collectible
// already taken is never switched on. The components are chosen by instance
// name ("componentName"), else by class ("components", with "recursive" also
// in the descendants), else as all of the node's but some instance names
// ("excludeComponents"); a choice that finds nothing leaves the whole node.
// They are collected at Created and again whenever a choice is set later.
//
// With "autoDeactivation" and an activation event the targets start off.
// An inactive Activator still hears its events, so it can switch its own
// node back on.
class Activator : public Component {
    KRN_COMPONENT(Activator, Component, 0)
public:
    struct Def : Component::Def {
        Symbol activationEvent;
        Symbol deactivationEvent;
        Symbol componentName;
        std::vector<FixedSymbol> components;
        std::vector<FixedSymbol> excludeComponents;
        bool recursive = false;
        bool autoDeactivation = false;
    };

    static void declareProperties(ComponentProperties<Activator>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void setAllActive(bool active);
    // The event handlers; the payload is not used.
    void activate(void*) { setAllActive(true); }
    void deactivate(void*) { setAllActive(false); }
    // The callbacks "activateAll" and "deactivateAll".
    void activateAll() { setAllActive(true); }
    void deactivateAll() { setAllActive(false); }

    // The components to switch, in order; the Activator itself is skipped.
    void setTargets(const std::vector<Component*>& targets);
    // Collects the targets from the choice.
    void setComponents();
    size_t numTargets() const { return m_targets.size(); }

    Symbol activationEvent() const { return m_activationEvent; }
    // An empty name changes nothing: the event cannot be cleared this way.
    void setActivationEvent(Symbol name);
    Symbol deactivationEvent() const { return m_deactivationEvent; }
    void setDeactivationEvent(Symbol name);
    Symbol componentName() const { return m_componentName; }
    void setComponentName(Symbol name);
    std::vector<FixedSymbol> componentTypes() const { return m_componentTypes; }
    void setComponentTypes(std::vector<FixedSymbol> types);
    std::vector<FixedSymbol> excludeComponentTypes() const { return m_excludeComponentTypes; }
    void setExcludeComponentTypes(std::vector<FixedSymbol> names);

    bool recursive = false;
    bool autoDeactivation = false;

private:
    // Collects again when the choice changes from SceneLoaded on.
    void choiceChanged();
    // Drops the connection *bound names; when the other handler is connected
    // to the same event it is connected again, since a disconnect takes all
    // of the Activator's handlers of that event.
    void dropBinding(EventHandle* bound);
    void bindActivation();
    void bindDeactivation();

    std::vector<PoolHandle> m_targets;
    bool m_targetsCollected = false;
    Symbol m_activationEvent;
    Symbol m_deactivationEvent;
    Symbol m_componentName;
    std::vector<FixedSymbol> m_componentTypes;
    std::vector<FixedSymbol> m_excludeComponentTypes;
    // The full names the handlers are connected to; empty when not.
    EventHandle m_activationBound;
    EventHandle m_deactivationBound;
};

} // namespace KRN
