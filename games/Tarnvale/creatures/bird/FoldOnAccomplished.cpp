#include "Tarnvale/creatures/bird/FoldOnAccomplished.h"

#include "Tarnvale/GameEvents.h"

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

void FoldOnAccomplished::onEnterAccomplished(void*)
{
    the<KRN::EventManager>()->emitNodeEvent(owner(), "enterNosedive", this);
}

void FoldOnAccomplished::onExitAccomplished(void*)
{
    the<KRN::EventManager>()->emitNodeEvent(owner(), "exitNosedive", this);
}

} // namespace KorrinGames
