#pragma once

#include "Tarnvale/creatures/GameBrain.h"

namespace KorrinGames {

// The stag: the generic creature graph and its tags, nothing more.
class StagBrain : public GameBrain {
    KRN_COMPONENT(StagBrain, GameBrain, KRN::UpdateStage::FrameAnimate)
public:
    // DefApplied: the tags.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override { GameBrain::deInit(); }
    void wire() override { GameBrain::wire(); }
    void update(KRN::UpdateStage::Enum stage) override { GameBrain::update(stage); }
};

} // namespace KorrinGames
