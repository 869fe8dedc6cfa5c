#pragma once

#include "components/animation/AnimationStateMachine.h"

namespace KorrinGames {

// Four states for a character that walks left and right and does one other
// thing: "idle", "moveLeft", "moveRight" and "jump", switched by the
// PilotGround on the same node ("jump" while the pilot's isGrabbing is set).
// A change of direction passes through "idle". Without a PilotGround the
// machine says so once (a warning notice) and builds no states.
class SimpleMovementStateMachine : public KRN::AnimationStateMachine {
    KRN_COMPONENT(SimpleMovementStateMachine, KRN::AnimationStateMachine, KRN::UpdateStage::TickLogic)
public:
    // Created: the states and transitions. SceneLoaded: enters "idle".
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override { KRN::AnimationStateMachine::update(stage); }
};

} // namespace KorrinGames
