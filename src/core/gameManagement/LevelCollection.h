#pragma once

#include "core/Symbol.h"

#include <map>
#include <vector>

namespace KRN {

// The catalogue of the active package's levels, read from the level
// descriptors ("levels/<level>.desc.xml": a child "kind" and a child "envs"
// with the attribute `value`, the environments separated by commas).
//
// Built so far: the folder reading with the environment groups and the set
// "default" of every level found. Kinds, hints, further sets and copying
// levels come with game flow.
class LevelCollection {
public:
    struct LevelEntry {
        FixedSymbol name;
        FixedSymbol kind;
        FixedSymbol environmentGroup;
    };

    // Rebuilds the groups and the set "default" from the descriptors in the
    // data folder's "levels" folder; with levelList only the levels it names.
    // A descriptor without "kind" or "envs", or that is not well-formed XML
    // (when the data is not shipped), is skipped.
    void loadFolder(const char* dataFolder, const std::vector<FixedSymbol>* levelList, bool shippedData);
    // The levels of the set "default", in the order found.
    const std::vector<LevelEntry>& levels() const { return m_levels; }
    // The group's environments; empty for an unknown group.
    std::vector<FixedSymbol> getEnvironmentGroup(FixedSymbol group) const;

private:
    std::map<FixedSymbol, std::vector<FixedSymbol>> m_environmentGroups;
    std::vector<LevelEntry> m_levels;
};

} // namespace KRN
