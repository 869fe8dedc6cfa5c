/*
 * Routes two events and two callbacks into setAllActive, which works on a list of component
 * handles gathered from the choice properties. The init stages give the order: Allocated clears
 * the state, Created gathers the targets, SceneLoaded connects the events and LevelStarted applies
 * the automatic switch-off. Both handlers may listen to the same event, so changing one binding
 * has to take care of the other.
 */
#include "components/logic/Activator.h"

#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeServices.h"

#include <algorithm>
#include <cstring>

namespace KRN {

KRN_REGISTER_COMPONENT(Activator)

void Activator::declareProperties(ComponentProperties<Activator>& p)
{
    p.accessor("activationEvent", &Activator::activationEvent, &Activator::setActivationEvent, &Def::activationEvent);
    p.accessor("deactivationEvent", &Activator::deactivationEvent, &Activator::setDeactivationEvent,
               &Def::deactivationEvent);
    p.accessor("componentName", &Activator::componentName, &Activator::setComponentName, &Def::componentName);
    p.accessor<PropertyType::FixedSymbolArray>("components", &Activator::componentTypes,
                                               &Activator::setComponentTypes, &Def::components);
    p.accessor<PropertyType::FixedSymbolArray>("excludeComponents", &Activator::excludeComponentTypes,
                                               &Activator::setExcludeComponentTypes, &Def::excludeComponents);
    p.field("recursive", &Activator::recursive, &Def::recursive);
    p.field("autoDeactivation", &Activator::autoDeactivation, &Def::autoDeactivation);
    p.callback("activateAll", &Activator::activateAll).unsaved();
    p.callback("deactivateAll", &Activator::deactivateAll).unsaved();
}

void Activator::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_activationEvent = Symbol();
        m_deactivationEvent = Symbol();
        m_activationBound = EventHandle();
        m_deactivationBound = EventHandle();
        m_targets.clear();
        m_targetsCollected = false;
        break;
    case InitStage::Created:
        setComponents();
        m_targetsCollected = true;
        break;
    case InitStage::SceneLoaded:
        // Hands the stored names back to the setters, which connect from this stage on; an empty
        // name returns early and stays unconnected.
        setActivationEvent(m_activationEvent);
        setDeactivationEvent(m_deactivationEvent);
        break;
    case InitStage::LevelStarted:
        // With autoDeactivation, setActivationEvent has already switched the targets off at
        // SceneLoaded. Doing it again here also catches a target that was switched on in between.
        if (!m_activationEvent.empty() && autoDeactivation)
            setAllActive(false);
        break;
    default:
        break;
    }
}

void Activator::deInit()
{
    // The records go with the base; the names must not outlive them.
    m_activationBound = EventHandle();
    m_deactivationBound = EventHandle();
    m_targets.clear();
    m_targetsCollected = false;
    Component::deInit();
}

// Keeps handles instead of pointers, since a component may be freed while it is listed. Null
// entries are dropped, and an empty result makes setAllActive switch the whole node.
void Activator::setTargets(const std::vector<Component*>& targets)
{
    m_targets.clear();
    for (Component* c : targets)
        if (c)
            m_targets.push_back(c->handle);
}

// The first choice property that is not empty decides alone, even when it finds nothing. With a
// componentName that matches no component and a filled class list, the classes are not tried and
// the target list ends up empty.
void Activator::setComponents()
{
    std::vector<Component*> found;
    Node* node = owner();
    if (!node) {
        setTargets(found);
        return;
    }
    if (!m_componentName.empty()) {
        if (Component* c = ComponentManager::getNamedComponent(m_componentName, node->components()))
            found.push_back(c);
    } else if (!m_componentTypes.empty()) {
        for (FixedSymbol className : m_componentTypes) {
            // A class that is not registered selects nothing.
            const u32 type = ComponentManager::typeSafe(className);
            if (type != ComponentManager::unregisteredType)
                node->getComponents(&found, type, true, recursive, true);
        }
    } else if (!m_excludeComponentTypes.empty()) {
        // By instance name, not by class.
        for (Component* c : node->components()) {
            const bool excluded =
                std::any_of(m_excludeComponentTypes.begin(), m_excludeComponentTypes.end(),
                            [c](FixedSymbol name) { return std::strcmp(name.c_str(), c->name().c_str()) == 0; });
            if (!excluded)
                found.push_back(c);
        }
    }
    setTargets(found);
}

