/*
 * Turns a path or a property name into a heap-made reference that pairs a property descriptor with
 * the object it applies to, and files it in a named group that owns it. The look-ups that resolve
 * a property end in the add that makes the reference, which needs the group to exist already, so
 * init has to run before find can return anything. Each successful find makes another reference,
 * and these pile up in "temp" until that group is cleared.
 */
#include "core/PropertyReference.h"

#include "componentsystem/ComponentManager.h"
#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/PropertyManager.h"

#include <cstring>

namespace KRN {

namespace {

FixedSymbol tempGroup()
{
    return FixedSymbolize("temp");
}

} // namespace

void PropertyReferenceManager::init()
{
    // Indexing creates an empty group when there is none and leaves an existing one with its
    // references, so a second call loses nothing.
    m_groups[FixedSymbolize("configuration")];
    m_groups[tempGroup()];
}

void PropertyReferenceManager::clear()
{
    // The groups hold raw pointers, so the references are deleted before the maps go. Afterwards
    // no group exists, and add returns null until init has run again.
    for (auto& [name, group] : m_groups)
        for (auto& entry : group)
            delete entry.second;
    m_groups.clear();
}

PropertyReference* PropertyReferenceManager::find(Node* node, const char* path)
{
    if (!path || !*path)
        return nullptr;
    const std::string propertyName = NameUtils::getPropertyName(path);
    Node* target = Node::find(node, path);
    if (!target)
        return nullptr;
    // Once a component is found, the answer is its alone: if it lacks the property the result is
    // null, with no second try on the node.
    if (Component* component = ComponentManager::getComponent(target, path, false))
        return get(component, propertyName.c_str(), tempGroup());
    return get(target, propertyName.c_str(), tempGroup());
}

PropertyReference* PropertyReferenceManager::get(Node* node, const char* className, const char* propertyName,
                                                 FixedSymbol group)
{
    if (!node)
        return nullptr;
    const u32 type = ComponentManager::typeSafe(className);
    // An unregistered class name is not an error here; like a missing component, it leads to the
    // node's own property.
    if (type != ComponentManager::unregisteredType)
        if (Component* component = node->getComponentByType(type, false))
            return get(component, propertyName, group);
    return get(node, propertyName, group);
}

PropertyReference* PropertyReferenceManager::get(Component* component, const char* propertyName, FixedSymbol group)
{
    if (!component || !propertyName || !*propertyName)
        return nullptr;
    PropertyBase* property = ComponentManager::getComponentProperty(component->className(), propertyName);
    if (!property)
        return nullptr;
    // The group's name also serves as the reference's name, so references made this way share one
    // key within their group.
    return add(property, component, group, group);
}

PropertyReference* PropertyReferenceManager::get(Node* node, const char* propertyName, FixedSymbol group)
{
    if (!node || !propertyName || !*propertyName)
        return nullptr;
    PropertyBase* property = Singleton<PropertyManager>::instance()->get("Node", propertyName);
    if (!property)
        return nullptr;
    return add(property, node, group, group);
}

PropertyReference* PropertyReferenceManager::get(Symbol name, FixedSymbol group) const
{
    auto g = m_groups.find(group);
    if (g == m_groups.end())
        return nullptr;
    auto it = g->second.find(name);
    return it == g->second.end() ? nullptr : it->second;
}

PropertyReference* PropertyReferenceManager::add(PropertyBase* property, void* object, Symbol name, FixedSymbol group)
{
    auto g = m_groups.find(group);
    // Checked before anything is allocated, so a failed call leaves nothing to free. A null object
    // is accepted: such a reference reads as a default value and ignores writes.
    if (g == m_groups.end() || !property)
        return nullptr;
    if (name.empty())
        name = property->fullName();
    PropertyReference* reference = new PropertyReference(property, object, name);
    g->second.emplace(name, reference);
    return reference;
}

PropertyReference* PropertyReferenceManager::add(PropertyReference* reference, FixedSymbol group)
{
    auto g = m_groups.find(group);
    if (g == m_groups.end() || !reference)
        return nullptr;
    // The group deletes its entries when cleared, so a reference may be filed only once and in one
    // group.
    g->second.emplace(reference->name, reference);
    return reference;
}

void PropertyReferenceManager::removePropertyReference(Symbol name, FixedSymbol group)
{
    auto g = m_groups.find(group);
    if (g == m_groups.end())
        return;
    auto it = g->second.find(name);
    if (it == g->second.end())
        return;
    // The pointer is read through the iterator, so the delete comes before the erase that
    // invalidates it. Only the reference goes; the property and the object stay.
    delete it->second;
    g->second.erase(it);
}

PropertyReferenceManager::Group* PropertyReferenceManager::getPropertyReferenceMap(FixedSymbol group)
{
    auto g = m_groups.find(group);
    // The address stays good while other groups are added, since std::map doesn't move its
    // elements, but not past clear.
    return g == m_groups.end() ? nullptr : &g->second;
}

void PropertyReferenceManager::clearPropertyReferenceMap(FixedSymbol group)
{
    auto g = m_groups.find(group);
    if (g == m_groups.end())
        return;
    for (auto& entry : g->second)
        delete entry.second;
    // Emptying the group instead of erasing it lets later calls to add still find it.
    g->second.clear();
}

} // namespace KRN
