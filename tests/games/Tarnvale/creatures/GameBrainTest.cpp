// The game brain: its two extra states, the navigation failure count that
// leads into "lost", the way out of it, and the follow wiring done when the
// players are loaded.
#include "games/Tarnvale/creatures/CreaturesFixture.h"

#include "Tarnvale/creatures/GameBrain.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "core/stateMachine/Transition.h"

using namespace KRN;
using namespace KRN::Test;

namespace KorrinGames::Test {

namespace {

// A species brain: one more way from routine to alert, on a switch.
class GameBrainTestSpecies : public GameBrain {
    // The species brain is registered as a component of its own, so the level text can create it
    // by class name in place of GameBrain. It is evaluated in the same stage, FrameAnimate.
    KRN_COMPONENT(GameBrainTestSpecies, GameBrain, UpdateStage::FrameAnimate)
public:
    void wire() override
    {
        // The base wiring runs first, so the species' transition is added to a routine state that
        // already has the engine's own ones. A later step done by GameBrain when the players are
        // loaded has to find this added one as well.
        GameBrain::wire();
        auto* t = new PropertyTransition(m_alert);
        t->addProperty("BrainTestSwitch", "on", true, owner());
        m_routine->addTransition(t);
    }
};
KRN_REGISTER_COMPONENT(GameBrainTestSpecies)

class GameBrainTest : public CreaturesTest {
protected:
    // A creature with a world view, a health, a navigation with a pathfinder
    // (which without a grid finds nothing) and a game brain of those attributes.
    Node* creature(const std::string& brainAttributes, const std::string& extra = "",
                   const char* brainClass = "GameBrain")
    {
        // The attributes go straight into the brain's tag, which lets each test choose the wiring
        // flags and the threshold. The extra components follow after the brain.
        m_node = level(std::string(R"(<node name="creature"><WorldView/><Health healthMax="3"/>)") + "<" + brainClass +
                       " " + brainAttributes + "/>" + extra + "</node>");
        return m_node;
    }
    // Left out by the tests that need a creature without navigation, where the wiring of lost has
    // nothing to listen to.
    static const char* navigation() { return R"(<PilotGround/><Navigate/><Pathfinder/>)"; }
    GameBrain* brain() const { return get<GameBrain>(m_node); }
    Navigate* nav() const { return get<Navigate>(m_node); }
    // A new target far off: straight (found) or through the grid-less pathfinder (not found).
    void aim(bool reachable)
    {
        // An unreachable aim is itself a failure: the navigation sends "routed" with no way found,
        // and the brain counts it when the lost wiring is on. Tests that call aim(false) therefore
        // start from a count of one, not zero.
        write(nav(), "overrideUsePathFinder", !reachable);
        m_aim += 100.0f;
        nav()->setTarget(V2f(m_aim, 0.0f));
        ASSERT_EQ(nav()->targetReachable(), reachable);
    }
    // The navigation gives up on an unreachable target once.
    void fail() { send(m_node, "stopMoving", nav()); }
    void suspicious(bool on)
    {
        auto* view = get<WorldView>(m_node);
        // The intruder is made once and then reused, so switching suspicion off and on again
        // refers to the same node.
        if (!m_intruder)
            m_intruder = load(R"(<node name="intruder"/>)");
        view->setIntruder(on ? m_intruder : nullptr, nullptr);
        view->setSuspicious(on);
    }
    // One frame's evaluation, as the engine's frame runs it.
    static void frameAnimate() { ComponentManager::updateComponents(UpdateStage::FrameAnimate); }