void Activator::setAllActive(bool active)
{
    Node* node = owner();
    // Emptiness is judged by the stored handles, not by what they still resolve to. If all targets
    // have been freed since, the loop below does nothing and the node is left alone.
    if (m_targets.empty()) {
        if (!node)
            return;
        if (active) {
            // The hook may be unset, in which case the node is switched on without asking.
            // Switching off does not consult it.
            const NodeServices::UniqueObjects& unique = NodeServices::uniqueObjects();
            if (unique.gone && unique.gone(node))
                return;
        }
        node->setActive(active);
        return;
    }
    // A target freed or taken off its node meanwhile is skipped: switching a
    // freed one would mark its released slot as alive again.
    for (PoolHandle h : m_targets) {
        Component* c = resolveComponent<Component>(h);
        if (c && c != this && c->owner())
            c->setActive(active);
    }
}

void Activator::dropBinding(EventHandle* bound)
{
    if (bound->empty() || !Singleton<EventManager>::exists())
        return;
    // Copied first because unbind gets the address of the member and may change it, while the
    // comparisons below need the old name.
    const EventHandle old = *bound;
    the<EventManager>()->unbind(this, bound);
    // For example, both events are "x" and the activation event becomes "y": the unbind takes
    // deactivate off "x" as well, so it is connected again under its unchanged name.
    if (bound == &m_activationBound && m_deactivationBound == old)
        bindDeactivation();
    else if (bound == &m_deactivationBound && m_activationBound == old)
        bindActivation();
}

void Activator::bindActivation()
{
    // The event is looked for on the Activator's own node, not on the root.
    the<EventManager>()->rebind<Activator, &Activator::activate>(this, owner(), &m_activationBound, m_activationEvent);
}

void Activator::bindDeactivation()
{
    the<EventManager>()->rebind<Activator, &Activator::deactivate>(this, owner(), &m_deactivationBound,
                                                                   m_deactivationEvent);
}

void Activator::setActivationEvent(Symbol name)
{
    if (name.empty())
        return;
    dropBinding(&m_activationBound);
    m_activationEvent = name;
    // With autoDeactivation, setting an activation event switches the targets off each time, even
    // when the name is the same as before. Before Created has gathered them this must not run,
    // since the still empty list would stand for the whole node.
    if (m_targetsCollected && autoDeactivation)
        setAllActive(false);
    if (initStage() >= InitStage::SceneLoaded)
        bindActivation();
}

void Activator::setDeactivationEvent(Symbol name)
{
    if (name.empty())
        return;
    dropBinding(&m_deactivationBound);
    m_deactivationEvent = name;
    if (initStage() >= InitStage::SceneLoaded)
        bindDeactivation();
}

// Gathering again switches nothing: components that leave the list keep the state they have, and
// new ones wait for the next event or callback.
void Activator::choiceChanged()
{
    if (initStage() >= InitStage::SceneLoaded)
        setComponents();
}

void Activator::setComponentName(Symbol name)
{
    m_componentName = name;
    choiceChanged();
}

void Activator::setComponentTypes(std::vector<FixedSymbol> types)
{
    m_componentTypes = std::move(types);
    choiceChanged();
}

void Activator::setExcludeComponentTypes(std::vector<FixedSymbol> names)
{
    m_excludeComponentTypes = std::move(names);
    choiceChanged();
}

} // namespace KRN
