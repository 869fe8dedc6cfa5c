/*
 * Builds the fish's state graph in code once the node and its machine exist, and makes "inAir" the
 * starting state when the level starts. build() registers the states, creates the transitions and
 * then hangs them on their source states. Contact with water is read through hasUnderwaterTag(), a
 * stroke arrives as the node event "fin", and the end of a stroke and death are read from
 * component properties.
 */
#include "Tarnvale/creatures/FishStateMachine.h"

#include "Tarnvale/environment/Water.h"
#include "core/Node.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FishStateMachine)

bool FishStateMachine::hasUnderwaterTag() const { return owner() && owner()->hasAnyTags(Water::UnderwaterTag); }

void FishStateMachine::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Created && owner() && machine())
        build();
    else if (stage == KRN::InitStage::LevelStarted && machine() && machine()->getState("inAir")) {
        // A node brought up a second time does not enter it again.
        if (machine()->currentState() == machine()->getState("inAir"))
            setDefaultState(KRN::Symbolize("inAir"));
        else
            machine()->setDefaultState("inAir");
    }
}

void FishStateMachine::build()
{
    KRN::Node* node = owner();
    KRN::StateMachine& m = *machine();
    // The cast holds because the names looked up here belong to states that make() created as
    // AnimationState.
    auto state = [&m](const char* name) { return static_cast<KRN::AnimationState*>(m.getState(name)); };
    // Looks the parent up by name, so "alive" has to be registered before the states below it.
    auto make = [&](const char* name, const char* parent) {
        auto* s = new KRN::AnimationState(name, true, node);
        if (parent)
            s->setParent(state(parent));
        m.registerState(s);
    };
    make("alive", nullptr);
    make("inAir", "alive");
    make("swim", "alive");
    make("panic", "alive");
    make("finning", "alive");
    make("dead", nullptr);

    const FishStateMachine* self = this;
    auto* outOfWater = new KRN::PropertyTransition(state("inAir"));
    outOfWater->addCondition(
        KRN::Condition0::create<FishStateMachine, &FishStateMachine::hasUnderwaterTag>(self, false));
    auto* intoWater = new KRN::PropertyTransition(state("swim"));
    intoWater->addCondition(KRN::Condition0::create<FishStateMachine, &FishStateMachine::hasUnderwaterTag>(self, true));
    // Without the torso (or its animator) the condition never holds.
    auto* finEnded = new KRN::PropertyTransition(state("swim"));
    if (KRN::Node* torso = node->getChild(KRN::Symbolize("torso"), false))
        finEnded->addProperty("NodeAnimator", "animationFinished", true, torso);
    else
        finEnded->addCondition(new KRN::Condition0(nullptr, [](void*) { return false; }, true));
    auto* finStarted = new KRN::EventTransition(state("finning"), node, "fin");
    auto* died = new KRN::PropertyTransition(state("dead"));
    died->addProperty("Health", "alive", false, node);

    // "swim" and "finning" share this one transition object, so a condition added to it affects
    // both; "inAir" and "panic" share intoWater likewise.
    state("swim")->addTransition(outOfWater);
    state("finning")->addTransition(outOfWater);
    state("inAir")->addTransition(intoWater);
    state("panic")->addTransition(intoWater);
    state("finning")->addTransition(finEnded);
    state("swim")->addTransition(finStarted);
    // Set on the parent, so death counts in each state below "alive"; no transition leads out of
    // "dead".
    state("alive")->addTransition(died);
}

} // namespace KorrinGames
