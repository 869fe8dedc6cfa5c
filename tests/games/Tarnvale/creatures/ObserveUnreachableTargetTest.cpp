// The unreachable-target watch: "tryAgain" once the intruder has moved
// farther than "newSearchDistance" from where it was when the state began,
// or is gone.
#include "games/Tarnvale/creatures/CreaturesFixture.h"

#include "Tarnvale/behaviours/ObserveUnreachableTargetBehaviour.h"
#include "Tarnvale/creatures/GameBrain.h"
#include "components/ai/WorldView.h"
#include "core/stateMachine/Transition.h"

using namespace KRN;
using namespace KRN::Test;

namespace KorrinGames::Test {

namespace {

// One lynx with the watch on state "lost" and one intruder at 3 4, which the lynx does not see
// until a test calls sees(). The state is changed through the brain's property, and tickLogic()
// runs the check that compares positions.
class ObserveUnreachableTargetTest : public CreaturesTest {
protected:
    void SetUp() override
    {
        CreaturesTest::SetUp();
        m_node = level(R"(<node name="lynx"><GameBrain/><WorldView/>
            <ObserveUnreachableTargetBehaviour state="lost" newSearchDistance="0.5"/></node>)");
        m_intruder = level(R"(<node name="player" position="3 4"/>)");
        notices.clear();
    }
    ObserveUnreachableTargetBehaviour* watch() const { return get<ObserveUnreachableTargetBehaviour>(m_node); }
    void sees(Node* node) { get<WorldView>(m_node)->setIntruder(node, nullptr); }
    void state(const char* name) { write(get<GameBrain>(m_node), "currentState", Symbolize(name)); }
    static void tickLogic() { ComponentManager::updateComponents(UpdateStage::TickLogic); }
    bool tryAgain() const { return read<bool>(watch(), "tryAgain"); }

    Node* m_node = nullptr;
    Node* m_intruder = nullptr;
};

} // namespace

TEST_F(ObserveUnreachableTargetTest, NoIntruderOnEnteringRaisesTheFlagAtOnce)
{
    // With nobody to watch, the entry itself raises the flag; no tickLogic() is needed, and the
    // watch does not become active.
    state("lost");
    EXPECT_TRUE(tryAgain());
    EXPECT_FALSE(watch()->active());
}

TEST_F(ObserveUnreachableTargetTest, OnlyAMoveFartherThanTheDistanceCounts)
{
    struct Case {
        V2f to;
        bool raised;
    };
    // Measured from 3 4 with a limit of 0.5: 3.5 4 and 3 3.5 are exactly 0.5 away and do not
    // count, 3.50001 4 is just beyond, and 3 4.6 is 0.6 away.
    for (const Case c : {Case{{3.5f, 4.0f}, false}, Case{{3.0f, 3.5f}, false}, Case{{3.50001f, 4.0f}, true},
                         Case{{3.0f, 4.6f}, true}}) {
        // Put back before entering, because the entry takes the position that later moves are
        // measured from.
        m_intruder->setPosition(V2f(3.0f, 4.0f));
        sees(m_intruder);
        state("lost");
        ASSERT_TRUE(watch()->active());
        EXPECT_FALSE(tryAgain());
        m_intruder->setPosition(c.to);
        tickLogic();
        EXPECT_EQ(tryAgain(), c.raised) << c.to.x << " " << c.to.y;
        // Without leaving, the next round's "lost" would be no new entry and a raised flag would
        // remain.
        state("routine");
    }
}

TEST_F(ObserveUnreachableTargetTest, AwayAndBackBetweenUpdatesIsUnnoticedTheFlagStaysAfterTheState)
{
    sees(m_intruder);
    state("lost");
    m_intruder->setPosition(V2f(30.0f, 4.0f));
    m_intruder->setPosition(V2f(3.0f, 4.0f));
    // Only the position at the update is compared, so the trip to 30 4 and back leaves no trace.
    tickLogic();
    EXPECT_FALSE(tryAgain());
    m_intruder->setPosition(V2f(30.0f, 4.0f));
    tickLogic();
    m_intruder->setPosition(V2f(3.0f, 4.0f));
    tickLogic();
    EXPECT_TRUE(tryAgain()) << "never cleared during the state";
    state("routine");
    EXPECT_FALSE(watch()->active());
    EXPECT_TRUE(tryAgain()) << "kept after the exit";
    // The intruder is back at 3 4, which becomes the new starting point.
    state("lost");
    EXPECT_FALSE(tryAgain()) << "a new entry starts afresh";
}

TEST_F(ObserveUnreachableTargetTest, AnIntruderLostDuringTheStateRaisesTheFlag)
{
    sees(m_intruder);
    state("lost");
    tickLogic();
    EXPECT_FALSE(tryAgain());
    NodeManager::destroy(m_intruder, false);
    // The loss is noticed at the update, like a move.
    tickLogic();
    EXPECT_TRUE(tryAgain());
}

TEST_F(ObserveUnreachableTargetTest, ATransitionOnTheFlagLeavesLostAtTheNextUpdate)
{
    auto* brain = get<GameBrain>(m_node);
    auto* out = new PropertyTransition(brain->state("routine"));
    ASSERT_TRUE(out->addProperty("ObserveUnreachableTargetBehaviour", "tryAgain", true, m_node));
    brain->state("lost")->addTransition(out);
    // No intruder was set, so this entry raises the flag at once and the transition can fire at
    // the brain's next update, without a tick of the watch.
    state("lost");
    brain->update(UpdateStage::FrameAnimate);
    EXPECT_EQ(current(brain), "routine");
}

} // namespace KorrinGames::Test
