#pragma once

#include "core/Singleton.h"

namespace KRN {

// Turns level states into running scenes and back. Not built yet: scene
// files and level loading come with the scene loader; until then no scene is
// ever loaded, so there is none to unload.
class SceneManager {
public:
    // How far the current scene has come. Nodes created later are brought
    // to the init stage the scene has reached.
    enum SceneState { SceneLoading = 0, SceneObjectsLoaded = 1, SceneStarting = 2, SceneRunning = 3, SceneUnloading = 4 };

    int sceneState() const { return m_sceneState; }
    void setSceneState(int state) { m_sceneState = state; }

    // Unloads the current scene.
    void shutdown();
    // The statistics dump a full component pool asks for; writes nothing.
    void dumpStats() {}

private:
    int m_sceneState = SceneLoading;
};

} // namespace KRN
