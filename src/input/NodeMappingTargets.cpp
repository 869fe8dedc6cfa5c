/*
 * Delivers input mapping results to nodes of the scene graph. A property path is resolved once
 * into a node handle and interned names, and each delivery looks the node up again from its
 * handle, so no node pointer is kept between calls. The same bool check guards both resolving a
 * path and writing to the property.
 */
#include "input/NodeMappingTargets.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Property.h"

namespace KRN {

namespace {

// The bool property of the class, or null.
PropertyBase* boolProperty(FixedSymbol className, const char* propertyName)
{
    // The lookup goes by class alone, so a hit does not show that a particular node has such a
    // component.
    PropertyBase* property = ComponentManager::getComponentProperty(className, propertyName);
    return property && property->typeId() == PropertyType::Bool ? property : nullptr;
}

} // namespace

NodeMappingTargets& NodeMappingTargets::instance()
{
    static NodeMappingTargets targets;
    return targets;
}

PoolHandle NodeMappingTargets::handleOf(Node* node) { return node ? node->handle : PoolHandle(); }

void NodeMappingTargets::sendEvent(PoolHandle handle, Symbol event, void* payload)
{
    Node* node = NodeManager::getNode(handle);
    if (!node || event.empty())
        return;
    if (Event* e = Singleton<EventManager>::instance()->getEvent(node, event.c_str()))
        e->emit(payload);
}

void NodeMappingTargets::setBool(const NodePropertyTriple& target, bool value)
{
    Node* node = NodeManager::getNode(target.node);
    // The type must be settled before the write below, which passes just the address of a bool.
    if (!node || !boolProperty(target.componentClass, target.property.c_str()))
        return;
    node->setPropertyValue(target.componentClass.c_str(), target.componentName.c_str(), target.property.c_str(),
                           &value);
}

bool NodeMappingTargets::resolvePropertyPath(Node* from, const char* path, NodePropertyTriple& target)
{
    if (!path || !*path)
        return false;
    Node* node = Node::find(from, path);
    Component* component = node ? ComponentManager::getComponent(node, path, false) : nullptr;
    if (!component)
        return false;
    const std::string property = NameUtils::getPropertyName(path);
    if (!boolProperty(component->className(), property.c_str()))
        return false;
    // Filled in only after every check has passed, so a failed call leaves the caller's target as
    // it was.
    target.node = node->handle;
    target.componentClass = component->className();
    target.componentName = FixedSymbolize(component->name().c_str());
    target.property = FixedSymbolize(property.c_str());
    return true;
}

} // namespace KRN
