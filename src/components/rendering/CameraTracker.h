#pragma once

#include "componentsystem/ComponentClass.h"
#include "graphics/Camera2D.h"
#include "math/Types.h"

namespace KRN {

// Makes its node one of the targets a named camera follows. At SceneLoaded
// it has the camera create the node's tracking record; afterwards every
// property write goes through to that record at once. It does nothing per
// frame: the camera moves in its own pre-draw.
//
// The record belongs to the camera, which rebuilds its records at level
// loads and drops those of destroyed nodes, so the tracker never keeps a
// pointer to it: it looks the record up again on the camera it started
// tracking with at every use, and a write finds nothing once it is gone.
// deInit leaves the record to the camera.
class CameraTracker : public Component {
    KRN_COMPONENT(CameraTracker, Component, 0)
public:
    struct Def : Component::Def {
        float weight = 1.0f;
        float lookAheadFactor = 0.1f; // seconds of averaged velocity aimed ahead
        V2f zoomRange{4.2f, 2.2f};    // at rest, at speed
        FixedSymbol camera = FixedSymbolize("camera1");
        float forceSafeFrame = -1.0f; // above 0 the camera keeps the node in view
    };

    static void declareProperties(ComponentProperties<CameraTracker>& p);

    // Allocated: the defaults, not tracking. SceneLoaded: the record, or the
    // warning "CameraTracker: camera %s not found.".
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    // Stores the weight and sets the record's weight at once (ending a fade).
    void setWeight(float weight);
    // The record's weight moves to the stored weight within `seconds` of game time.
    void fadeinWeight(float seconds);
    // The record's weight moves to 0 within `seconds`; the stored weight stays.
    void fadeoutWeight(float seconds);
    void setLookAheadFactor(float factor);
    void setZoomRange(V2f range);
    void setForceSafeFrame(float value);
    // Takes effect at the next SceneLoaded.
    void setCamera(FixedSymbol name) { m_camera = name; }

    float weight() const { return m_weight; }
    float lookAheadFactor() const { return m_lookAheadFactor; }
    V2f zoomRange() const { return m_zoomRange; }
    FixedSymbol camera() const { return m_camera; }
    float forceSafeFrame() const { return m_forceSafeFrame; }

    // The camera's record of the node, or null (no camera found at
    // SceneLoaded, the camera or the record gone since).
    Camera2D::TrackedNode* record() const;
    // The camera the record was made on, or null.
    Camera2D* trackingCamera() const;

private:
    void startTracking();

    float m_weight = 1.0f;
    float m_lookAheadFactor = 0.1f;
    V2f m_zoomRange{4.2f, 2.2f};
    FixedSymbol m_camera;
    float m_forceSafeFrame = -1.0f;
    // The camera that made the record at SceneLoaded; empty while none did.
    FixedSymbol m_trackingCamera;
};

} // namespace KRN
