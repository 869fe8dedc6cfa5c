/*
 * Builds a small movement graph at Created and starts it at SceneLoaded. The states are registered
 * first, then linked by transitions that each test one bool property of the pilot. "idle" is the
 * hub: both move states and "jump" lead back to it.
 */
#include "Tarnvale/creatures/mammal/SimpleMovementStateMachine.h"

#include "components/ai/PilotGround.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(SimpleMovementStateMachine)

void SimpleMovementStateMachine::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    KRN::StateMachine* m = machine();
    if (stage == KRN::InitStage::Created && node && m && !useDynamicStates()) {
        if (!node->getComponent<KRN::PilotGround>()) {
            KRN::Notices::notify(KRN::WarnLevel::Warning, "missing PilotGround; no states", this);
            return;
        }
        // All states must be registered before the first transition, since the code below finds
        // origins and targets by name and uses the result of getState unchecked.
        for (const char* name : {"idle", "moveLeft", "moveRight", "jump"})
            m->registerState(new KRN::AnimationState(name, true, node));
        auto when = [&](const char* target, const char* cls, const char* prop, bool value) {
            auto* t = new KRN::PropertyTransition(m->getState(target));
            t->addProperty(cls, prop, value, node);
            return t;
        };
        // A single object shared by "idle", "moveLeft" and "moveRight", so changing its condition
        // changes all three.
        KRN::Transition* jump = when("jump", "PilotBase", "isGrabbing", true);
        m->getState("idle")->addTransition(jump);
        m->getState("idle")->addTransition(when("moveLeft", "PilotGround", "isMovingLeft", true));
        m->getState("idle")->addTransition(when("moveRight", "PilotGround", "isMovingRight", true));
        // Tests only its own direction. Turning from left to right first drops isMovingLeft, which
        // leads to "idle", and from there isMovingRight leads to "moveRight".
        m->getState("moveLeft")->addTransition(when("idle", "PilotGround", "isMovingLeft", false));
        m->getState("moveLeft")->addTransition(jump);
        m->getState("moveRight")->addTransition(when("idle", "PilotGround", "isMovingRight", false));
        m->getState("moveRight")->addTransition(jump);
        m->getState("jump")->addTransition(when("idle", "PilotBase", "isGrabbing", false));
    } else if (stage == KRN::InitStage::SceneLoaded && m && m->getState("idle")) {
        m->setDefaultState("idle");
    }
}

} // namespace KorrinGames
