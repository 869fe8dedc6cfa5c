#pragma once

#include "core/Singleton.h"

namespace KRN {

// The wind force grids by name. Not built yet: force grids and the
// resource-manager base come with the wind force grid; until then no grid is
// loaded.
class ForceGridResourceManager {
public:
    // Unloads every resource.
    void shutdown();
};

} // namespace KRN
