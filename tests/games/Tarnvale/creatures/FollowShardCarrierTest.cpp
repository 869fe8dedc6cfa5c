// Following the shard carrier: the creature brain's follow state and its
// wiring to the player's Grabber, and the behaviour that steers a game
// brain's navigation after the player.
#include "games/Tarnvale/creatures/CreaturesFixture.h"

#include "Tarnvale/behaviours/FollowShardCarrierBehaviour.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/GameBrain.h"
#include "Tarnvale/creatures/other/FollowShardCarrier.h"
#include "components/ai/Navigate.h"
#include "components/logic/AStar.h"
#include "components/logic/CameraTriggered.h"
#include "components/logic/Pathfinder.h"
#include "core/stateMachine/Transition.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

using namespace KRN;
using namespace KRN::Test;

namespace KorrinGames::Test {

namespace {

// Tests the follow state that FollowShardCarrier adds to a creature brain. The order is the same
// throughout: make the player, make the creature, call playersLoaded to wire the transitions, then
// change the shard and tick. A shard change is not seen until the brain's next tick.
class FollowShardCarrierTest : public CreaturesTest {
protected:
    void TearDown() override
    {
        // Only the tests that call camera() need a render manager, so its existence is checked
        // before instance() is used. The cameras go before the base class tears down the rest.
        if (Singleton<RenderManager>::exists())
            Singleton<RenderManager>::instance()->unloadCameras();
        CreaturesTest::TearDown();
    }
    // A creature with a creature brain and the follower, then `extra`; started.
    Node* creature(const std::string& extra = "", V2f at = V2f(0.0f, 0.0f))
    {
        m_node = level("<node name=\"creature\" position=\"" + std::to_string(at.x) + " " + std::to_string(at.y) +
                       "\"><CreatureBrain/><FollowShardCarrier/>" + extra + "</node>");
        return m_node;
    }
    CreatureBrain* brain() const { return get<CreatureBrain>(m_node); }
    // Updates the brain alone, so other components on the creature, such as CameraTriggered, do
    // not move on with it and need their own update.
    void tick() const { brain()->update(UpdateStage::TickLogic); }
    std::string state() const { return brain()->currentStateName().c_str(); }
    // One camera over (0, 0) to (100, 80).
    static void camera()
    {
        RenderContext* window = Singleton<RenderContext>::instance();
        // Headless mode lets the camera have a window size to work with while no real window is
        // needed.
        window->setHeadless(true);
        window->setWindowSize(V2u(100, 80));
        Camera2D* c = Singleton<RenderManager>::instance()->addCamera("camera1", true);
        c->setWorldFrame(V4f(0.0f, 0.0f, 100.0f, 80.0f));
        c->setSize(V2f(100.0f, 80.0f));
        // The view is 100 by 80 and centred on (50, 40), so it spans 0 to 100 in x and 0 to 80 in
        // y.
        c->setPosition(V2f(50.0f, 40.0f));
    }
    void moveOnScreen(bool on)
    {
        // The point (50, 40) is the centre of the view, while x = 500 lies 400 units past its
        // right edge, so neither position is a borderline case.
        m_node->setPosition(on ? V2f(50.0f, 40.0f) : V2f(500.0f, 40.0f));
        // Moving the node does not refresh the trigger by itself here. Without this update the
        // brain's next tick would still read the old on-screen result.
        get<CameraTriggered>(m_node)->update(UpdateStage::FrameInterpolate);
        ASSERT_EQ(get<CameraTriggered>(m_node)->insideCamera(), on);
    }

