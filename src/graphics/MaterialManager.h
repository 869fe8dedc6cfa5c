#pragma once

#include "core/Singleton.h"

namespace KRN {

// The materials by name. Not built yet: materials and the resource-manager
// base come with the graphics core; until then no material is loaded.
class MaterialManager {
public:
    // Unloads every resource.
    void shutdown();
};

} // namespace KRN
