/*
 * Connects an empty handler to the beacon trigger once the scene has loaded, provided a node owns
 * the component.
 */
#include "Tarnvale/fire/Candle.h"

#include "Tarnvale/GameEvents.h"

namespace KorrinGames {

void Candle::init(void*, KRN::InitStage::Enum stage)
{
    if (stage != KRN::InitStage::SceneLoaded || !owner())
        return;
    listenOnOwnNode<Candle, &Candle::onBeaconTouched>(this, "beaconTrigger_onEnter");
}

KRN_REGISTER_COMPONENT(Candle)

} // namespace KorrinGames
