#pragma once

#include "base/Singleton.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace KRN {

// The camera that maps the pointer for a pointer component's touch layer:
// the one drawing that layer, or null (also before the render manager exists).
inline Camera2D* touchCameraFor(uint32_t layer)
{
    return Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera(layer) : nullptr;
}

// Looked up at each use, since cameras go with a reload: the camera of the
// name found before, else the one drawing the layer now (its name is kept).
inline Camera2D* touchCameraNamed(FixedSymbol& name, uint32_t layer)
{
    if (!Singleton<RenderManager>::exists())
        return nullptr;
    if (Camera2D* camera = Singleton<RenderManager>::instance()->getCamera(name))
        return camera;
    Camera2D* camera = touchCameraFor(layer);
    name = camera ? camera->name() : FixedSymbol();
    return camera;
}

} // namespace KRN
