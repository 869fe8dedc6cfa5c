#pragma once

#include "components/animation/AnimationStateMachine.h"

namespace KorrinGames {

// The state machine of a creature that sleeps, wakes up, looks around and
// idles: the states "idle", "look", "sleep" and "wakeUp", each announcing
// its entry with "enter<State>" on the node (no exit events). It has no
// transitions of its own: level logic moves it by writing "currentState".
// Every level starts with it asleep, whatever the data asked for.
class Elder : public KRN::AnimationStateMachine {
    KRN_COMPONENT(Elder, KRN::AnimationStateMachine, KRN::UpdateStage::TickLogic)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override;
};

} // namespace KorrinGames