    Node* m_node = nullptr;
    Node* m_intruder = nullptr;
    float m_aim = 0.0f;
};

} // namespace

TEST_F(GameBrainTest, LostAndFollowAreChildrenOfConsciousWithTheirEvents)
{
    creature("");
    for (const char* name : {"lost", "follow"}) {
        State* s = brain()->state(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->parent(), brain()->state("conscious"));
    }
    BrainHeard heard;
    heard.listen(m_node, {"enterLost", "exitLost", "enterFollow", "exitFollow", "exitRoutine"});
    // Writes the state through the property, with no transition needed, so the events are checked
    // apart from the wiring. "exitFollow" is listened for but must not appear, as follow is the
    // last state entered.
    write(brain(), "currentState", Symbolize("lost"));
    write(brain(), "currentState", Symbolize("follow"));
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exitRoutine", "enterLost", "exitLost", "enterFollow"}));
    EXPECT_EQ(propertiesWithSavedMark("GameBrain"),
              (std::vector<std::string>{"wireFollow", "wireLost", "exitLostOnDone", "stuckThreshold", "stuck-"}));
}

TEST_F(GameBrainTest, StuckOnlyAfterMoreFailuresThanTheThreshold)
{
    struct Case {
        u32 threshold;
        int unstuckFailures; // failures that still leave it unstuck
    };
    // The count must go above the threshold, not just reach it. With 0 the first failure is
    // enough, with 3 the fourth is needed, and with 10 the eleventh.
    for (const Case c : {Case{0, 0}, Case{10, 10}, Case{3, 3}}) {
        creature("wireLost=\"true\" stuckThreshold=\"" + std::to_string(c.threshold) + "\"", navigation());
        aim(false); // the navigation's own "routed": the first failure
        // Starts at 1 because aim(false) has already added one failure. For a threshold of 3 the
        // loop adds two more, which makes 3, and the brain is still not stuck.
        for (int i = 1; i < c.unstuckFailures; ++i)
            fail();
        EXPECT_EQ(brain()->failures(), u32(c.unstuckFailures == 0 ? 1 : c.unstuckFailures));
        if (c.unstuckFailures > 0) {
            EXPECT_FALSE(read<bool>(brain(), "stuck")) << c.threshold;
            frameAnimate();
            EXPECT_EQ(current(brain()), "routine");
            // One more failure takes the count over the threshold, for example from 3 to 4. The
            // case with threshold 0 skips this block, since its single failure is already too
            // many.
            fail();
        }
        EXPECT_TRUE(read<bool>(brain(), "stuck")) << c.threshold;
        frameAnimate();
        EXPECT_EQ(current(brain()), "lost") << c.threshold;
        EXPECT_EQ(brain()->failures(), 0u) << "entering lost starts the count again";
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(GameBrainTest, AReachableStopResetsTheCountAReachableRouteKeepsIt)
{
    creature(R"(wireLost="true" stuckThreshold="10")", navigation());
    aim(false);
    fail();
    EXPECT_EQ(brain()->failures(), 2u);
    // Finding a route does not prove that the creature gets anywhere, so "routed" with a reachable
    // target leaves the count at 2. Only a stop at a reachable target, sent last, sets it back to
    // 0.
    aim(true); // the navigation's "routed", with a way found
    EXPECT_EQ(brain()->failures(), 2u);
    send(m_node, "routed", nav());
    EXPECT_EQ(brain()->failures(), 2u);
    send(m_node, "stopMoving", nav());
    EXPECT_EQ(brain()->failures(), 0u);
}

TEST_F(GameBrainTest, WithoutWireLostTheCountNeverMovesAndNoLostRowsExist)
{
    // With a threshold of 0 a single counted failure would make the brain stuck, so the four
    // failures that follow would show at once if the count were running.
    creature(R"(stuckThreshold="0")", navigation());
    aim(false);
    for (int i = 0; i < 3; ++i)
        fail();
    EXPECT_EQ(brain()->failures(), 0u);
    EXPECT_FALSE(brain()->stuck());
    for (const char* name : {"conscious", "lost"})
        for (const Transition* t : brain()->state(name)->transitions())
            EXPECT_NE(t->target(), name == std::string("lost") ? brain()->state("routine") : brain()->state("lost"));
    EXPECT_TRUE(brain()->state("lost")->transitions().empty());
    EXPECT_TRUE(notices.notices().empty());
}

TEST_F(GameBrainTest, LostIsLeftOnDoneOrOnlyOnTargetReached)
{
    for (const bool onDone : {true, false}) {
        creature(std::string("wireLost=\"true\" stuckThreshold=\"0\" exitLostOnDone=\"") + (onDone ? "true" : "false") +
                     "\"",
                 navigation());
        // The one failure is above the threshold of 0, so the next evaluation enters lost. The
        // navigation has given up, which makes it done without having reached its target, and that
        // is the difference between the two settings.
        aim(false); // gives up: done, not reached
        frameAnimate();
        ASSERT_EQ(current(brain()), "lost");
        ASSERT_TRUE(nav()->done());
        ASSERT_FALSE(nav()->targetReached());
        // With exitLostOnDone the given-up navigation is enough to return to routine. Without it
        // the brain stays lost until a target is really reached. The count was cleared on entering
        // lost, so routine is not left again at once.
        frameAnimate();
        EXPECT_EQ(current(brain()), onDone ? "routine" : "lost") << onDone;
        if (!onDone) {
            aim(true);
            // Reaching the target is simulated by dropping the last sub-target, so the creature
            // need not be moved along the path.
            nav()->nextSubTarget(); // the path walked: no sub-target left
            ASSERT_TRUE(nav()->targetReached());
            frameAnimate();
            EXPECT_EQ(current(brain()), "routine");
        }
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(GameBrainTest, LeavingLostWithTooManyFailuresReturnsAtOnce)
{
    creature(R"(wireLost="true" stuckThreshold="1" exitLostOnDone="true")", navigation());
    aim(false);
    fail();
    frameAnimate();
    ASSERT_EQ(current(brain()), "lost");
    // Entering lost set the count to 0, so two new failures are needed to pass the threshold of 1
    // again. Leaving lost does not clear them.
    fail();
    fail(); // failures during lost count again
    // The navigation is done, so this evaluation leaves lost. An evaluation makes one change of
    // state, so the way back into lost is taken only in the next frame.
    frameAnimate();
    EXPECT_EQ(current(brain()), "routine");
    frameAnimate();
    EXPECT_EQ(current(brain()), "lost");
}

TEST_F(GameBrainTest, EvaluatedInFrameAnimateOnly)
{
    creature("");
    suspicious(true);
    // The condition for alert already holds here, so a brain that also evaluated in TickLogic
    // would change state on this line.
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(current(brain()), "routine");
    frameAnimate();
    EXPECT_EQ(current(brain()), "alert");
}

TEST_F(GameBrainTest, WireLostWithoutANavigateIsReportedOnceAndAddsNothing)
{
    creature(R"(wireLost="true" stuckThreshold="0")");
    ASSERT_EQ(notices.notices().size(), 2u) << "the engine brain's missing navigator, then the lost wiring";
    EXPECT_NE(notices.texts()[1].find("Navigate"), std::string::npos) << notices.texts()[1];
    // The events are sent although nothing should be listening. With a threshold of 0 one counted
    // failure would be enough to show up as lost, and a new attempt to wire would add a notice.
    send(m_node, "routed");
    send(m_node, "stopMoving");
    EXPECT_EQ(notices.notices().size(), 2u);
    EXPECT_TRUE(brain()->state("lost")->transitions().empty());
    frameAnimate();
    EXPECT_EQ(current(brain()), "routine");
}

TEST_F(GameBrainTest, FollowWhileThePlayerHoldsAShardUntilItDrops)
{
    makePlayer();
    notices.clear(); // the player's own
    creature(R"(wireFollow="true")");
    playersLoaded();
    // Unlike the separate FollowShardCarrier component, which adds a new set at each call, the
    // game brain wires following only once.
    playersLoaded();
    EXPECT_EQ(brain()->state("follow")->transitions().size(), 1u) << "wired once";
    holdShard(true);
    frameAnimate();
    EXPECT_EQ(current(brain()), "follow");
    // Suspicion would take a creature from routine to alert, but here it must wait until the shard
    // is dropped.
    suspicious(true);
    frameAnimate();
    EXPECT_EQ(current(brain()), "follow") << "without a shard-carrier follower only the drop ends it";
    holdShard(false);
    // The drop leads to routine first. Alert follows one frame later, since the suspicion is still
    // there and each evaluation makes one change.
    frameAnimate();
    EXPECT_EQ(current(brain()), "routine");
    frameAnimate();
    EXPECT_EQ(current(brain()), "alert");
    ASSERT_EQ(notices.notices().size(), 1u) << "only the missing navigator";
    EXPECT_NE(notices.texts()[0].find("Navigate"), std::string::npos) << notices.texts()[0];
}

TEST_F(GameBrainTest, UnconsciousStaysWhileThePlayerHoldsAShard)
{
    makePlayer();
    creature(R"(wireFollow="true" wireLost="true" stuckThreshold="0")", navigation());
    playersLoaded();
    // No health left takes the creature out of conscious and all its child states into
    // unconscious.
    write(get<Health>(m_node), "health", 0.0f);
    frameAnimate();
    ASSERT_EQ(current(brain()), "unconscious");
    holdShard(true);
    // The player holds a shard and the navigation has failed with a threshold of 0, so there is
    // reason for both follow and lost. Their transitions belong to conscious, so they do not apply
    // while the creature is unconscious.
    aim(false);
    frameAnimate();
    EXPECT_EQ(current(brain()), "unconscious");
}

TEST_F(GameBrainTest, ASpeciesRoutineToAlertRowGainsThePlayerHasNoShard)
{
    makePlayer();
    creature(R"(wireFollow="true")", "<BrainTestSwitch/>", "GameBrainTestSpecies");
    // The species' switch is on throughout, so the shard is the only thing that keeps the creature
    // from alert.
    get<BrainTestSwitch>(m_node)->on = true;
    holdShard(true);
    // The shard condition is appended to the existing transitions at this call, so it also reaches
    // the one that the species added in its own wire().
    playersLoaded();
    int toAlert = 0;
    for (const Transition* t : brain()->state("routine")->transitions())
        if (t->target() == brain()->state("alert")) {
            ++toAlert;
            // The cast relies on every transition from routine to alert being a
            // PropertyTransition, as the species' one is. A transition of another kind to alert
            // would make it invalid.
            const auto& conditions = static_cast<const PropertyTransition*>(t)->properties();
            ASSERT_FALSE(conditions.empty());
            EXPECT_FALSE(conditions.back().expected) << "\"hasShard\" false, appended";
        }
    EXPECT_EQ(toAlert, 2) << "the engine's and the species'";
    // The switch asks for alert and the shard for follow in the same evaluation. The added
    // condition rules alert out, so follow is taken.
    frameAnimate();
    EXPECT_EQ(current(brain()), "follow");
    holdShard(false);
    frameAnimate();
    EXPECT_EQ(current(brain()), "routine");
    frameAnimate();
    EXPECT_EQ(current(brain()), "alert") << "the species' own row, once the shard is gone";
}

TEST_F(GameBrainTest, AMissingPlayerOrGrabberIsReportedOnceAndNothingIsWired)
{
    for (const bool player : {false, true}) {
        if (player)
            makePlayer(V2f(0.0f, 0.0f), "<Health/>");
        creature(R"(wireFollow="true")");
        notices.clear();
        // Conscious has transitions of its own, so the number before the wiring is kept and must
        // be the same after both failed attempts.
        const size_t conscious = brain()->state("conscious")->transitions().size();
        playersLoaded();
        playersLoaded();
        ASSERT_EQ(notices.notices().size(), 1u) << player;
        EXPECT_NE(notices.texts()[0].find(player ? "Grabber" : "player"), std::string::npos) << notices.texts()[0];
        EXPECT_EQ(brain()->state("conscious")->transitions().size(), conscious);
        EXPECT_TRUE(brain()->state("follow")->transitions().empty());
        frameAnimate();
        EXPECT_EQ(current(brain()), "routine");
        NodeManager::destroy(m_node, false);
        notices.clear();
    }
}

TEST_F(GameBrainTest, StateEventsAcrossConsciousAndTheFirstState)
{
    // Uses load instead of level so that the listener is attached before the node starts.
    // Otherwise the first enterRoutine would already be over.
    Node* node = load(R"(<node name="creature"><WorldView/><Health healthMax="3"/><GameBrain/></node>)");
    m_node = node;
    BrainHeard heard;
    heard.listen(node, kBrainStateEvents);
    start();
    startLevel();
    // Starting sends no enterConscious, although the first state lies inside conscious and that
    // event is listened for.
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"enterRoutine"}));
    write(get<Health>(node), "health", 0.0f);
    frameAnimate();
    // On the way out the child's exit comes before its parent's, and both come before the new
    // state's entry.
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exitRoutine", "exitConscious", "enterUnconscious"}));
    write(get<Health>(node), "health", 3.0f);
    frameAnimate();
    // On the way in the order is not mirrored: the child's enterRoutine comes before the parent's
    // enterConscious. Code that reacts to these events must not expect the parent first.
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exitUnconscious", "enterRoutine", "enterConscious"}));
}

} // namespace KorrinGames::Test
