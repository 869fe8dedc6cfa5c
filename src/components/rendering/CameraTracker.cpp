/*
 * Registers the owner node with a named camera and forwards later property writes to the camera's
 * record of it. startTracking, run at SceneLoaded, makes the record from the stored members and
 * notes the camera's name; trackingCamera and record resolve that name and the node afresh for the
 * setters. Before tracking starts both yield null, so a setter only stores its value.
 */
#include "components/rendering/CameraTracker.h"

#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/RenderManager.h"

#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(CameraTracker)

void CameraTracker::declareProperties(ComponentProperties<CameraTracker>& p)
{
    // Accessors instead of plain fields, so that a write passes through the setter and can reach
    // the camera's record.
    p.accessor("weight", &CameraTracker::weight, &CameraTracker::setWeight, &Def::weight);
    p.accessor("lookAheadFactor", &CameraTracker::lookAheadFactor, &CameraTracker::setLookAheadFactor,
               &Def::lookAheadFactor);
    p.accessor("zoomRange", &CameraTracker::zoomRange, &CameraTracker::setZoomRange, &Def::zoomRange);
    p.accessor("camera", &CameraTracker::camera, &CameraTracker::setCamera, &Def::camera);
    p.accessor("forceSafeFrame", &CameraTracker::forceSafeFrame, &CameraTracker::setForceSafeFrame,
               &Def::forceSafeFrame);
    p.wo("fadeInWeight", &CameraTracker::fadeinWeight);
    p.wo("fadeOutWeight", &CameraTracker::fadeoutWeight);
}

void CameraTracker::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_weight = defaults.weight;
        m_lookAheadFactor = defaults.lookAheadFactor;
        m_zoomRange = defaults.zoomRange;
        m_camera = defaults.camera;
        m_forceSafeFrame = defaults.forceSafeFrame;
        m_trackingCamera = FixedSymbol();
    } else if (stage == InitStage::SceneLoaded) {
        startTracking();
    }
}

void CameraTracker::startTracking()
{
    // Emptied first, so that a failed start leaves the tracker without a camera instead of with
    // one from an earlier start.
    m_trackingCamera = FixedSymbol();
    Camera2D* camera = Singleton<RenderManager>::instance()->getCamera(m_camera);
    if (!camera) {
        const std::string text = std::string("CameraTracker: camera ") + m_camera.c_str() + " not found.";
        Notices::notify(WarnLevel::Warning, text.substr(0, 2047).c_str(), this);
        return;
    }
    if (!owner())
        return;
    // The zoom runs from the first to the second value of zoomRange as the
    // node's speed goes from 10 to 50 world units per second.
    camera->trackNode(owner(), m_lookAheadFactor, m_weight, 0.0f, m_zoomRange, m_forceSafeFrame, false,
                      V2f(10.0f, 50.0f), false);
    // Noted only after trackNode, since a non-empty name makes the setters look for a record.
    m_trackingCamera = camera->name();
}

Camera2D* CameraTracker::trackingCamera() const
{
    // Checked before instance() is called, because a setter may run while no render manager
    // exists.
    if (m_trackingCamera.empty() || !Singleton<RenderManager>::exists())
        return nullptr;
    // Looked up by the noted name, as setCamera may have changed m_camera since.
    return Singleton<RenderManager>::instance()->getCamera(m_trackingCamera);
}

Camera2D::TrackedNode* CameraTracker::record() const
{
    Camera2D* camera = trackingCamera();
    return camera && owner() ? camera->findTrackedNode(owner()) : nullptr;
}

void CameraTracker::setWeight(float weight)
{
    m_weight = weight;
    if (Camera2D* camera = trackingCamera())
        camera->setWeight(record(), weight, 0.0f);
}

void CameraTracker::fadeinWeight(float seconds)
{
    // Aims at the stored weight, which fadeoutWeight leaves alone: with a weight of 2, a fade out
    // to 0 followed by a fade in ends at 2 again.
    if (Camera2D* camera = trackingCamera())
        camera->setWeight(record(), m_weight, seconds);
}

void CameraTracker::fadeoutWeight(float seconds)
{
    if (Camera2D* camera = trackingCamera())
        camera->setWeight(record(), 0.0f, seconds);
}

void CameraTracker::setLookAheadFactor(float factor)
{
    // Stored even without a record, so that the next startTracking uses it.
    m_lookAheadFactor = factor;
    if (Camera2D::TrackedNode* tracked = record())
        tracked->lookAhead = factor;
}

void CameraTracker::setZoomRange(V2f range)
{
    m_zoomRange = range;
    if (Camera2D::TrackedNode* tracked = record())
        tracked->zoomRange = range;
}

void CameraTracker::setForceSafeFrame(float value)
{
    m_forceSafeFrame = value;
    if (Camera2D::TrackedNode* tracked = record())
        tracked->forceSafeFrame = value;
}

} // namespace KRN
