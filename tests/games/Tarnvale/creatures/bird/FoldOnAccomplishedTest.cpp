// Folding on accomplishment: the brain's accomplished state turns into the
// nosedive events of the bird's state machine.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/BirdFoldMovement.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/FoldOnAccomplished.h"

namespace KorrinGames::Test {

// Checks that the brain's accomplished state drives the nosedive events, first with brain events
// sent by hand to a bare bird, then with a real brain on a bird that can fly and fold. The brain's
// change fires the nosedive event at once, the movements and the pilot react inside it, and the
// state machine follows only when it is updated. The second test calls those updates itself, which
// keeps the two effects apart.
TEST_F(AiBirdTest, EachChangeOfAccomplishedSendsOneNosediveEventInsideIt)
{
    KRN::Node* node = bird({0.0f, 10.0f}, "<FoldOnAccomplished/>");
    const FoldOnAccomplished* fold = node->getComponent<FoldOnAccomplished>();
    EnvironmentEars ears;
    ears.listen(node, {"enterAccomplished", "exitAccomplished", "enterNosedive", "exitNosedive"});
    // The ears, connected later, hear each brain event first; the answer comes before send returns.
    send(node, "enterAccomplished", nullptr);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"enterAccomplished", "enterNosedive"}));
    send(node, "exitAccomplished", nullptr);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"enterAccomplished", "enterNosedive", "exitAccomplished",
                                                    "exitNosedive"}));
    // Entries 1 and 3 are the two nosedive events. Both carry the component itself as payload,
    // though the brain events that caused them were sent with null.
    EXPECT_EQ(ears.payloads[1], fold);
    EXPECT_EQ(ears.payloads[3], fold);
}

TEST_F(AiBirdTest, AnAccomplishedBrainDivesTheBirdWhateverItsStateMachineSays)
{
    KRN::Node* node =
        bird({0.0f, 10.0f}, flyingRig() + "<BirdFoldMovement/><CreatureBrain/><FoldOnAccomplished/>");
    auto* brain = node->getComponent<CreatureBrain>();
    const auto* folding = node->getComponent<BirdFoldMovement>();
    const auto* flying = node->getComponent<BirdFlyingMovement>();
    EnvironmentEars ears;
    ears.listen(node, {"enterNosedive", "exitNosedive"});
    // Passing through alarm adds no nosedive event, which is why a single entry is expected.
    for (const char* state : {"alarm", "accomplished"})
        brain->setCurrentStateName(KRN::Symbolize(state));
    EXPECT_EQ(ears.names, std::vector<std::string>{"enterNosedive"}) << "inside the brain's change";
    EXPECT_TRUE(pilotOf(node)->isFolding());
    EXPECT_FALSE(flying->active()) << "the flight lets go: the bird drops";
    EXPECT_TRUE(folding->active()) << "the fold servo takes over";
    auto* machine = node->getComponent<BirdStateMachine>();
    // No machine update has run yet, so the fold above came from the event alone.
    EXPECT_EQ(std::string(machine->currentStateName().c_str()), "fly") << "untouched";
    auto state = [machine] { return std::string(machine->currentStateName().c_str()); };
    // A bird at rest flutters first; its next rows are the dive's.
    for (int i = 0; i < 3 && state() != "nosedive"; ++i)
        machine->update(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(state(), "nosedive") << "the machine follows";
    EXPECT_TRUE(folding->active());
    brain->setCurrentStateName(KRN::Symbolize("alarm"));
    // The second enterNosedive was added while the machine went into its own nosedive state;
    // exitNosedive comes from the brain leaving accomplished, before the machine is updated again.
    EXPECT_EQ(ears.names, (std::vector<std::string>{"enterNosedive", "enterNosedive", "exitNosedive"}));
    EXPECT_FALSE(folding->active());
    EXPECT_TRUE(flying->active());
    machine->update(KRN::UpdateStage::TickLogic);
    EXPECT_NE(state(), "nosedive") << "and leaves the dive with the brain";
    EXPECT_FALSE(folding->active());
    EXPECT_TRUE(flying->active());
}

} // namespace KorrinGames::Test
