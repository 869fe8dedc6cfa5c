#pragma once

#include "core/Singleton.h"
#include "core/Symbol.h"

namespace KRN {

// The memory of unique objects kept across levels ("uo.xml"). Not built yet:
// its records come with their own issue. The save games already call every
// operation at its place (progress load, saves, erases, level loads in edit
// mode, the checkpoint); until then there are no records.
class UniqueObjectManager {
public:
    // Resets the records.
    void init();
    void shutdown() {}
    // The save user's records ("uo.xml").
    void load() {}
    // Writes the save user's records; true: nothing failed.
    bool save() { return true; }
    // Forgets every record (edit-mode level loads).
    void reset() {}
    // Forgets the save user's records.
    void removeUser() {}
    void purgeConsumedObjects() {}
    // The state name of the level of the last checkpoint; empty without one.
    FixedSymbol checkpoint() const { return FixedSymbol(); }
};

} // namespace KRN
