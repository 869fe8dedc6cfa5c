#pragma once

#include "core/Singleton.h"

namespace KRN {

// The texture atlases by name. Not built yet: atlases and the
// resource-manager base come with the graphics core; until then no atlas is
// loaded.
class TextureAtlasManager {
public:
    // Unloads every resource.
    void shutdown();
};

} // namespace KRN
