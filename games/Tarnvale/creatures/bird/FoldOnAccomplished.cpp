#include "Tarnvale/creatures/bird/FoldOnAccomplished.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/bird/Pilot.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FoldOnAccomplished)

void FoldOnAccomplished::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != KRN::InitStage::SceneLoaded)
        return;
    listenOnOwnNode<FoldOnAccomplished, &FoldOnAccomplished::onEnterAccomplished>(this, "enterAccomplished");
    listenOnOwnNode<FoldOnAccomplished, &FoldOnAccomplished::onExitAccomplished>(this, "exitAccomplished");
}

// The pilot folds meanwhile, as the player's does: the fold movement lets
// itself be switched on only then, and the state machine follows into its
// nosedive, whose law the fold movement applies.
void FoldOnAccomplished::onEnterAccomplished(void*)
{
    if (Pilot* pilot = owner() ? owner()->getComponent<Pilot>() : nullptr)
        pilot->setIsFolding(true);
    the<KRN::EventManager>()->emitNodeEvent(owner(), "enterNosedive", this);
}

void FoldOnAccomplished::onExitAccomplished(void*)
{
    if (Pilot* pilot = owner() ? owner()->getComponent<Pilot>() : nullptr)
        pilot->setIsFolding(false);
    the<KRN::EventManager>()->emitNodeEvent(owner(), "exitNosedive", this);
}

} // namespace KorrinGames
