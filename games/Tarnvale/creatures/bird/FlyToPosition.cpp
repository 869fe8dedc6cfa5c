#include "Tarnvale/creatures/bird/FlyToPosition.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FlyToPosition)

void FlyToPosition::declareProperties(KRN::ComponentProperties<FlyToPosition>& p)
{
    p.accessor("speedFactor", &FlyToPosition::speedFactor, &FlyToPosition::setSavedSpeedFactor, &Def::speedFactor);
    p.rw("overrideSpeedFactor", &FlyToPosition::speedFactor, &FlyToPosition::setSpeedFactor, 1.0f, "visible=false");
    p.callback("resetSpeedFactor", &FlyToPosition::resetSpeedFactor);
    p.ro("isTurningHard", &FlyToPosition::isTurningHard);
}

void FlyToPosition::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_speedFactor = m_savedSpeedFactor = 1.0f;
        m_turningHard = m_directSight = false;
    }
}

} // namespace KorrinGames
