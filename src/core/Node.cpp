#include "core/Node.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "ui/korred/GUIManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace KRN {

void Node::create(PoolHandle handle, const char* name, FixedSymbol scope)
{
    this->handle = handle;
    m_initStage = 0;
    m_parent = nullptr;
    m_children.clear();
    m_components.clear();
    m_components.reserve(3);
    m_scope = scope;
    m_name = EmptySymbol;
    setName(Symbolize(name));
    m_fullName = m_name;
}

void Node::destroy(bool onlyIfRoot)
{
    // Last child first; each takes its own subtree with it.
    const std::vector<Node*> children = m_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        NodeManager::cleanupNode(*it, onlyIfRoot);
    ComponentManager::freeChain(m_components);
    m_children.clear();
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unsubscribeAll(this);
}

// ---- Naming

void Node::setName(Symbol name)
{
    if (name.empty()) {
        char text[24];
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(handle.value()));
        name = Symbolize(text);
    } else if (name == m_name) {
        return;
    }
    m_name = name;
    if (m_initStage >= 2)
        updatePathName(true);
}

void Node::updatePathName(bool)
{
    Symbol fullName = m_parent ? Symbolize((std::string(m_parent->m_fullName.c_str()) + "." + m_name.c_str()).c_str())
                               : m_name;
    NodeManager::removeNodeName(this);
    m_fullName = fullName;
    NodeManager::setNodeName(this, m_fullName);
    for (Node* child : m_children)
        child->updatePathName(false);
}

// ---- Hierarchy

Node* Node::root()
{
    Node* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

const Node* Node::root() const { return const_cast<Node*>(this)->root(); }

void Node::getChildren(std::vector<Node*>* out) const
{
    if (out)
        out->insert(out->end(), m_children.begin(), m_children.end());
}

void Node::addChild(PoolHandle child)
{
    Node* node = NodeManager::getNode(child);
    if (!node || node == this)
        return;
    m_children.push_back(node);
    node->setParent(handle);
}

void Node::removeChild(PoolHandle child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const Node* n) { return n->handle == child; });
    if (it != m_children.end())
        m_children.erase(it);
}

void Node::setParent(PoolHandle parent)
{
    m_parent = NodeManager::getNode(parent);
    if (m_initStage >= 2)
        updatePathName(true);
}

void Node::orphan()
{
    m_parent = nullptr;
    if (m_initStage >= 2)
        updatePathName(true);
}

Node* Node::getChild(Symbol name, bool recursive) const
{
    for (Node* child : m_children)
        if (child->m_name == name)
            return child;
    if (recursive)
        for (Node* child : m_children)
            if (Node* found = child->getChild(name, true))
                return found;
    return nullptr;
}

Node* Node::getChildByPath(const char* path) const
{
    if (!path || !*path)
        return nullptr;
    std::string fullName = std::string(m_fullName.c_str()) + "." + path;
    return NodeManager::getNode(Symbolize(fullName.c_str()));
}

Node* Node::find(Symbol fullName) { return NodeManager::getNode(fullName); }

Node* Node::get(PoolHandle handle) { return NodeManager::getNode(handle); }

// ---- Components

Component* Node::addComponent(FixedSymbol className, void* data)
{
    const u32 type = ComponentManager::typeSafe(className);
    if (type == ComponentManager::unregisteredType) {
        std::string text = std::string("Component ") + className.c_str() + " does not exist!";
        Singleton<GUIManager>::instance()->notify(WarnLevel::Error, text.c_str(), this);
        return nullptr;
    }
    return addComponent(type, data);
}

Component* Node::addComponent(u32 type, void* data)
{
    return ComponentManager::allocate(type, handle, m_components, data);
}

void Node::addComponent(Component* component)
{
    if (component && component->owner() != this) {
        if (component->owner())
            component->setOwner(nullptr);
        component->setOwner(this);
    }
}

void Node::removeComponent(FixedSymbol className)
{
    if (Component* c = ComponentManager::getComponent(className, m_components))
        removeComponent(c, true);
}

void Node::removeComponent(Component* component, bool free)
{
    if (!component || component->owner() != this)
        return;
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
        if (name.empty()) {
            result = c;
            break;
        }
        if (c->name() == name) {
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

void Node::getComponents(std::vector<Component*>* out, u32 type, bool implements, bool recursive,
                         bool includeSelf) const
{
    if (!out)
        return;
    if (!recursive || includeSelf)
        for (Component* c : m_components)
            if (implements ? ComponentManager::implements(c->type(), type, true) : c->type() == type)
                out->push_back(c);
    if (recursive)
        for (Node* child : m_children)
            child->getComponents(out, type, implements, true, true);
}

Component* Node::loadComponentFromXml(const TiXmlElement* element)
{
    if (!element)
        return nullptr;
    const char* className = element->Value();
    // Looked up without interning: class names in data are outside input.
    const FixedSymbol known = FindFixedSymbol(className);
    if (!ComponentManager::isRegistered(known) || ComponentManager::isAbstract(ComponentManager::typeSafe(known))) {
        std::string text = std::string("Component ") + (className ? className : "") + " does not exist!";
        Singleton<GUIManager>::instance()->notify(WarnLevel::Error, text.c_str(), this);
        return nullptr;
    }
    // An element naming a component template ("ref") is read like any other:
    // the template registry holds node templates only.
    Component* component = addComponent(ComponentManager::typeSafe(known));
    if (component)
        component->loadFromXml(element);
    return component;
}

} // namespace KRN
