/*
 * Walks the owner's subtree when the event fires and lets a derived class write one property into
 * each matching component. setPath does the name work in advance, splitting the path into class,
 * component name and property and resolving class and property, so onEvent only has to start the
 * walk. initNode visits parents before children and passes each target's depth to the virtual
 * setProperty. A path that fails to resolve leaves m_targetProperty null, and the walk then writes
 * nothing.
 */
#include "components/logic/PropertyConfiguratorBase.h"

#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/Property.h"

#include <string>
#include <utility>
#include <vector>

namespace KRN {

void PropertyConfiguratorBase::declareProperties(ComponentProperties<PropertyConfiguratorBase>& p)
{
    p.accessor<PropertyType::Symbol>("path", &PropertyConfiguratorBase::path, &PropertyConfiguratorBase::setPath,
                                     &Def::path);
    p.field("excludeOwner", &PropertyConfiguratorBase::excludeOwner, &Def::excludeOwner);
    p.field("stopAtChildConfigurator", &PropertyConfiguratorBase::stopAtChildConfigurator,
            &Def::stopAtChildConfigurator);
}

void PropertyConfiguratorBase::init(void* data, InitStage::Enum stage)
{
    OnEvent::init(data, stage);
    // Reset at this stage only, since a reset at a later one would wipe out what setPath has
    // resolved.
    if (stage == InitStage::Allocated) {
        m_targetProperty = nullptr;
        m_targetType = ComponentManager::unregisteredType;
        m_targetName = Symbol();
    }
}

void PropertyConfiguratorBase::setPath(Symbol path)
{
    m_path = path;
    if (path.empty())
        return;
    // Names from level data may be of any length: the messages are built as
    // strings, and a class name that is not registered is never interned.
    const std::string className = NameUtils::getComponentClassname(path.c_str());
    const std::string propertyName = NameUtils::getPropertyName(path.c_str());
    m_targetType = className.empty() ? ComponentManager::unregisteredType : ComponentManager::typeSafe(className.c_str());
    m_targetName = NameUtils::extractComponentName(path.c_str());
    // Cleared before the lookup, so a path that fails does not go on writing to the previous
    // path's property.
    m_targetProperty = nullptr;
    if (m_targetType != ComponentManager::unregisteredType && !propertyName.empty())
        m_targetProperty =
            ComponentManager::getComponentProperty(ComponentManager::classname(m_targetType), propertyName.c_str());
    if (m_targetType == ComponentManager::unregisteredType)
        Notices::notify(WarnLevel::Warning, ("Component " + className + " not registered!").c_str());
    if (!m_targetProperty) {
        Notices::notify(WarnLevel::Warning, ("Property " + propertyName + " not registered!").c_str());
        return;
    }
    // A raw write moves exactly one value of the member's type.
    if (m_valueType != 0 && storageTypeOf(m_targetProperty->typeId()) != storageTypeOf(m_valueType)) {
        Notices::notify(WarnLevel::Warning, ("Property " + propertyName + " is of type " +
                                             std::to_string(m_targetProperty->typeId()) + ", not " +
                                             std::to_string(m_valueType) + "!")
                                                .c_str());
        // With null the walk writes nothing. Otherwise an f32 property, for example, would read
        // four bytes from the address of a one-byte bool.
        m_targetProperty = nullptr;
    }
}

// The payload is not used, so the event and the callback "trigger" start the same walk.
void PropertyConfiguratorBase::onEvent(void*)
{
    if (owner())
        initNode(owner(), 0);
}

bool PropertyConfiguratorBase::blockedBy(const Node* node) const
{
    const Component* first = ComponentManager::getComponentThatImplements(_info.type, node->components());
    // The whole paths must be equal: a configurator for another property does not stop the walk.
    return first && static_cast<const PropertyConfiguratorBase*>(first)->path() == m_path;
}

void PropertyConfiguratorBase::initNode(Node* start, unsigned int startDepth)
{
    // An explicit stack, so a deep tree cannot exhaust the call stack, of
    // handles, so a setter that destroys a node ends only that branch.
    std::vector<std::pair<PoolHandle, unsigned int>> pending{{start->handle, startDepth}};
    std::vector<Component*> targets;
    while (!pending.empty()) {
        const auto [handle, depth] = pending.back();
        pending.pop_back();
        Node* node = NodeManager::getNode(handle);
        if (!node)
            continue;
        // Skipping here leaves out the whole subtree, because children are pushed only at the end
        // of the loop. Depth 0 is exempt: the walk starts at the owner, which holds this very
        // configurator and would block itself.
        if (depth > 0 && stopAtChildConfigurator && blockedBy(node))
            continue;
        // Tested inside the loop, so the walk also ends if a setter gives this configurator a path
        // that does not resolve.
        if (!m_targetProperty)
            return;
        // excludeOwner skips only the writes to the start node; its children are still visited.
        if (depth > 0 || !excludeOwner) {
            // Targets are gathered before the first write, because a setter that adds or removes
            // components could upset the loop over them.
            targets.clear();
            for (Component* c : node->components()) {
                if (!ComponentManager::implements(c->type(), m_targetType, true))
                    continue;
                // Without a name in the path each component of the class is a target; with one,
                // only the first that bears it.
                if (m_targetName.empty()) {
                    targets.push_back(c);
                } else if (c->name() == m_targetName) {
                    targets.push_back(c);
                    break;
                }
            }
            for (Component* target : targets)
                setProperty(target, depth);
        }
        // The setters just called may have destroyed this node, and the pointer must not be used
        // for its children then.
        if (!NodeManager::getNode(handle))
            continue;
        // Reversed onto the stack, so the first child's subtree comes first.
        const std::vector<Node*>& children = node->children();
        // Children A and B are pushed as B, A; A is popped first, and its descendants go on top of
        // B, so they all come before it.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back((*it)->handle, depth + 1);
    }
}

KRN_REGISTER_COMPONENT(PropertyConfiguratorBase)

} // namespace KRN
