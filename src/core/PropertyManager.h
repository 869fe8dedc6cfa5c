#pragma once

#include "base/Symbol.h"
#include "core/Property.h"
#include "memory/PointerMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace KRN {

// The registry of every property, by full name ("Korrin.timeScale") and by
// class name in registration order, and the keeper of the value-type tables
// (PropertyTypes.h). Reached through Singleton<PropertyManager>::instance().
class PropertyManager {
public:
    using PropertyMap = std::map<FixedSymbol, PropertyBase*>;

    PropertyManager() = default;
    ~PropertyManager();
    PropertyManager(const PropertyManager&) = delete;
    PropertyManager& operator=(const PropertyManager&) = delete;

    // Builds the value-type tables; start-up calls it before any property is
    // made (the tables also build themselves on first use).
    static void initTypes();

    // Takes ownership. A full name that is registered already keeps its first
    // property; the class list then names that first one again (a class's
    // registration order is what its list shows). Returns the property that
    // is registered under the full name.
    PropertyBase* addProperty(PropertyBase* property);

    PropertyBase* get(FixedSymbol fullName) const;
    PropertyBase* get(const char* fullName) const;
    PropertyBase* get(const char* className, const char* name) const;
    // The same for names that registration guarantees: a missing one is fatal.
    PropertyBase* getAsserted(const char* fullName) const;
    PropertyBase* getAsserted(const char* className, const char* name) const;
    // The saved twin of a live property: "<class>::Def.<name>", or null.
    PropertyBase* getDef(const PropertyBase* property) const;

    // Appends the class's properties in registration order.
    void getClassProperties(std::vector<PropertyBase*>& out, FixedSymbol className) const;
    void getClassProperties(std::vector<PropertyBase*>& out, const char* className) const;
    size_t getNumClassProperties(FixedSymbol className) const;

    const PropertyMap& properties() const { return m_properties; }

    // Counts the changes of every property registry (additions, emptying):
    // look-ups cached elsewhere are good while it stays the same.
    static uint64_t changes() { return s_changes; }

    // Deletes every property and empties both maps.
    void clear();
    void shutdown() { clear(); }

private:
    static inline uint64_t s_changes = 0;
    PropertyMap m_properties;
    // The registered properties hashed by their full names' pointers, for
    // the look-ups of every attribute a load reads.
    PointerMap<const char*, PropertyBase*> m_byFullName;
    std::multimap<FixedSymbol, PropertyMap::iterator> m_classes;
    // Properties refused as duplicates, kept so their registrants' pointers stay valid.
    std::vector<std::unique_ptr<PropertyBase>> m_refused;
};

} // namespace KRN
