#pragma once

#include "Tarnvale/creatures/GameBrain.h"

namespace KorrinGames {

// The lynx's decisions: grabbing, panic at critical health while its
// "preyTrigger" is empty, and, with a CreaturesObserver (of exactly that
// class), "cautious" before an armed intruder it is not above; more than
// "attackArmedIntruderHeight" above it (the value as wire() found it), or
// once the intruder is unarmed, it is back in "alarm".
//
// Without the "preyTrigger" its two panic rows are left out, with one
// warning, and the rest works.
class LynxBrain : public GameBrain {
    KRN_COMPONENT(LynxBrain, GameBrain, KRN::UpdateStage::FrameAnimate)
public:
    struct Def : GameBrain::Def {
        float attackArmedIntruderHeight = 15.0f;
    };

    static void declareProperties(KRN::ComponentProperties<LynxBrain>& p);
    // DefApplied: the tags.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void wire() override;
    void update(KRN::UpdateStage::Enum stage) override { GameBrain::update(stage); }

    float attackArmedIntruderHeight = 15.0f;

private:
    KRN::State* m_cautious = nullptr;
    bool m_reportedMissing = false;
};

} // namespace KorrinGames
