/*
 * Moves a camera's position, zoom, size or shake strength over time, and forces a tracker's safe
 * frame. Placements settle both ends of their span when they start, while the re-run actions have
 * theirs from construction. Cameras are kept by name, and nodes and trackers by handle, and are
 * looked up again when needed, so an action can outlive them.
 */
#include "actions/CameraActions.h"

#include "components/rendering/CameraTracker.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <algorithm>

namespace KRN::Actions {

KRN_REGISTER_ACTION(CameraAction)
KRN_REGISTER_ACTION(SetForceSafeFrame)
KRN_REGISTER_ACTION(FrameZoomCameraTo)
KRN_REGISTER_ACTION(MoveCameraTo)
KRN_REGISTER_ACTION(ZoomCameraTo)

namespace {

// A start the caller left to the camera.
bool cameraStartUnset(float start) { return start < 0.0f; }
// Only x decides: (-1, 5) counts as unset, (3, -2) as given.
bool cameraStartUnset(V2f start) { return start.x < 0.0f; }

} // namespace

// Keeps the name, not the pointer. A null camera leaves the name empty, and camera() then returns
// null.
CameraAction::CameraAction(Camera2D* camera, float duration)
    : FiniteTimeAction(duration), m_camera(camera ? camera->name() : FixedSymbol())
{
}

Camera2D* CameraAction::camera() const
{
    // Testing exists() first lets an action be asked for its camera when there is no renderer.
    if (m_camera.empty() || !Singleton<RenderManager>::exists())
        return nullptr;
    return Singleton<RenderManager>::instance()->getCamera(m_camera);
}

// ---- Placements

template <class V>
void CameraPlacement<V>::start()
{
    FiniteTimeAction::start();
    if (cameraStartUnset(this->m_span.from))
        if (const Camera2D* c = this->camera())
            this->m_span.from = current(*c);
    // The order matters: aimTarget() may fall back on the span's start, so that must be settled
    // first, and aim() needs both ends.
    aimTarget();
    this->m_span.aim();
}

template <class V>
void CameraPlacement<V>::update(float dt)
{
    FiniteTimeAction::update(dt);
    // The base update does not step at dt 0, so an immediate placement steps here to keep placing
    // the camera while the game is paused. With duration 2 and elapsed 0.5 it applies t = 0.25
    // again; a zero duration gives t = 1 even when paused.
    if (m_immediate && dt < 1e-6f)
        this->step(this->m_duration <= 0.0f ? 1.0f : std::clamp(this->m_elapsed / this->m_duration, 0.0f, 1.0f));
}

// Only puts the camera back at the span's start. The base reset is not called, so the elapsed time
// and the flags stay as they are.
template <class V>
void CameraPlacement<V>::reset()
{
    apply(this->m_span.from);
}

template <class V>
void CameraPlacement<V>::apply(V value)
{
    if (Camera2D* c = this->camera())
        place(*c, value);
}

// The member bodies live in this source file, so each value type used elsewhere needs its
// instantiation here to link.
template class CameraPlacement<V2f>;
template class CameraPlacement<float>;

// The negative start means the camera's own position is read at start(); the target is a
// placeholder that aimTarget() replaces with the node's position.
MoveCameraTo::MoveCameraTo(Camera2D* camera, float duration, Node* target, bool immediate)
    : CameraPlacement(camera, duration, V2f(-1.0f, -1.0f), V2f(-1.0f, -1.0f), immediate),
      m_targetNode(target ? target->handle : PoolHandle())
{
}

MoveCameraTo::MoveCameraTo(Camera2D* camera, float duration, V2f target, bool immediate)
    : MoveCameraTo(camera, duration, V2f(-1.0f, -1.0f), target, immediate)
{
}

MoveCameraTo::MoveCameraTo(Camera2D* camera, float duration, V2f start, V2f target, bool immediate)
    : CameraPlacement(camera, duration, start, target, immediate)
{
}

V2f MoveCameraTo::current(const Camera2D& camera) const { return camera.position(); }
void MoveCameraTo::place(Camera2D& camera, V2f value) const { camera.setTargetPosition(value, m_immediate); }

void MoveCameraTo::aimTarget()
{
    // A null handle means the target was given as a point and stays as it is.
    if (m_targetNode.isNull())
        return;
    Node* node = NodeManager::getNode(m_targetNode);
    // The node's position is read once per start, so its later movement is not followed. If the
    // node is gone, the target becomes the start and the camera stays put.
    m_span.to = node ? V2f(node->transformation()[2]) : m_span.from;
}

float ZoomCameraTo::current(const Camera2D& camera) const { return camera.zoom(); }
void ZoomCameraTo::place(Camera2D& camera, float value) const { camera.setZoom(value, m_immediate); }

// ---- Re-run every update

template <class V>
CameraRerun<V>::CameraRerun(Camera2D* camera, float duration, V target, Read read, Write write)
    : CameraRerun(camera, duration, camera ? (camera->*read)() : V{}, target, write)
{
}

template <class V>
void CameraRerun<V>::apply(V value)
{
    if (Camera2D* c = this->camera())
        (c->*m_write)(value);
}

template class CameraRerun<V2f>;
template class CameraRerun<float>;

// With no start given, size() is read at construction, not when the action starts. One waiting in
// a sequence therefore begins from the size the camera had when the action was made.
FrameZoomCameraTo::FrameZoomCameraTo(Camera2D* camera, float duration, V2f target)
    : CameraRerun(camera, duration, target, &Camera2D::size, &Camera2D::setSize)
{
}

FrameZoomCameraTo::FrameZoomCameraTo(Camera2D* camera, float duration, V2f start, V2f target)
    : CameraRerun(camera, duration, start, target, &Camera2D::setSize)
{
}

ShakeCamera::ShakeCamera(Camera2D* camera, float duration, float target)
    : CameraRerun(camera, duration, target, &Camera2D::shakeStrength, &Camera2D::setShakeMagnitude)
{
}

ShakeCamera::ShakeCamera(Camera2D* camera, float duration, float start, float target)
    : CameraRerun(camera, duration, start, target, &Camera2D::setShakeMagnitude)
{
}

// ---- Safe frame

SetForceSafeFrame::SetForceSafeFrame(Camera2D* camera, float duration, Node* node, float value)
    : CameraAction(camera, duration), m_node(node ? node->handle : PoolHandle()), m_value(value)
{
}

// Saves the tracker's value before overwriting it, so that reverse() can put it back.
void SetForceSafeFrame::start()
{
    FiniteTimeAction::start();
    // Cleared first so that a start that finds no tracker leaves none from an earlier run for
    // reverse() to change.
    m_tracker = PoolHandle();
    Node* node = NodeManager::getNode(m_node);
    auto* tracker = node ? static_cast<CameraTracker*>(node->getComponentByType(CameraTracker::_info.type)) : nullptr;
    if (!tracker)
        return;
    m_tracker = tracker->handle;
    m_previous = tracker->forceSafeFrame();
    // The tracker passes the value on to its record in the camera.
    tracker->setForceSafeFrame(m_value);
    tracker->fadeoutWeight(m_duration);
}

// Restores the saved value at once instead of playing the action backwards. The tracker is
// resolved again because it may have gone since the start.
void SetForceSafeFrame::reverse()
{
    ActionBase::reverse();
    if (CameraTracker* tracker = resolveComponent<CameraTracker>(m_tracker))
        tracker->setForceSafeFrame(m_previous);
}

} // namespace KRN::Actions
