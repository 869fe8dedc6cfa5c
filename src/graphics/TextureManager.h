#pragma once

#include "core/Singleton.h"

namespace KRN {

// The textures by name. Not built yet: textures and the resource-manager
// base come with the graphics core; until then no texture is loaded.
class TextureManager {
public:
    // Sets the default resource name and loads what must exist before any scene.
    void init();
    // Unloads every resource.
    void shutdown();
};

} // namespace KRN
