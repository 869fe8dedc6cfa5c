#pragma once

#include "core/Symbol.h"
#include "memory/ObjectPool.h"

#include <vector>

class TiXmlElement;

namespace KRN {

class Component;

// The scene-graph node: a name and a dotted full name, a parent, ordered
// children and an ordered list of components. Nodes live in the node
// manager's pool and are addressed by handle.
//
// What is here is what components and events need of a node: naming and full
// names, the hierarchy, the component list with its look-ups, and reading one
// component element. The rest of the node (its Def and XML form, transform,
// bounds, layers, tags, activation and the init-stage passes) is added to
// this class by the scene-graph code.
class Node : public PooledObject {
public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Called by the node manager on a pooled slot: handle, name (named after
    // the handle when empty), full name = name, no parent, no children, no
    // components (room for 3), init stage 0, the scope.
    void create(PoolHandle handle, const char* name, FixedSymbol scope);
    // Releases what the node owns: its children (last first, through the
    // node manager), its components and its event subscriptions. Called only
    // by the node manager.
    void destroy(bool onlyIfRoot);

    // ---- Naming

    Symbol name() const { return m_name; }
    Symbol fullName() const { return m_fullName; }
    // The empty name names the node after its handle ("%llu"). From init
    // stage 2 on, the full names of the node and its subtree follow.
    void setName(Symbol name);
    void setName(const char* name) { setName(Symbolize(name)); }
    // Rebuilds the full name (the parent's full name, ".", the name) and
    // registers it with the node manager; the descendants follow. Making the
    // name unique among equal full names belongs to the editor's node
    // operations and is not done yet.
    void updatePathName(bool makeUnique);

    // ---- Hierarchy

    Node* parent() const { return m_parent; }
    Node* root();
    const Node* root() const;
    const std::vector<Node*>& children() const { return m_children; }
    void getChildren(std::vector<Node*>* out) const;
    // Appends the node of the handle and becomes its parent.
    void addChild(PoolHandle child);
    // Removes the first child with that handle (keeping the others' order);
    // the child keeps its parent pointer.
    void removeChild(PoolHandle child);
    void setParent(PoolHandle parent);
    void orphan();
    // The first direct child of that name; else, when recursive, the first
    // match below each child in order.
    Node* getChild(Symbol name, bool recursive) const;
    // The node whose full name is this node's full name, ".", path.
    Node* getChildByPath(const char* path) const;

    // The node of that full name, or of that handle (the node manager's look-ups).
    static Node* find(Symbol fullName);
    static Node* get(PoolHandle handle);

    // ---- Components

    // A component of the class, allocated for this node (appended to its
    // list); data goes to stage Allocated. Null for a class that is not
    // registered or is abstract.
    Component* addComponent(FixedSymbol className, void* data = nullptr);
    Component* addComponent(u32 type, void* data = nullptr);
    // Makes this node the component's owner.
    void addComponent(Component* component);
    // Frees the first component of exactly that class.
    void removeComponent(FixedSymbol className);
    // Frees the component, or with free false only detaches it.
    void removeComponent(Component* component, bool free);

    // With the empty name the first component of the class (with
    // `implements`: of the class or a derived one); with a name the first of
    // those carrying it, else the last of them when anyIfNameMissing; then,
    // when recursive and nothing was found, the same below each child in order.
    Component* getComponentByType(u32 type, bool implements = false, Symbol name = EmptySymbol,
                                  bool anyIfNameMissing = false, bool recursive = false) const;
    // Appends the matching components of this node (unless recursive and not
    // includeSelf) and, when recursive, of every descendant.
    void getComponents(std::vector<Component*>* out, u32 type, bool implements, bool recursive,
                       bool includeSelf) const;
    // The first component of class T or a class derived from it.
    template <class T>
    T* getComponent(Symbol name = EmptySymbol) const
    {
        return static_cast<T*>(getComponentByType(T::_info.type, true, name, false, false));
    }

    const std::vector<Component*>& components() const { return m_components; }
    // The list itself, for Component::setOwner.
    std::vector<Component*>& componentList() { return m_components; }

    // One component element of a node element (named by its class): a
    // registered class gets a component filled by Component::loadFromXml;
    // an unknown class is reported to the editor's notifications ("Component
    // %s does not exist!") and skipped. Returns the component or null.
    Component* loadComponentFromXml(const TiXmlElement* element);

    // ---- State

    bool active() const { return m_active; }
    int initStage() const { return m_initStage; }
    FixedSymbol scope() const { return m_scope; }

private:
    Symbol m_name;
    Symbol m_fullName;
    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    bool m_active = true;
    int m_initStage = 0;
    std::vector<Component*> m_components;
    FixedSymbol m_scope;
};

} // namespace KRN
