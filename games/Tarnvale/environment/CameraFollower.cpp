/*
 * Runs as a single copy step: init switches the updates on once the scene is loaded, and every
 * update then moves the node. The last target is kept in m_followPosition, which the read-only
 * property reports.
 */
#include "Tarnvale/environment/CameraFollower.h"

#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CameraFollower)

void CameraFollower::declareProperties(ComponentProperties<CameraFollower>& p)
{
    p.field("offset", &CameraFollower::offset, &Def::offset);
    p.ro("getCameraPosition", &CameraFollower::getCameraPosition, "readonly=true");
    p.ro("getCurrentPosition", &CameraFollower::getCurrentPosition, "readonly=true");
}

// Looked up each time: cameras are made again when they are reloaded.
Camera2D* CameraFollower::camera() const
{
    return Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->defaultCam() : nullptr;
}

void CameraFollower::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::SceneLoaded) {
        // No offset is added yet, so until the first update getCameraPosition gives the bare
        // camera position, or the old value when no camera exists.
        if (const Camera2D* cam = camera())
            m_followPosition = cam->position();
        setActive(true);
    }
}

V2f CameraFollower::getCurrentPosition() const { return owner() ? owner()->position() : V2f(0.0f, 0.0f); }

void CameraFollower::update(UpdateStage::Enum)
{
    const Camera2D* cam = camera();
    Node* node = owner();
    // Without a camera the node stays where the last update put it.
    if (!cam || !node)
        return;
    m_followPosition = cam->position() + offset;
    node->setPosition(m_followPosition);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

} // namespace KorrinGames
