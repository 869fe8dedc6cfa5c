/*
 * Makes a torch start unlit and give up its own fire once inflameObject reports success.
 */
#include "Tarnvale/fire/Cresset.h"

#include "core/Node.h"

namespace KorrinGames {

void Cresset::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::DefApplied)
        setIsBurning(false);
    else if (stage == KRN::InitStage::Created)
        showBurningState();
}

void Cresset::objectInFire(void* node)
{
    if (!inflameObject(static_cast<KRN::Node*>(node)))
        return;
    const bool burning = false;
    // Setting by name reaches Burnable::setBurning, which also sends "onExtinction".
    owner()->setPropertyValue("Burnable", "isBurning", &burning);
}

KRN_REGISTER_COMPONENT(Cresset)

} // namespace KorrinGames
