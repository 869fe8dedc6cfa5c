// Animation state machines: dynamic states from data, the level start, the
// "stateChanged" event and what is saved.
#include "components/animation/AnimationFixture.h"
#include "components/animation/AnimationStateMachine.h"

#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

#include <memory>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The shared walker has the states idle and walk, with walk as its default. Idle sorts first by
// name, so a test can tell the chosen default from a mere first pick.
class AnimationStateMachineTest : public AnimationFixture {
protected:
    // Keeps the order of the names, so a comparison checks order as well as content, and a failure
    // prints readable text.
    static std::vector<std::string> texts(const std::vector<Symbol>& names)
    {
        std::vector<std::string> out;
        for (Symbol s : names)
            out.push_back(s.c_str());
        return out;
    }
    static const char* const Walker;
};

const char* const AnimationStateMachineTest::Walker =
    R"(<node name="walker"><AnimationStateMachine useDynamicStates="true" allStates="idle, walk" defaultState="walk" /></node>)";

TEST_F(AnimationStateMachineTest, DynamicStatesEnterTheirDefaultAtLevelStartAndSendTheirOwnEvent)
{
    Node* node = load(Walker);
    auto* machine = node->getComponent<AnimationStateMachine>();
    Calls changed, walk, idle;
    changed.listen(node, "stateChanged");
    walk.listen(node, "walk");
    idle.listen(node, "idle");
    EXPECT_TRUE(machine->currentStateName().empty()); // nothing before the level starts
    // A request made this early makes no state current. It would still stand at the level start,
    // so it is withdrawn below before the default is tested.
    machine->changeState(Symbolize("idle"));
    EXPECT_TRUE(machine->currentStateName().empty());

    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
    machine->changeState(EmptySymbol); // the request is taken back
    startLevel(node);
    EXPECT_STREQ(machine->currentStateName().c_str(), "walk");
    EXPECT_EQ(walk.count, 1);
    EXPECT_EQ(changed.count, 1);
    // The payload is the state being left. Nothing was current before the first entry, so it is
    // null here.
    EXPECT_EQ(changed.last, nullptr);
    EXPECT_TRUE(machine->isInState(Symbolize("walk")));

    // Kept before the change, because the next event must carry this state and not the new one.
    State* walking = machine->currentState();
    machine->changeState(Symbolize("idle"));
    EXPECT_EQ(idle.count, 1);
    EXPECT_EQ(changed.count, 2);
    EXPECT_EQ(changed.last, walking);
    machine->changeState(Symbolize("nosuchstate"));
    EXPECT_STREQ(machine->currentStateName().c_str(), "idle");
}

TEST_F(AnimationStateMachineTest, WithoutADefaultTheFirstStateByNameBecomesItButIsNotEntered)
{
    // The list names walk first, so a default of idle can only come from the order by name, not
    // from the order in the data.
    Node* node = load(R"(<node name="n"><AnimationStateMachine useDynamicStates="true" allStates="walk, idle" /></node>)");
    auto* machine = node->getComponent<AnimationStateMachine>();
    startLevel(node);
    EXPECT_STREQ(machine->defaultState().c_str(), "idle");
    EXPECT_TRUE(machine->currentStateName().empty());
}

TEST_F(AnimationStateMachineTest, TheSavedStateIsEnteredAgainAndTheEditorStateIsNeverListedOrSaved)
{
    Node* node = load(Walker);
    auto* machine = node->getComponent<AnimationStateMachine>();
    startLevel(node);
    machine->changeState(Symbolize("idle"));
    // The machine has this extra state, yet the lists compared below must hold only idle and walk.
    EXPECT_NE(machine->machine()->getState("AnimationEditor"), nullptr);
    EXPECT_EQ(texts(machine->allStates()), (std::vector<std::string>{"idle", "walk"}));

    // The caller owns the new Def and saved only points to it, so def must live as long as saved
    // is used.
    std::unique_ptr<Component::Def> def(machine->createDef());
    auto* saved = static_cast<AnimationStateMachine::Def*>(def.get());
    EXPECT_EQ(texts(saved->allStates), (std::vector<std::string>{"idle", "walk"}));
    EXPECT_STREQ(saved->currentState.c_str(), "idle");
    EXPECT_STREQ(saved->defaultState.c_str(), "walk");

    Node* copy = load(R"(<node name="copy" />)");
    auto* restored = static_cast<AnimationStateMachine*>(copy->addComponent(FixedSymbolize("AnimationStateMachine")));
    // The data goes in before the component is initialised, and the listeners connect before the
    // level starts, so they count both entries.
    restored->fromDef(saved, true);
    copy->initComponent(restored);
    Calls idle, walk;
    idle.listen(copy, "idle");
    walk.listen(copy, "walk");
    startLevel(copy);
    EXPECT_STREQ(restored->currentStateName().c_str(), "idle");
    EXPECT_EQ(idle.count, 1);
    EXPECT_EQ(walk.count, 1); // the default first, then the saved state
}

TEST_F(AnimationStateMachineTest, SetAllStatesOnlyAddsAndOnlyWithDynamicStates)
{
    Node* node = load(Walker);
    auto* machine = node->getComponent<AnimationStateMachine>();
    // Kept to show that naming an existing state again does not replace its State object.
    State* walk = machine->machine()->getState("walk");
    // Idle is absent from this list but stays, run is new and walk exists already, which gives
    // three states.
    machine->setAllStates({Symbolize("walk"), Symbolize("run")});
    EXPECT_EQ(texts(machine->allStates()), (std::vector<std::string>{"idle", "run", "walk"}));
    EXPECT_EQ(machine->machine()->getState("walk"), walk);
    machine->setDefaultState(Symbolize("fly")); // unknown: ignored
    EXPECT_STREQ(machine->defaultState().c_str(), "walk");

    Node* fixed = load(R"(<node name="f"><AnimationStateMachine allStates="idle, walk" /></node>)");
    EXPECT_TRUE(fixed->getComponent<AnimationStateMachine>()->allStates().empty());
}

TEST_F(AnimationStateMachineTest, AStateChangeAfterTheEventWentSendsNothingAndDoesNotCrash)
{
    Node* node = load(Walker);
    auto* machine = node->getComponent<AnimationStateMachine>();
    startLevel(node);
    Calls changed;
    changed.listen(node, "stateChanged");
    the<EventManager>()->unregisterEvent(node, "stateChanged");
    machine->changeState(Symbolize("idle")); // a fresh event, nobody on it
    EXPECT_EQ(changed.count, 0);
    // Connects to the event that took the place of the unregistered one. The count of 1 comes from
    // the change to walk alone.
    changed.listen(node, "stateChanged");
    machine->changeState(Symbolize("walk"));
    EXPECT_EQ(changed.count, 1);
}

} // namespace
