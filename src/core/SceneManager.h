#pragma once

#include "core/Singleton.h"

namespace KRN {

// Turns level states into running scenes and back. Not built yet: scene
// files and level loading come with the scene loader; until then no scene is
// ever loaded, so there is none to unload.
class SceneManager {
public:
    // Unloads the current scene.
    void shutdown();
    // The statistics dump a full component pool asks for; writes nothing.
    void dumpStats() {}
};

} // namespace KRN
