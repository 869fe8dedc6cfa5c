/*
 * Maps an action's progress to a camera's shake magnitude, with the camera kept by name.
 */
#include "core/actions/CameraActions.h"

#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace KRN::Actions {

ShakeCamera::ShakeCamera(Camera2D* camera, float duration, float from, float to)
    : FiniteTimeAction(duration), m_camera(camera ? camera->name() : FixedSymbol()), m_from(from), m_to(to)
{
}

void ShakeCamera::step(float t)
{
    // From 4 to 0, t = 0.25 gives a magnitude of 3. An empty name, from a null camera, skips the
    // look-up.
    if (!m_camera.empty() && Singleton<RenderManager>::exists())
        if (Camera2D* camera = Singleton<RenderManager>::instance()->getCamera(m_camera))
            camera->setShakeMagnitude(m_from + t * (m_to - m_from));
    FiniteTimeAction::step(t);
}

} // namespace KRN::Actions
