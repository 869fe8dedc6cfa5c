#pragma once

#include "components/animation/AnimationStateMachine.h"

namespace KorrinGames {

// The phases of the procedural walker: "idle" (standing), "walk" (a step),
// "fall" and "land", switched by the queries of the Biped on the same node;
// the Biped answers their enter events. A level starts in "fall". Without a
// Biped the machine says so once (a warning notice) and builds no states.
class BipedStateMachine : public KRN::AnimationStateMachine {
    KRN_COMPONENT(BipedStateMachine, KRN::AnimationStateMachine, KRN::UpdateStage::TickLogic)
public:
    // Created: the states and transitions. SceneLoaded: enters "fall".
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override { KRN::AnimationStateMachine::update(stage); }
};

} // namespace KorrinGames
