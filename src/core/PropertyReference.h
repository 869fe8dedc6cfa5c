#pragma once

#include "core/Singleton.h"
#include "core/Symbol.h"

#include <set>

namespace KRN {

// Resolved property paths, kept per reference group. Only the groups exist
// so far: references themselves come with the property system.
class PropertyReferenceManager {
public:
    // Creates the groups "configuration" and "temp".
    void init();
    // Deletes every reference and every group.
    void clear();
    void shutdown() { clear(); }

    bool hasGroup(FixedSymbol name) const { return m_groups.count(name) != 0; }

private:
    std::set<FixedSymbol> m_groups;
};

} // namespace KRN
