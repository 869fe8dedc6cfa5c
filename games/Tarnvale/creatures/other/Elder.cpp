/*
 * Fills the inherited state machine with four animation states at Created and puts it to sleep at
 * each LevelStarted. The base init runs first in every stage, since the machine is tested right
 * after it.
 */
#include "Tarnvale/creatures/other/Elder.h"

#include "core/Node.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/StateMachine.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Elder)

void Elder::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::AnimationStateMachine::init(data, stage);
    if (stage == KRN::InitStage::Created && machine()) {
        const std::pair<const char*, const char*> states[] = {
            {"idle", "enterIdle"}, {"look", "enterLook"}, {"sleep", "enterSleep"}, {"wakeUp", "enterWakeUp"}};
        for (const auto& [name, enter] : states) {
            auto* state = new KRN::AnimationState(name, false, owner());
            state->setEnterEvent(owner(), enter);
            machine()->registerState(state);
        }
    } else if (stage == KRN::InitStage::LevelStarted) {
        // Coming after the base init, this overrides whatever state that chose for the same stage.
        const KRN::Symbol sleep = KRN::Symbolize("sleep");
        setDefaultState(sleep);
        changeState(sleep);
    }
}

void Elder::update(KRN::UpdateStage::Enum stage) { KRN::AnimationStateMachine::update(stage); }

} // namespace KorrinGames
