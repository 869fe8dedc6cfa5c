// Node's components and the properties reached through them.
#include "core/Node.h"

#include "base/Fatal.h"
#include "componentsystem/ComponentManager.h"
#include "core/NodeInternal.h"
#include "core/Property.h"
#include "core/SceneManager.h"

#include <string>
#include <vector>

namespace KRN {

// ---- Components

Component* Node::addComponent(FixedSymbol className, void* data)
{
    // The class name is resolved to its type here, so an unknown name is reported and ends in null
    // before anything is allocated or the component list is touched.
    const u32 type = ComponentManager::typeSafe(className);
    if (type == ComponentManager::unregisteredType) {
        NodeInternal::notifyError(std::string("Component ") + className.c_str() + " does not exist!", this);
        return nullptr;
    }
    return addComponent(type, data);
}

Component* Node::addComponent(u32 type, void* data)
{
    // Made here, not with the node: many nodes never get a component.
    if (m_components.capacity() == 0)
        m_components.reserve(3);
    // The list goes along to the allocation and nothing is appended here; a second append in this
    // method would list the component twice.
    return ComponentManager::allocate(type, handle, m_components, data);
}

void Node::addComponent(Component* component)
{
    // A component this node already owns is left alone. One owned elsewhere is detached first, so
    // it passes through a state without an owner before it joins this node.
    if (component && component->owner() != this) {
        if (component->owner())
            component->setOwner(nullptr);
        component->setOwner(this);
    }
}

Component* Node::copyComponent(Component* source)
{
    if (!source)
        return nullptr;
    Component* copy = addComponent(source->type());
    if (!copy)
        return nullptr;
    // The values travel through a temporary Def: the source writes it, the copy reads it, and it
    // is deleted here. When no Def can be made, the copy still stays on the node and still takes
    // the transient flag.
    Component::Def* def = ComponentManager::createDef(source->className(), nullptr);
    if (def) {
        source->toDef(def);
        copy->fromDef(def, true);
        delete def;
    }
    copy->setTransient(source->transient());
    return copy;
}

void Node::initComponent(Component* component)
{
    if (!component)
        return;
    // The state is read once, before any callback runs, so both tests below judge the same moment.
    // The comparisons are strict: in state SceneObjectsLoaded itself the last test fails and
    // LevelStarted is not sent.
    const int state = NodeInternal::sceneState();
    component->callInit(InitStage::Created);
    if (state > SceneManager::SceneLoading)
        component->callInit(InitStage::SceneLoaded);
    if (state > SceneManager::SceneObjectsLoaded)
        component->callInit(InitStage::LevelStarted);
}

void Node::removeComponent(FixedSymbol className)
{
    // Only the first match goes; further components of the class stay, and no match is not an
    // error.
    if (Component* c = ComponentManager::getComponent(className, m_components))
        removeComponent(c, true);
}

void Node::removeComponent(Component* component, bool free)
{
    // A component of another node is ignored, so a node can't free or detach what it doesn't own.
    if (!component || component->owner() != this)
        return;
    // With free false the component lives on without an owner, and the caller has to keep track of
    // it.
    if (free)
        ComponentManager::freeComponent(component->type(), component->handle);
    else
        component->setOwner(nullptr);
}

Component* Node::getComponentByType(u32 type, bool implements, Symbol name, bool anyIfNameMissing,
                                    bool recursive) const
{
    Component* result = nullptr;
    for (Component* c : m_components) {
        if (!(implements ? ComponentManager::implements(c->type(), type, true) : c->type() == type))
            continue;
        // With matching components named a, b and c, asking for b stops at b. Asking for x runs
        // through the whole list and yields c if anyIfNameMissing is set, otherwise null.
        if (name.empty() || c->name() == name) {
            result = c;
            break;
        }
        if (anyIfNameMissing)
            result = c; // the last match stands in when none has the name
    }
    if (!result && recursive)
        for (Node* child : m_children)
            if ((result = child->getComponentByType(type, implements, name, anyIfNameMissing, true)))
                break;
    return result;
}

Component* Node::getAssertedComponent(u32 type, bool implements, Symbol name, bool anyIfNameMissing,
                                      bool recursive) const
{
    Component* c = getComponentByType(type, implements, name, anyIfNameMissing, recursive);
    KRN_FATAL_IF(!c, "node %s has no component %s", fullNameText().c_str(), ComponentManager::getNameSafe(type));
    return c;
}

// Matches the exact class: a component of a derived class does not satisfy this overload.
Component* Node::getAssertedComponent(u32 type) const { return getAssertedComponent(type, false, EmptySymbol, false, false); }

void Node::getComponents(std::vector<Component*>* out, u32 type, bool implements, bool recursive,
                         bool includeSelf) const
{
    if (!out)
        return;
    // Matches are appended and out is never cleared, so one vector can collect from several calls.
    // Without recursive, includeSelf has no effect.
    if (!recursive || includeSelf)
        for (Component* c : m_components)
            if (implements ? ComponentManager::implements(c->type(), type, true) : c->type() == type)
                out->push_back(c);
    // The children are called with includeSelf true: leaving a node out applies to the starting
    // node alone.
    if (recursive)
        for (Node* child : m_children)
            child->getComponents(out, type, implements, true, true);
}

namespace {

// The property of the class on the node's first component implementing it
// (with that name when given).
bool findProperty(const Node* node, const char* className, const char* componentName, const char* propertyName,
                  PropertyBase*& property, Component*& component)
{
    const FixedSymbol cls = FindFixedSymbol(className);
    const u32 type = ComponentManager::typeSafe(cls);
    if (type == ComponentManager::unregisteredType)
        return false;
    // The property is looked up on the class asked for, while the component found below may be of
    // a derived class.
    property = ComponentManager::getComponentProperty(cls, propertyName);
    if (!property)
        return false;
    Symbol name;
    if (componentName && *componentName) {
        name = FindSymbol(componentName);
        // An empty symbol must not reach the search below, where it would match the first
        // component whatever its name; a name without a symbol therefore fails here.
        if (name.empty())
            return false;
    }
    component = node->getComponentByType(type, true, name, false, false);
    return component != nullptr;
}

} // namespace

bool Node::getPropertyValue(const char* className, const char* propertyName, void* out) const
{
    return getPropertyValue(className, nullptr, propertyName, out);
}

bool Node::getPropertyValue(const char* className, const char* componentName, const char* propertyName,
                            void* out) const
{
    PropertyBase* property = nullptr;
    Component* component = nullptr;
    if (!out || !findProperty(this, className, componentName, propertyName, property, component))
        return false;
    // The void pointer carries neither type nor size, so out must point to storage of the
    // property's own value type.
    property->getValue(component, out);
    return true;
}

bool Node::setPropertyValue(const char* className, const char* propertyName, const void* in)
{
    return setPropertyValue(className, nullptr, propertyName, in);
}

bool Node::setPropertyValue(const char* className, const char* componentName, const char* propertyName,
                            const void* in)
{
    PropertyBase* property = nullptr;
    Component* component = nullptr;
    // A null input is refused before any look-up; false therefore covers a null pointer as well as
    // a missing class, property or component.
    if (!in || !findProperty(this, className, componentName, propertyName, property, component))
        return false;
    property->setValue(component, in);
    return true;
}

bool Node::triggerPropertyCallback(const char* className, const char* propertyName)
{
    return triggerPropertyCallback(className, nullptr, propertyName);
}

bool Node::triggerPropertyCallback(const char* className, const char* componentName, const char* propertyName)
{
    PropertyBase* property = nullptr;
    Component* component = nullptr;
    // The order matters: property is null until findProperty succeeds, so its type may be read
    // only after that.
    if (!findProperty(this, className, componentName, propertyName, property, component) ||
        property->typeId() != PropertyType::Callback)
        return false;
    property->call(component);
    return true;
}

} // namespace KRN
