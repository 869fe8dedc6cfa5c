// The fish's state machine: its states and their events, in and out of the
// water, the fin stroke cycle through the torso's animator, "panic", and
// death from any state for good.
#include "games/Tarnvale/creatures/FishFixture.h"

#include "core/stateMachine/StateMachine.h"

namespace KorrinGames::Test {

namespace {

// Each test sets up water, events or health first and then calls evaluate, because the tests read
// the state only after the machine has been updated. The number of evaluate calls therefore
// matters: an extra one shows whether a state is stable or whether an event is still pending.
class FishStatesTest : public SmallFishTest {
protected:
    static void evaluate(KRN::Node* node) { machineOf(node)->update(KRN::UpdateStage::TickLogic); }
    // Plays no animation: a remote-controlled animator has not finished.
    static void holdTorso(KRN::Node* node, bool hold)
    {
        // Finning ends when the torso's animator has finished, so holding the torso keeps a fish
        // in finning for as long as a test needs, and letting go ends it at the next evaluation.
        if (hold)
            torsoOf(node)->startRemoteControl();
        else
            torsoOf(node)->stopRemoteControl();
    }
};

TEST_F(FishStatesTest, BuildsSixStatesAndStartsInAir)
{
    KRN::Node* node = fish(0.0f, 0.0f);
    const std::vector<KRN::Symbol> names = machineOf(node)->allStates();
    std::vector<std::string> texts;
    for (KRN::Symbol s : names)
        texts.emplace_back(s.c_str());
    // The list holds "alive" beside the states the fish can be seen in. It is a parent state: the
    // current state reads "inAir" while isInState("alive") is true as well.
    EXPECT_EQ(texts, (std::vector<std::string>{"alive", "dead", "finning", "inAir", "panic", "swim"}));
    EXPECT_EQ(stateOf(node), "inAir");
    EXPECT_STREQ(machineOf(node)->defaultState().c_str(), "inAir");
    EXPECT_TRUE(machineOf(node)->isInState(KRN::Symbolize("alive")));
}

TEST_F(FishStatesTest, AFishPlacedInWaterSwimsAtTheFirstUpdateAfterOneFlop)
{
    KRN::Node* node = fish(0.0f, 0.0f);
    EXPECT_LT(bodyOf(node)->angularVelocity(), 0.0f) << "the flop of entering inAir";
    // Listening starts only after the fish exists, so the events of its first entry into inAir are
    // not in the record and just the change to swim is compared.
    EnvironmentEars ears;
    ears.listen(node, {"exitInAir", "enterSwim"});
    wet(node, true);
    evaluate(node);
    EXPECT_EQ(stateOf(node), "swim");
    EXPECT_EQ(ears.names, (std::vector<std::string>{"exitInAir", "enterSwim"}));
    ASSERT_EQ(ears.payloads.size(), 2u);
    EXPECT_EQ(ears.payloads[1], machineOf(node)->machine()->getState("inAir")) << "enterSwim names the state left";
}

TEST_F(FishStatesTest, FinStrokesCycleThroughFinningUntilTheTorsoAnimationEnds)
{
    KRN::Node* node = swimmingFish(0.0f, 0.0f);
    holdTorso(node, true);
    send(node, "fin", nullptr);
    evaluate(node);
    EXPECT_EQ(stateOf(node), "finning");
    send(node, "fin", nullptr);
    evaluate(node);
    EXPECT_EQ(stateOf(node), "finning") << "a fin in finning changes nothing";
    holdTorso(node, false);
    evaluate(node);
    EXPECT_EQ(stateOf(node), "swim");
    // The evaluation before this one only left finning. A fin still pending would take the fish
    // from swim back to finning here, so this second evaluation is what proves it was dropped.
    evaluate(node);
    EXPECT_EQ(stateOf(node), "swim") << "the fin sent in finning is not kept";

    send(node, "fin", nullptr);
    // Both reasons to leave swim now wait for the same evaluation, a fin and dry surroundings, so
    // the result shows which one is tried first.
    wet(node, false);
    evaluate(node);
    EXPECT_EQ(stateOf(node), "inAir") << "leaving the water goes first";
}

TEST_F(FishStatesTest, AFinOutOfWaterChangesNothing)
{
    KRN::Node* node = fish(0.0f, 0.0f);
    send(node, "fin", nullptr);
    evaluate(node);
    EXPECT_EQ(stateOf(node), "inAir");
    wet(node, true);
    evaluate(node);
    // The first evaluation takes the fish from inAir to swim, and the second would move it on to
    // finning if the old fin were still pending.
    evaluate(node);
    EXPECT_EQ(stateOf(node), "swim") << "the earlier fin was not kept";
}

TEST_F(FishStatesTest, PanicReturnsToSwimOnlyInWater)
{
    KRN::Node* node = fish(0.0f, 0.0f);
    // The state is set directly, and the evaluation that follows out of water must leave it alone.
    // Only the water added afterwards opens the way to swim.
    machineOf(node)->changeState(KRN::Symbolize("panic"));
    evaluate(node);
    EXPECT_EQ(stateOf(node), "panic");
    wet(node, true);
    evaluate(node);
    EXPECT_EQ(stateOf(node), "swim");
}

TEST_F(FishStatesTest, AFishThatIsNotAliveDiesFromAnyStateForGood)
{
    for (const char* from : {"inAir", "swim", "finning", "panic"}) {
        SCOPED_TRACE(from);
        KRN::Node* node = fish(0.0f, 0.0f);
        // In water, or out of it, as the state needs to stay put.
        const bool inWater = std::string(from) == "swim" || std::string(from) == "finning";
        wet(node, inWater);
        // Without the hold, finning could end by itself, and the test would no longer show death
        // from that state.
        holdTorso(node, true);
        machineOf(node)->changeState(KRN::Symbolize(from));
        node->getComponent<Health>()->kill();
        evaluate(node);
        EXPECT_EQ(stateOf(node), "dead");
        // Health comes back and the surroundings change both ways, which covers the conditions
        // that move a living fish. The state must still be dead after each evaluation.
        node->getComponent<Health>()->heal(3.0f);
        wet(node, false);
        evaluate(node);
        wet(node, true);
        evaluate(node);
        EXPECT_EQ(stateOf(node), "dead");
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(FishStatesTest, WithoutTheTorsoFinningNeverEndsButNothingBreaks)
{
    // This node has a body, a shape and the machine but no torso, so no animator can ever report
    // its end. The last evaluation in the test is the one that would leave finning if a missing
    // torso counted as finished.
    KRN::Node* node = load(R"(<node name="torsoless"><Box2dBody/><Path points="-0.5 -0.2, 0.5 -0.2, 0.5 0.2, -0.5 0.2"/>
        <Box2dFixture density="1"/><FishStateMachine/></node>)");
    wet(node, true);
    evaluate(node);
    send(node, "fin", nullptr);
    evaluate(node);
    evaluate(node);
    EXPECT_EQ(stateOf(node), "finning");
    EXPECT_TRUE(notifications().empty());
}

} // namespace
} // namespace KorrinGames::Test