    Node* m_node = nullptr;
};

// A game brain's creature with a navigation (a grid-less pathfinder finds
// nothing) and the following behaviour.
class FollowShardCarrierBehaviourTest : public CreaturesTest {
protected:
    Node* creature(const std::string& extra = R"(<PilotGround/><Navigate/><Pathfinder/>)")
    {
        m_node = level(R"(<node name="creature"><WorldView/><Health healthMax="3"/><GameBrain/>)" + extra +
                       R"(<FollowShardCarrierBehaviour state="follow"/></node>)");
        // Some tests pass an empty extra and have no navigation. With one, the pathfinder starts
        // switched off, so targets are reached straight and the first aim at the player does not
        // count as a failure.
        if (nav())
            write(nav(), "overrideUsePathFinder", false);
        return m_node;
    }
    FollowShardCarrierBehaviour* follower() const { return get<FollowShardCarrierBehaviour>(m_node); }
    Navigate* nav() const { return get<Navigate>(m_node); }
    void enter(const char* name) { get<Brain>(m_node)->setCurrentStateName(Symbolize(name)); }
    // Steering is done in the FrameDraw stage, and only this behaviour is updated, so a test
    // decides exactly when it may aim again.
    void frameDraw() { follower()->update(UpdateStage::FrameDraw); }
    // A new target far off: straight (found) or through the pathfinder (not found).
    void aim(bool reachable)
    {
        // The pathfinder has no grid and finds nothing, so switching it on makes the next target
        // unreachable, and switching it off makes it reachable. This must be written before
        // setTarget, which works out the route.
        write(nav(), "overrideUsePathFinder", !reachable);
        // The aim moves on by 100 each time, giving (100, -50), then (200, -50) and so on, so that
        // no call repeats the target before it.
        m_aim += 100.0f;
        nav()->setTarget(V2f(m_aim, -50.0f));
        ASSERT_EQ(nav()->targetReachable(), reachable);
    }

