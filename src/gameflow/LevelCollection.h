#pragma once

#include "base/Symbol.h"

#include <map>
#include <vector>

namespace KRN {

// The catalogue of levels the game-state manager builds its level states
// from: the level descriptors of the active package ("levels/<level>.desc.xml":
// a child "kind" and a child "envs" with the attribute `value`, environments
// separated by commas), named level sets, environment groups, and the kinds
// and hints files ("configuration/kinds.xml" of the global and then the
// project resource folder, "configuration/hints.xml" of the project).
//
// Sets of the catalogue's own: "default" (every level the descriptors name),
// "RANDOM" (the custom set) and "Multiplayer" (what random custom entries
// are drawn from).
class LevelCollection {
public:
    struct LevelEntry {
        FixedSymbol name;
        FixedSymbol kind;
        // A key of the environment groups, or empty when `environments` is given.
        FixedSymbol environmentGroup;
        std::vector<FixedSymbol> environments;
    };

    struct LevelSet {
        FixedSymbol name;
        // Given by createSet; empty for a set made by addLevelToSet.
        FixedSymbol second;
        std::vector<LevelEntry> levels;
        // How many sets existed when this one was made: sets list in creation order.
        unsigned creationOrder = 0;
    };

    LevelCollection() = default;
    virtual ~LevelCollection() = default;

    // Rebuilds the groups and sets from the descriptors in the data folder's
    // "levels" folder; with levelList only the levels it names. A descriptor
    // without "kind" or "envs" is skipped silently; one that is not
    // well-formed XML stops the program for shipped data and is logged and
    // skipped otherwise. Each level goes into "default" with the group
    // "env.<level>.<kind>".
    void loadFolder(const char* dataFolder, const std::vector<FixedSymbol>* levelList, bool shippedData);
    // The kinds files: global first, whose texts win over the project's.
    void loadKinds();
    void loadHints();

    // Sets and groups.
    LevelSet& createSet(FixedSymbol name, FixedSymbol second);
    void clearSet(FixedSymbol name);
    // Creates the set when missing; returns the appended entry (valid until
    // the set changes).
    LevelEntry& addLevelToSet(FixedSymbol level, FixedSymbol kind, FixedSymbol environmentGroup, FixedSymbol set);
    LevelEntry& addLevelToSet(FixedSymbol level, FixedSymbol kind, const std::vector<FixedSymbol>& environments,
                              FixedSymbol set);
    // The set names in creation order.
    std::vector<FixedSymbol> getSets() const;
    // The set, created empty when missing.
    LevelSet& getSet(FixedSymbol name);
    // The set or null; creates nothing.
    const LevelSet* findSet(FixedSymbol name) const;
    std::vector<FixedSymbol> getEnvironmentGroup(FixedSymbol group) const;
    // The set (created empty when missing) has an entry of that name and kind.
    bool containsLevel(FixedSymbol set, FixedSymbol level, FixedSymbol kind);
    // "RANDOM" becomes a copy of the set ("RANDOM" itself gives an empty set).
    void copyIntoCustomSet(FixedSymbol set);
    // The first entry of "RANDOM" of that name and kind goes.
    void removeFromCustomSet(FixedSymbol level, FixedSymbol kind);
    void printSet(FixedSymbol set) const;
    void printEnvironment(FixedSymbol group) const;
    // The levels of "default", in the order found.
    const std::vector<LevelEntry>& levels() const;

    // Kinds and hints; the empty symbol for an unknown kind.
    FixedSymbol getKindDisplayName(FixedSymbol kind) const;
    FixedSymbol getKindDescription(FixedSymbol kind) const;
    FixedSymbol getKindAltDescription(FixedSymbol kind) const;
    // One of the kind's hints, drawn with rand(); empty when it has none.
    FixedSymbol getRandomHint(FixedSymbol kind) const;

    // Copies a level's files ("levels/<name>.config.xml", ".desc.xml",
    // ".objects.xml", ".resources.xml", ".sync.xml" and "forcegrids/<name>.bfg")
    // from one data folder and name to another; a missing source file is
    // skipped. The target must be a plain name, the source a plain name or
    // "templates/" and one; otherwise nothing is copied (logged). Returns
    // whether the names were accepted.
    static bool copyLevel(const char* srcFolder, const char* srcLevel, const char* dstFolder, const char* dstLevel);
    // A new level of the active package made from "levels/templates/<templateLevel>"
    // and appended to its level list. The caller saves the package and
    // rebuilds the game states.
    static bool createNewLevel(const char* templateLevel, const char* levelName);

    static FixedSymbol defaultSetName();
    static FixedSymbol customSetName();
    static FixedSymbol multiplayerSetName();

private:
    std::map<FixedSymbol, std::vector<FixedSymbol>> m_environmentGroups;
    std::map<FixedSymbol, LevelSet> m_sets;
    std::map<FixedSymbol, FixedSymbol> m_kindDisplayNames;
    std::map<FixedSymbol, FixedSymbol> m_kindDescriptions;
    std::map<FixedSymbol, FixedSymbol> m_kindAltDescriptions;
    std::multimap<FixedSymbol, FixedSymbol> m_hints;
};

} // namespace KRN
