#pragma once

#include "base/Symbol.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

// The static record of one component class (the class's `_info`). The static
// initialiser of the class's source file fills in the literal names; the
// component manager interns them and hands out the type id at registration.
struct ComponentInfo {
    static constexpr u32 Unregistered = 0xffff;

    // Index in registration order, or Unregistered.
    u32 type = Unregistered;
    FixedSymbol name;
    // Resolved by ComponentManager::init; stays Unregistered for classes that
    // derive directly from Component.
    u32 parentType = Unregistered;
    // The nearest registered base class; empty for direct children of Component.
    FixedSymbol parentName;
    // Classes that must be on the same node (checkDependencies).
    std::vector<FixedSymbol> requiredClasses;

    // Kept from the static initialiser so that the class registers again
    // when the engine starts again in the same process (tests do).
    const char* literalName = nullptr;
    const char* literalParentName = nullptr;
    void (*preMain)() = nullptr;
    // Forgets the class's pool pointer when the manager deletes the pool.
    void (*releasePool)() = nullptr;

    // Counts every time one of the class's components was made inactive or
    // free, or was being allocated. While it stands still, an update pass
    // that found all components of the class active may skip their states.
    u64 deactivations = 0;
};

} // namespace KRN
