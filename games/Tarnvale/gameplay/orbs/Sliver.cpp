#include "Tarnvale/gameplay/orbs/Sliver.h"

#include "Tarnvale/GameEvents.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Sliver)

void Sliver::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Allocated || stage == KRN::InitStage::LevelStarted)
        m_wasDispensed = false;
    // Before a dispenser's "dispensed", which follows the recreation.
    if (stage == KRN::InitStage::Created && owner())
        listenOnOwnNode<Sliver, &Sliver::onDispensed>(this, "dispensed");
}

} // namespace KorrinGames
