/*
 * Keeps an owning map from full name to property, with two indexes beside it: a pointer hash that
 * answers look-ups by name and a multimap that lists properties by class. Registration feeds them,
 * and look-ups by text first find an existing fixed symbol, then go through the same hash. The
 * indexes point at what the map owns, so emptying has to drop them together with the properties.
 */
#include "core/PropertyManager.h"

#include "base/Fatal.h"
#include "platform/os/Logger.h"

#include <cstring>
#include <string>

namespace KRN {

namespace {

// Full names are fixed names, so a text that is no fixed name names no
// property: look-ups never intern what they are asked.
// Built on the stack when it fits: a load asks for one per attribute it reads.
FixedSymbol findFullName(const char* className, const char* suffix, const char* name)
{
    const char* parts[] = {className ? className : "", suffix, ".", name ? name : ""};
    char buffer[256];
    size_t n = 0;
    for (const char* part : parts) {
        const size_t length = std::strlen(part);
        // The test leaves one byte for the terminator, so at most 255 characters fit. "Bird",
        // "::Def", "." and "speed" take 15, and the terminator lands in buffer[15]. A longer name
        // is built again from all the parts, since the buffer holds only some of them.
        if (n + length >= sizeof buffer) {
            std::string full;
            for (const char* p : parts)
                full += p;
            return FindFixedSymbol(full.c_str());
        }
        std::memcpy(buffer + n, part, length);
        n += length;
    }
    buffer[n] = '\0';
    return FindFixedSymbol(buffer);
}

} // namespace

PropertyManager::~PropertyManager() { clear(); }

void PropertyManager::initTypes()
{
    NameTypeMap();
    TypeDefaultDescription();
}

PropertyBase* PropertyManager::addProperty(PropertyBase* property)
{
    if (!property)
        return nullptr;
    ++s_changes;
    // An existing entry is left as it is, so for a duplicate the iterator leads to the first
    // property.
    auto [it, inserted] = m_properties.emplace(property->fullName(), property);
    if (inserted) {
        m_byFullName.insert(property->fullName().ptr(), property);
    } else {
        KRN_LOG("property %s is registered already", property->fullName().c_str());
        m_refused.emplace_back(property);
    }
    // A multimap keeps equal keys in insertion order, which gives the registration order. The
    // iterator can be stored because later insertions into a std::map don't invalidate it. A
    // duplicate adds a second entry, so it also raises the class's count.
    m_classes.emplace(it->second->className(), it);
    return it->second;
}

PropertyBase* PropertyManager::get(FixedSymbol fullName) const
{
    PropertyBase* const* property = m_byFullName.find(fullName.ptr());
    return property ? *property : nullptr;
}

PropertyBase* PropertyManager::get(const char* fullName) const
{
    FixedSymbol key = FindFixedSymbol(fullName);
    return key.empty() ? nullptr : get(key);
}

PropertyBase* PropertyManager::get(const char* className, const char* name) const
{
    FixedSymbol key = findFullName(className, "", name);
    return key.empty() ? nullptr : get(key);
}

PropertyBase* PropertyManager::getAsserted(const char* fullName) const
{
    PropertyBase* p = get(fullName);
    KRN_FATAL_IF(!p, "property %s is not registered", fullName ? fullName : "");
    return p;
}

PropertyBase* PropertyManager::getAsserted(const char* className, const char* name) const
{
    PropertyBase* p = get(className, name);
    KRN_FATAL_IF(!p, "property %s.%s is not registered", className ? className : "", name ? name : "");
    return p;
}

PropertyBase* PropertyManager::getDef(const PropertyBase* property) const
{
    if (!property)
        return nullptr;
    FixedSymbol key = findFullName(property->className().c_str(), "::Def", property->name().c_str());
    return key.empty() ? nullptr : get(key);
}

void PropertyManager::getClassProperties(std::vector<PropertyBase*>& out, FixedSymbol className) const
{
    auto [begin, end] = m_classes.equal_range(className);
    for (auto it = begin; it != end; ++it)
        out.push_back(it->second->second);
}

void PropertyManager::getClassProperties(std::vector<PropertyBase*>& out, const char* className) const
{
    FixedSymbol key = FindFixedSymbol(className);
    if (!key.empty())
        getClassProperties(out, key);
}

size_t PropertyManager::getNumClassProperties(FixedSymbol className) const
{
    return m_classes.count(className);
}

void PropertyManager::clear()
{
    ++s_changes;
    // These entries are iterators into m_properties, so they go before the map does.
    m_classes.clear();
    // The map holds raw pointers, and clearing it alone would free nothing. Refused duplicates are
    // freed by their unique_ptr instead.
    for (auto& [name, property] : m_properties)
        delete property;
    m_properties.clear();
    m_byFullName.clear();
    m_refused.clear();
}

} // namespace KRN
