/*
 * Switching the component on or off sets the shake magnitude of the cameras active at that moment.
 */
#include "components/rendering/SimpleCameraShake.h"

#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(SimpleCameraShake)

void SimpleCameraShake::declareProperties(ComponentProperties<SimpleCameraShake>& p)
{
    p.field("magnitude", &SimpleCameraShake::m_magnitude, &Def::magnitude, "step=0.5 min=0 max=50");
}

void SimpleCameraShake::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated)
        m_magnitude = Def().magnitude;
}

void SimpleCameraShake::setActive(bool on)
{
    Component::setActive(on);
    // Before LevelStarted only the active flag changes and no camera is touched.
    if (initStage() < InitStage::LevelStarted || !Singleton<RenderManager>::exists())
        return;
    // The magnitude is handed over only here, so a new value reaches the cameras at the next
    // switch-on; zero ends the shake.
    for (Camera2D* camera : Singleton<RenderManager>::instance()->activeCameras())
        camera->setShakeMagnitude(on ? m_magnitude : 0.0f);
}

} // namespace KRN
