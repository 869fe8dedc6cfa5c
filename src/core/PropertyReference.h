#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "core/Property.h"

#include <map>

namespace KRN {

class Component;
class Node;

// A property path resolved once: the property's descriptor and the object
// (component or node) that holds the value. Holders keep it and read or
// write through it every frame instead of resolving the path again.
class PropertyReference {
public:
    PropertyReference() = default;
    PropertyReference(PropertyBase* property, void* object, Symbol name)
        : property(property), object(object), name(name)
    {
    }

    // The value, read through the descriptor; T must be the property's value type.
    template <typename T>
    T get() const
    {
        T value{};
        if (property && object)
            property->getValue(object, &value);
        return value;
    }
    template <typename T>
    void set(const T& value) const
    {
        if (property && object)
            property->setValue(object, &value);
    }

    PropertyBase* property = nullptr;
    void* object = nullptr;
    Symbol name;
};

// Resolves property paths (see NameUtils for the grammar) and owns the
// references it makes, in named groups, until the group is cleared. The
// group "temp" holds what find makes; the level unload clears it, so holders
// must not use their references after an unload.
//
//     PropertyReference* r = references->find(node, "parent:Door/open");
//     if (r) open = r->get<bool>();
class PropertyReferenceManager {
public:
    using Group = std::multimap<Symbol, PropertyReference*>;

    ~PropertyReferenceManager() { clear(); }

    // Creates the groups "configuration" and "temp".
    void init();
    // Deletes every reference and every group.
    void clear();
    void shutdown() { clear(); }

    // The path resolved from node: a new reference in "temp", or null when
    // the path names no node or no property.
    PropertyReference* find(Node* node, const char* path);
    // The component of the class on the node and get on it; the node's own
    // property when the node has no such component.
    PropertyReference* get(Node* node, const char* className, const char* propertyName, FixedSymbol group);
    // A new reference to the property of the component's class (or a base
    // class, or "Component"); null without one.
    PropertyReference* get(Component* component, const char* propertyName, FixedSymbol group);
    // A new reference to the node's own property (class "Node"); null without one.
    PropertyReference* get(Node* node, const char* propertyName, FixedSymbol group);
    // The first reference of that name in the group, or null.
    PropertyReference* get(Symbol name, FixedSymbol group) const;
    // Makes a reference, named after the property's full name when name is
    // empty, and files it in the group; null when the group does not exist.
    PropertyReference* add(PropertyBase* property, void* object, Symbol name, FixedSymbol group);
    // Files an existing reference (taking it) under its name; null when the
    // group does not exist (the reference stays the caller's).
    PropertyReference* add(PropertyReference* reference, FixedSymbol group);
    // Deletes the first reference of that name in the group.
    void removePropertyReference(Symbol name, FixedSymbol group);
    Group* getPropertyReferenceMap(FixedSymbol group);
    // Deletes every reference of the group; the group stays.
    void clearPropertyReferenceMap(FixedSymbol group);

    bool hasGroup(FixedSymbol name) const { return m_groups.count(name) != 0; }

private:
    std::map<FixedSymbol, Group> m_groups;
};

} // namespace KRN
