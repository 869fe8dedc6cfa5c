#pragma once

#include "components/animation/AnimationStateMachine.h"

namespace KorrinGames {

// The animation state machine of a fish: "alive" with "inAir" (the
// default), "swim", "panic" and "finning" below it, and "dead". Each state
// sends "enter<State>" and "exit<State>" on the fish's node, which the fish's
// movement and steering follow.
//
// The tag "underwater" moves the fish between "inAir" (or "panic") and
// "swim"; the event "fin" moves "swim" to "finning", which returns to
// "swim" when the NodeAnimator of the child "torso" finishes its animation;
// a Health that is not alive ends "alive" for good. A missing torso or
// Health leaves the conditions on it never holding.
class FishStateMachine : public KRN::AnimationStateMachine {
    KRN_COMPONENT(FishStateMachine, KRN::AnimationStateMachine, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::AnimationStateMachine::Def {};

    // Created: the states and transitions. LevelStarted: "inAir" becomes the
    // default and current state, whatever was saved.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override { KRN::AnimationStateMachine::update(stage); }

private:
    bool hasUnderwaterTag() const;
    void build();
};

} // namespace KorrinGames
