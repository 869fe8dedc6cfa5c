/*
 * Builds the walker's state graph from yes/no queries on the Biped of the same node. Standing
 * leads to walking once a step is under way and back when it ends; losing the ground pin, or
 * balance during a step, leads to falling. A fall reaches "idle" only by way of "land", which goes
 * back to "fall" if the feet are no longer below. The states are built at Created and the starting
 * state is chosen at SceneLoaded.
 */
#include "Tarnvale/creatures/mammal/BipedStateMachine.h"

#include "Tarnvale/creatures/mammal/Biped.h"
#include "Tarnvale/creatures/mammal/MammalBrainWiring.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BipedStateMachine)

namespace {

template <bool (Biped::*Query)() const>
KRN::Transition* bipedWhen(KRN::StateMachine* m, const char* target, const Biped* biped, bool expected)
{
    // The target is looked up right here, so the state must already be registered when this helper
    // runs.
    auto* t = new KRN::PropertyTransition(m->getState(target));
    // By handle: a Biped removed from the node (an editor edit) is never called again.
    t->addCondition(mammalBrainCall(biped, [](const Biped& b) { return (b.*Query)(); }, expected));
    return t;
}
} // namespace

void BipedStateMachine::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    KRN::StateMachine* m = machine();
    if (stage == KRN::InitStage::Created && node && m && !useDynamicStates()) {
        const Biped* biped = node->getComponent<Biped>();
        if (!biped) {
            KRN::Notices::notify(KRN::WarnLevel::Warning, "missing Biped; no states", this);
            return;
        }
        for (const char* name : {"idle", "walk", "fall", "land"})
            m->registerState(new KRN::AnimationState(name, true, node));
        KRN::Transition* notStepping = bipedWhen<&Biped::isStepping>(m, "idle", biped, false);
        KRN::Transition* overFeet = bipedWhen<&Biped::isLandingOnFeet>(m, "land", biped, true);
        KRN::Transition* pinned = bipedWhen<&Biped::oneFootOnGround>(m, "idle", biped, true);
        KRN::Transition* stepping = bipedWhen<&Biped::isStepping>(m, "walk", biped, true);
        KRN::Transition* lostBalance = bipedWhen<&Biped::hasLostBalance>(m, "fall", biped, true);
        KRN::Transition* unpinned = bipedWhen<&Biped::oneFootOnGround>(m, "fall", biped, false);
        KRN::Transition* notOverFeet = bipedWhen<&Biped::isLandingOnFeet>(m, "fall", biped, false);
        // The same unpinned transition object is added to both "idle" and "walk", so either phase
        // can turn into a fall.
        m->getState("idle")->addTransition(stepping);
        m->getState("idle")->addTransition(unpinned);
        m->getState("walk")->addTransition(notStepping);
        m->getState("walk")->addTransition(lostBalance);
        m->getState("walk")->addTransition(unpinned);
        m->getState("fall")->addTransition(overFeet);
        m->getState("land")->addTransition(pinned);
        m->getState("land")->addTransition(notOverFeet);
    } else if (stage == KRN::InitStage::SceneLoaded && m && m->getState("fall")) {
        m->setDefaultState("fall");
    }
}

} // namespace KorrinGames
