#pragma once

#include "actions/Tween.h"
#include "base/Symbol.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Camera2D;
class Node;

namespace Actions {

// An action on a named camera. Cameras are made again when they are
// reloaded, so the camera is looked up by its name every time it is
// touched: while no camera has the name, the action touches nothing and
// still runs to its end.
class CameraAction : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    // The camera of the name, or null.
    Camera2D* camera() const;
    FixedSymbol cameraName() const { return m_camera; }

protected:
    CameraAction(Camera2D* camera, float duration);

    FixedSymbol m_camera;
};

// Places the camera's target position or target zoom along a span. A start
// below 0 (for a point: its x) is replaced by the camera's value when the
// action starts. With `immediate` the camera jumps to each value, and it is
// placed again at every update in which time stands still (paused game),
// so that it stays where the action has it. Reset only places the camera
// at the start again.
template <class V>
class CameraPlacement : public Tween<V, CameraAction> {
public:
    void start() override;
    void update(float dt) override;
    void reset() override;

protected:
    CameraPlacement(Camera2D* camera, float duration, V from, V to, bool immediate)
        : Tween<V, CameraAction>(from, to, camera, duration), m_immediate(immediate)
    {
    }
    virtual V current(const Camera2D& camera) const = 0;
    virtual void place(Camera2D& camera, V value) const = 0;
    // The target, when it is taken at start.
    virtual void aimTarget() {}
    void apply(V value) override;

    bool m_immediate;
};

// The camera's target position, to a point or to where a node is when the
// action starts (it does not follow the node later; a node gone by then
// leaves the camera where it starts).
class MoveCameraTo : public CameraPlacement<V2f> {
    KRN_ACTION_CLASS
public:
    MoveCameraTo(Camera2D* camera, float duration, Node* target, bool immediate);
    MoveCameraTo(Camera2D* camera, float duration, V2f target, bool immediate);
    MoveCameraTo(Camera2D* camera, float duration, V2f start, V2f target, bool immediate);

protected:
    V2f current(const Camera2D& camera) const override;
    void place(Camera2D& camera, V2f value) const override;
    void aimTarget() override;

private:
    PoolHandle m_targetNode;
};

// The camera's zoom.
class ZoomCameraTo : public CameraPlacement<float> {
    KRN_ACTION_CLASS
public:
    ZoomCameraTo(Camera2D* camera, float duration, float target, bool immediate)
        : ZoomCameraTo(camera, duration, -1.0f, target, immediate)
    {
    }
    ZoomCameraTo(Camera2D* camera, float duration, float start, float target, bool immediate)
        : CameraPlacement(camera, duration, start, target, immediate)
    {
    }

protected:
    float current(const Camera2D& camera) const override;
    void place(Camera2D& camera, float value) const override;
};

// Writes a camera value along a span; without a start, it starts from the
// camera's value when the action is made. Its start only aims the span and
// leaves the not-started mark, so it runs again at every update.
template <class V>
class CameraRerun : public Tween<V, CameraAction> {
public:
    void start() override { this->m_span.aim(); }

protected:
    using Read = V (Camera2D::*)() const;
    using Write = void (Camera2D::*)(V);
    CameraRerun(Camera2D* camera, float duration, V target, Read read, Write write);
    CameraRerun(Camera2D* camera, float duration, V start, V target, Write write)
        : Tween<V, CameraAction>(start, target, camera, duration), m_write(write)
    {
    }
    void apply(V value) override;

private:
    Write m_write;
};

// The camera's size.
class FrameZoomCameraTo : public CameraRerun<V2f> {
    KRN_ACTION_CLASS
public:
    FrameZoomCameraTo(Camera2D* camera, float duration, V2f target);
    FrameZoomCameraTo(Camera2D* camera, float duration, V2f start, V2f target);
};

// The camera's shake magnitude (the start read from its shake strength);
// its last step leaves the magnitude at the target.
class ShakeCamera : public CameraRerun<float> {
public:
    ShakeCamera(Camera2D* camera, float duration, float target);
    ShakeCamera(Camera2D* camera, float duration, float start, float target);
};

// Hands a camera-tracked node's framing over to a scripted move: at start
// it sets the node's CameraTracker "forceSafeFrame" (and the camera's
// record of the node) to the value and fades the tracker's weight out over
// the duration, then waits. Reversed after it started, it writes the
// previous value back; the weight fade stays. A node without a tracker
// (or gone) only waits.
class SetForceSafeFrame : public CameraAction {
    KRN_ACTION_CLASS
public:
    SetForceSafeFrame(Camera2D* camera, float duration, Node* node, float value);
    void start() override;
    void reverse() override;

private:
    PoolHandle m_node;
    float m_value;
    PoolHandle m_tracker;
    float m_previous = 0.0f;
};

} // namespace Actions
} // namespace KRN