    Node* m_node = nullptr;
    float m_aim = 0.0f;
};

} // namespace

TEST_F(FollowShardCarrierTest, AShardTakesTheCreatureFromRoutineToFollowAtTheNextTickAndItsDropBack)
{
    makePlayer();
    creature();
    BrainHeard heard;
    heard.listen(m_node, {"exitRoutine", "enterRoutine", "enterFollow", "exitFollow"});
    // The transitions into and out of follow are added at this call. Before it the brain has no
    // way to react to the shard.
    playersLoaded();
    tick();
    EXPECT_EQ(state(), "routine");
    holdShard(true);
    EXPECT_TRUE(heard.take().empty()) << "only at the brain's tick";
    tick();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exitRoutine", "enterFollow"}));
    // A further tick with the shard still held must neither leave follow nor enter it again. The
    // record taken after the drop would show such extra events.
    tick();
    EXPECT_EQ(state(), "follow");
    holdShard(false);
    tick();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exitFollow", "enterRoutine"}));
    // Sets the state by hand to check that the way into follow is not tied to routine alone.
    brain()->setCurrentStateName(Symbolize("accomplished"));
    holdShard(true);
    tick();
    EXPECT_EQ(state(), "follow") << "from accomplished too";
}

TEST_F(FollowShardCarrierTest, AnAlarmThatHoldsOnStillGivesWayToFollowing)
{
    makePlayer();
    creature("<BrainTestSwitch/>");
    // The alarm's own way back, which does not hold while an intruder is selected.
    auto* back = new PropertyTransition(brain()->routineState());
    back->addProperty("BrainTestSwitch", "on", true, m_node);
    // This transition is in place before playersLoaded adds the one to follow, so the alarm state
    // has two ways out. The first does not hold, and it must not keep the second from being taken.
    brain()->alarmState()->addTransition(back);
    playersLoaded();
    brain()->setCurrentStateName(Symbolize("alarm"));
    holdShard(true);
    tick();
    EXPECT_EQ(state(), "follow");
}

TEST_F(FollowShardCarrierTest, OnScreenToStartAndNotToGoOn)
{
    camera();
    makePlayer();
    creature("<CameraTriggered/>", V2f(500.0f, 40.0f));
    playersLoaded();
    // The shard is held from here on, so the position on screen is the only condition that changes
    // until the drop.
    holdShard(true);
    moveOnScreen(false);
    tick();
    EXPECT_EQ(state(), "routine") << "off screen";
    moveOnScreen(true);
    tick();
    EXPECT_EQ(state(), "follow");
    moveOnScreen(false);
    tick();
    EXPECT_EQ(state(), "follow") << "leaving the screen does not stop it";
    // The creature is still off screen at this point, so the drop alone must be enough to end
    // following.
    holdShard(false);
    tick();
    EXPECT_EQ(state(), "routine");
}

TEST_F(FollowShardCarrierTest, EachPlayersLoadedAddsAnotherPair)
{
    makePlayer();
    creature();
    notices.clear(); // the player's own
    // Routine already has transitions of the brain's own, so the test compares against this count
    // instead of a fixed number. Alarm and follow start with none.
    const size_t routine = brain()->routineState()->transitions().size();
    playersLoaded();
    playersLoaded();
    // Each call adds one transition out of routine, one out of alarm and one out of follow,
    // without looking for earlier ones. Two calls give two of each. The copies lead to the same
    // states, so taking up and dropping the shard still works as with one set.
    EXPECT_EQ(brain()->routineState()->transitions().size(), routine + 2);
    EXPECT_EQ(brain()->alarmState()->transitions().size(), 2u);
    EXPECT_EQ(get<FollowShardCarrier>(m_node)->followState()->transitions().size(), 2u);
    holdShard(true);
    tick();
    holdShard(false);
    tick();
    EXPECT_EQ(state(), "routine");
    EXPECT_TRUE(notices.notices().empty());
}

TEST_F(FollowShardCarrierTest, AMissingBrainPlayerOrGrabberIsReportedOnceAndNothingIsWired)
{
    Node* lone = level(R"(<node name="lone"><FollowShardCarrier/></node>)");
    playersLoaded();
    // The second call would repeat the notice if the component did not remember that it has
    // already reported the problem.
    playersLoaded();
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_NE(notices.texts()[0].find("CreatureBrain"), std::string::npos) << notices.texts()[0];
    // The lone follower has to go before the loop, or it would still be there to answer the later
    // playersLoaded calls.
    NodeManager::destroy(lone, false);
    // The pass without a player must come first, since the player made in the second pass is not
    // destroyed inside the loop.
    for (const bool player : {false, true}) {
        notices.clear();
        // The second argument replaces the player's usual components, so this player has a Health
        // but no Grabber.
        if (player)
            makePlayer(V2f(0.0f, 0.0f), "<Health/>");
        creature();
        // Clears whatever making the player and the creature reported, so that the single notice
        // counted below comes from the wiring.
        notices.clear();
        playersLoaded();
        playersLoaded();
        ASSERT_EQ(notices.notices().size(), 1u) << player;
        EXPECT_NE(notices.texts()[0].find(player ? "Grabber" : "player"), std::string::npos) << notices.texts()[0];
        EXPECT_TRUE(brain()->routineState()->transitions().empty());
        EXPECT_TRUE(get<FollowShardCarrier>(m_node)->followState()->transitions().empty());
        NodeManager::destroy(m_node, false);
    }
}

// At shut-down the task manager goes before the nodes: the behaviour's
// end must not make a new one.
TEST_F(FollowShardCarrierBehaviourTest, GoingAfterTheTaskManagerLeavesItGone)
{
    creature();
    // The node is destroyed after the task manager on purpose. If the behaviour's end asked for
    // the instance without checking that it exists, the last line would find a new one.
    Singleton<TaskManager>::destroyInstance();
    NodeManager::destroy(m_node, false);
    EXPECT_FALSE(Singleton<TaskManager>::exists());
}

TEST_F(FollowShardCarrierBehaviourTest, TheEntryAimsAtThePlayerAndOnlyAMoveOfMoreThanTenAimsAgain)
{
    makePlayer(V2f(20.0f, 0.0f));
    creature();
    // Entering the state aims at once. No frameDraw has run when the target is checked.
    enter("follow");
    ASSERT_TRUE(follower()->active());
    EXPECT_EQ(follower()->carrier(), m_player);
    EXPECT_EQ(nav()->target(), V2f(20.0f, 0.0f));
    struct Step {
        V2f player;
        V2f target;
    };
    // The distance is measured from the current target, not from the player's last position. At x
    // = 29 the player is 9 from the target at 20, so it stays. At 31 the distance is 11, so the
    // target moves, although the player's own step was only 2. From (31, 0), 9.9 is still too
    // little and 10.5 is enough.
    for (const Step s : {Step{{29.0f, 0.0f}, {20.0f, 0.0f}}, Step{{31.0f, 0.0f}, {31.0f, 0.0f}},
                         Step{{31.0f, 9.9f}, {31.0f, 0.0f}}, Step{{31.0f, -10.5f}, {31.0f, -10.5f}}}) {
        m_player->setPosition(s.player);
        frameDraw();
        EXPECT_EQ(nav()->target(), s.target) << s.player.x << " " << s.player.y;
    }
    // The behaviour must not keep a bare pointer to the player. Once the node is gone the carrier
    // reads as null, and the next frame leaves the last target as it was.
    NodeManager::destroy(m_player, false);
    frameDraw();
    EXPECT_EQ(follower()->carrier(), nullptr) << "held by handle";
    EXPECT_EQ(nav()->target(), V2f(31.0f, -10.5f));
}

TEST_F(FollowShardCarrierBehaviourTest, FailuresRaiseTheFlagForFiveSecondsFromTheLastAndItOutlivesTheState)
{
    makePlayer(V2f(20.0f, 0.0f));
    creature();
    enter("follow");
    frame(10.0);
    aim(false); // the navigation's own "routed" at t = 10
    // One failure is enough to raise the flag. With nothing more it would fall at t = 15, five
    // seconds later.
    EXPECT_TRUE(follower()->targetUnreachable());
    frame(3.0);
    // A second failure moves the end from t = 15 to t = 18. That is why the flag must still be up
    // at 17.9, well past the first end.
    send(m_node, "routed", nav()); // t = 13: the wait starts again
    frame(4.9);
    EXPECT_TRUE(follower()->targetUnreachable()) << "t = 17.9";
    // This is far more than ten units from the current target, so the unreachable flag is the only
    // thing that holds back a new aim.
    m_player->setPosition(V2f(300.0f, 0.0f));
    frameDraw();
    EXPECT_NE(nav()->target(), V2f(300.0f, 0.0f)) << "no aiming while unreachable";
    frame(0.1);
    EXPECT_FALSE(follower()->targetUnreachable()) << "t = 18";
    frameDraw();
    EXPECT_EQ(nav()->target(), V2f(300.0f, 0.0f));

    aim(false);
    ASSERT_TRUE(follower()->targetUnreachable());
    // Leaving the state ends the listening but not the wait already running, so the flag is still
    // cleared five seconds later while the creature is in routine.
    enter("routine");
    EXPECT_TRUE(follower()->targetUnreachable()) << "the flag outlives the state";
    frame(5.0);
    EXPECT_FALSE(follower()->targetUnreachable()) << "and so does its wait";
    aim(false);
    EXPECT_FALSE(follower()->targetUnreachable()) << "not listening outside the state";
}

TEST_F(FollowShardCarrierBehaviourTest, AReachableStopOrRouteSetsNothing)
{
    makePlayer(V2f(20.0f, 0.0f));
    creature();
    enter("follow");
    aim(true);
    // Both events are also sent by hand, since either can report a failure. With a reachable
    // target neither may raise the flag.
    send(m_node, "stopMoving", nav());
    send(m_node, "routed", nav());
    EXPECT_FALSE(follower()->targetUnreachable());
    EXPECT_EQ(propertiesWithSavedMark("FollowShardCarrierBehaviour"), (std::vector<std::string>{"targetUnreachable-"}));
}

TEST_F(FollowShardCarrierBehaviourTest, NoPlayerNoTargetAndNoNavigationIsReportedOnce)
{
    creature();
    // With no player there is no carrier, so neither the entry nor the frame after it may touch
    // the navigation's target.
    const V2f before = nav()->target();
    enter("follow");
    EXPECT_EQ(follower()->carrier(), nullptr);
    frameDraw();
    EXPECT_EQ(nav()->target(), before);
    NodeManager::destroy(m_node, false);
    makePlayer(V2f(20.0f, 0.0f));
    notices.clear(); // the player's own
    creature("");
    // The state is entered and left twice, because a behaviour that reported the missing
    // navigation at each entry would be caught only by the second round.
    for (int i = 0; i < 2; ++i) {
        enter("follow");
        frameDraw();
        enter("routine");
    }
    // The brain reports a missing navigation too, so only notices that name this behaviour are
    // counted.
    std::vector<std::string> own;
    for (const std::string& n : notices.texts())
        if (n.find("FollowShardCarrierBehaviour") != std::string::npos)
            own.push_back(n);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_NE(own[0].find("Navigate"), std::string::npos) << own[0];
}

} // namespace KorrinGames::Test
