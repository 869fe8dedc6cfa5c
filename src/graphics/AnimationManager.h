#pragma once

#include "core/Singleton.h"

namespace KRN {

// The keyframe animations by name. Not built yet: animation resources and
// the resource-manager base come with the graphics core; until then no
// animation is loaded.
class AnimationManager {
public:
    // Sets the default resource name and loads what must exist before any scene.
    void init();
    // Unloads every resource.
    void shutdown();
};

} // namespace KRN
