#pragma once

#include "Tarnvale/creatures/GameBrain.h"

namespace KorrinGames {

// The squirrel's decisions: grabbing, and "defend" against the player while
// its "shardObserverTrigger" is empty. Evaluated every physics tick, so it
// can change state more than once in a frame.
//
// Its defend rows call the node's Observer (of exactly that class) and the
// trigger; without either they are left out, with one warning, and the
// rest works.
class SquirrelBrain : public GameBrain {
    KRN_COMPONENT(SquirrelBrain, GameBrain, KRN::UpdateStage::TickControl)
public:
    // Created: the tags, after the wiring.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void wire() override;
    void update(KRN::UpdateStage::Enum stage) override { GameBrain::update(stage); }

private:
    KRN::State* m_defend = nullptr;
    bool m_reportedMissing = false;
};

} // namespace KorrinGames
