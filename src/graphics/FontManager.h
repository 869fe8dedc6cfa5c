#pragma once

#include "core/Singleton.h"

namespace KRN {

// The bitmap fonts by name. Not built yet: fonts and the resource-manager
// base come with the graphics core; until then no font is loaded.
class FontManager {
public:
    // Sets the default resource name and loads what must exist before any scene.
    void init();
    // Unloads every resource.
    void shutdown();
};

} // namespace KRN
