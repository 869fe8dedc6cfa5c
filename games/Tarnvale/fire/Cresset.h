#pragma once

#include "Tarnvale/fire/Torch.h"

namespace KorrinGames {

// A fire basket: a torch that starts unlit and hands its flame on. When it
// lights something staying in its fire it puts its own Burnable out, so the
// fire moves on with the object; lit some other way (no Burnable of its
// own, or one that does not burn) it burns on.
class Cresset : public Torch {
    KRN_COMPONENT(Cresset, Torch, KRN::UpdateStage::FrameDraw)
public:
    struct Def : Torch::Def {};

    // DefApplied: unlit (also whenever a Def is applied again). Created:
    // the unlit look at once.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void objectInFire(void* node) override;
    void update(KRN::UpdateStage::Enum stage) override { Torch::update(stage); }
};

} // namespace KorrinGames
