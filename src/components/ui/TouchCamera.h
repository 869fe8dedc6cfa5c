#pragma once

#include "core/Singleton.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace KRN {

// The camera that maps the pointer for a pointer component's touch layer:
// the one drawing that layer, or null (also before the render manager exists).
inline Camera2D* touchCameraFor(uint32_t layer)
{
    return Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera(layer) : nullptr;
}

} // namespace KRN
