#pragma once

#include "core/Singleton.h"

namespace KRN {

// The shaders by name. Not built yet: shaders and the resource-manager base
// come with the graphics core; until then no shader is loaded.
class ShaderManager {
public:
    // Unloads every resource.
    void shutdown();
};

} // namespace KRN
