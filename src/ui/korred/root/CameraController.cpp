/*
 * Turns mouse positions and wheel deltas into moves of a named Camera2D. m_cursor holds the last
 * pointer position in screen coordinates, and moves and the wheel convert it to world space
 * through the camera as it stands at that moment. setActive() has to name a camera first: until
 * then moves and zooms do nothing and the getters return their defaults.
 */
#include "ui/korred/root/CameraController.h"

#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/os/System.h"

#include <algorithm>
#include <cmath>

namespace KRN {

namespace {

float clampedZoom(float zoom) { return std::clamp(zoom, CameraController::MinZoom, CameraController::MaxZoom); }

} // namespace

Camera2D* CameraController::camera() const
{
    if (m_camera.empty() || !Singleton<RenderManager>::exists())
        return nullptr;
    return the<RenderManager>()->getCamera(m_camera);
}

void CameraController::setActive(bool enabled, Camera2D* camera)
{
    m_camera = camera ? camera->name() : FixedSymbol();
    // Starts the pointer on the camera's centre, so a wheel turn before any mouse event zooms
    // without shifting the view.
    if (camera)
        m_cursor = camera->worldToScreen(camera->position());
    m_enabled = enabled;
    m_dragging = false;
}

void CameraController::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    m_cursor = V2f(float(x), float(y));
    if (m_enabled && button == Mouse::Right)
        m_dragging = true;
}

void CameraController::onMouseUp(unsigned, unsigned, Mouse::Button) { m_dragging = false; }

void CameraController::onMouseMoved(unsigned x, unsigned y)
{
    Camera2D* cam = camera();
    if (m_mouseOutside || !cam)
        return;
    const V2f now = cam->screenToWorld(V2f(float(x), float(y)));
    const V2f before = cam->screenToWorld(m_cursor);
    m_cursor = V2f(float(x), float(y));
    // Both points were converted with the camera unmoved, so their difference is the drag in world
    // units. A pointer going from world x 3 to 5 lowers the centre's x by 2.
    if (m_enabled && m_dragging)
        cam->setTargetPosition(cam->position() - (now - before), true);
}

void CameraController::onMouseWheel(int delta)
{
    Camera2D* cam = camera();
    if (m_mouseOutside || !cam)
        return;
    float w = float(delta);
    if (System::systemVersion() > 10.6f)
        w = -w;
    const float g = w / 100000000.0f;
    const V2f centre = cam->position();
    // Taken before the zoom changes, since the conversion depends on it. With d = (10, 0) and g =
    // 0.08 the centre moves 0.8 towards the pointer.
    const V2f d = cam->screenToWorld(m_cursor) - centre;
    cam->setZoom(clampedZoom((1.0f + g) * cam->zoom()), true);
    cam->setTargetPosition(centre + d * g, true);
}

V2f CameraController::camPosition() const
{
    const Camera2D* cam = camera();
    return cam ? cam->position() : V2f(0.0f, 0.0f);
}

void CameraController::setPosition(V2f position)
{
    if (Camera2D* cam = camera())
        cam->setTargetPosition(position, true);
}

void CameraController::setZoom(float zoom)
{
    if (Camera2D* cam = camera())
        cam->setZoom(clampedZoom(zoom), false);
}

float CameraController::zoom() const
{
    const Camera2D* cam = camera();
    return cam ? cam->zoom() : 1.0f;
}

void CameraController::setViewWidth(float width)
{
    Camera2D* cam = camera();
    if (!cam || !(width > 0.0f) || !std::isfinite(width))
        return;
    // A view size of 1280 and a width of 20 give a zoom of 64.
    cam->setZoom(cam->size().x / width, true);
}

void CameraController::update(float) {}

} // namespace KRN
