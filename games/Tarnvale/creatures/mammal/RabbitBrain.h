#pragma once

#include "Tarnvale/creatures/GameBrain.h"

namespace KorrinGames {

// The rabbit's decisions: it starts the level "resting", goes "grabbed"
// when taken in "panic" or "lost" and back to "routine" only once released
// and near the ground, rests whenever its navigation is done, and answers
// "mated" and "reunited" on its node. With a Trigger (of exactly that
// class) named "fleeTrigger" it panics while something is inside.
class RabbitBrain : public GameBrain {
    KRN_COMPONENT(RabbitBrain, GameBrain, KRN::UpdateStage::FrameAnimate)
public:
    // DefApplied: the state "grabbed" and the tags. LevelStarted: "resting"
    // becomes the default and is entered.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void wire() override;
    void update(KRN::UpdateStage::Enum stage) override { GameBrain::update(stage); }

private:
    KRN::State* m_grabbed = nullptr;
    bool m_reportedMissing = false;
};

} // namespace KorrinGames
