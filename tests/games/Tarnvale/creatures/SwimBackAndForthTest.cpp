// Swimming back and forth: timed turns, drifting by depth, walls ahead,
// the forced turn, landing from the air, and a water that goes.
#include "games/Tarnvale/creatures/FishFixture.h"

#include "Tarnvale/creatures/SwimBackAndForth.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "components/box2d/Box2dManager.h"
#include "core/stateMachine/StateMachine.h"

#include <vector>

namespace KorrinGames::Test {

namespace {

// Fixture for a small fish steered by SwimBackAndForth. Tests drive it by hand: they send the
// water events, call turnAround() or wallTest(), and let time pass with endFrame(), then read the
// heading back from the pilot.
class BackAndForthTest : public SmallFishTest {
protected:
    // A static box of category "environment" from x0 to x1 around y = 0.
    static KRN::Node* wall(const std::string& name, float x0, float x1, const std::string& extra = "", float y = 0.0f)
    {
        // The corners run counter-clockwise from the lower left. With x0 = 3, x1 = 4 and y = 0
        // they are (3, -2), (4, -2), (4, 2) and (3, 2), so a wall is 4 units tall and a fish at
        // height y looks at its middle.
        const std::string a = std::to_string(x0), b = std::to_string(x1);
        const std::string lo = std::to_string(y - 2.0f), hi = std::to_string(y + 2.0f);
        return load("<node name=\"" + name + "\"><Box2dBody bodyType=\"static\"/><Path points=\"" + a + " " + lo +
                    ", " + b + " " + lo + ", " + b + " " + hi + ", " + a + " " + hi +
                    "\"/><Box2dFixture collisionCategory=\"environment\" collisionMask=\"creature\"/>" + extra +
                    "</node>");
    }
    // A pond whose surface lies at y = 0.
    static Water* pond()
    {
        return load(R"(<node name="pond"><Path points="-50 -30, 50 -30, 50 0, -50 0"/><Water/></node>)")
            ->getComponent<Water>();
    }
    // A swimming fish at (0, y) with the steering and a brain, in the pond.
    KRN::Node* swimmer(float y, const std::string& steering = "", const std::string& pilot = R"(enabled="true" direction="1 0")")
    {
        // The fish is loaded before the pond and is told of it by a "waterEntered" sent by hand.
        // The member `water` holds only the latest pond, so a test that calls this in a loop must
        // destroy the pond in each round.
        KRN::Node* node =
            swimmingFish(0.0f, y, "", "<CreatureBrain/><SwimBackAndForth " + steering + "/>", pilot);
        water = pond();
        send(node, "waterEntered", water);
        return node;
    }
    static SwimBackAndForth* steeringOf(KRN::Node* node) { return node->getComponent<SwimBackAndForth>(); }
    // Looking for a wall belongs to the TickLogic update, so one call here stands for one look
    // ahead without running a whole frame.
    static void wallTest(KRN::Node* node) { steeringOf(node)->update(KRN::UpdateStage::TickLogic); }
    Water* water = nullptr;
};

TEST_F(BackAndForthTest, RegistersItsProperties)
{
    // Comparing whole vectors fixes the order of the names too, and a newly added property fails
    // here until it is listed.
    const std::vector<std::string> expected{"turnAroundPause", "raycastDistance"};
    EXPECT_EQ(classPropertyNames("SwimBackAndForth"), expected);
    EXPECT_EQ(classPropertyNames("SwimBackAndForth::Def"), expected);
}

TEST_F(BackAndForthTest, ATurnReversesAndDriftsDownNearTheSurfaceAndUpBelow)
{
    // `from` is the heading before the turn, `x` the side expected after it, and `sign` the
    // expected vertical drift, where -1 means down.
    struct Case {
        float y;
        float from;
        float x;
        float sign;
    };
    // Both headings are tried at both depths, because the drift must follow from the depth and not
    // from the side the fish comes from. The change from down to up lies somewhere between 4 and 6
    // units below the surface.
    const Case cases[] = {{-4.0f, 1.0f, -1.0f, -1.0f}, {-6.0f, 1.0f, -1.0f, 1.0f}, {-4.0f, -1.0f, 1.0f, -1.0f},
                          {-6.0f, -1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.y) + " heading " + std::to_string(c.from));
        KRN::Node* node = swimmer(c.y);
        EnvironmentEars ears;
        ears.listen(node, {"turnedAround"});
        pilotOf(node)->setDirection(KRN::V2f(c.from, 0.0f));
        steeringOf(node)->turnAround();
        const KRN::V2f d = pilotOf(node)->direction();
        // The new heading stays a unit vector. With |y| at most 0.3, |x| is at least sqrt(1 -
        // 0.09), about 0.954, which is why the limit of 0.95 below fits the drift limit.
        EXPECT_NEAR(d.x * d.x + d.y * d.y, 1.0f, 1e-5f);
        EXPECT_GT(d.x * c.x, 0.95f);
        EXPECT_GT(d.y * c.sign, 0.0f);
        EXPECT_LE(std::fabs(d.y), 0.3f);
        EXPECT_EQ(ears.names.size(), 1u);
        KRN::NodeManager::destroy(node, false);
        // The next round loads a pond of its own over the same area, so this one has to go first.
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

TEST_F(BackAndForthTest, OutOfWaterATurnHeadsUpAndADisabledPilotAlwaysTurnsRight)
{
    KRN::Node* node = swimmer(-4.0f, "", R"(enabled="false" direction="1 0")");
    // At this depth a turn in the water would drift down, so heading up below shows that the fish
    // took the event as leaving.
    send(node, "waterLeft", water);
    // Three turns in a row tell "always right" from plain reversing, which would show a left
    // heading in at least one round.
    for (int i = 0; i < 3; ++i) {
        steeringOf(node)->turnAround();
        // The pilot is enabled only to read its direction, and disabled again below because the
        // next turn has to start from a disabled one.
        pilotOf(node)->setEnabled(true);
        EXPECT_GT(pilotOf(node)->direction().x, 0.95f);
        EXPECT_GT(pilotOf(node)->direction().y, 0.0f);
        pilotOf(node)->setEnabled(false);
    }
}

TEST_F(BackAndForthTest, AWallAheadTurnsTheFishOncePerHalfSecond)
{
    // Equal limits fix the timed turn at 3 s. The test lasts 1.6 s in all, so a change of heading
    // after the first second comes from a wall.
    KRN::Node* node = swimmer(-10.0f, R"(turnAroundPause="3 3")");
    // Body and node are moved together to the height of the walls, so that both agree on where the
    // fish is when the ray is cast.
    bodyOf(node)->setPosition(KRN::V2f(0.0f, 0.0f));
    node->setPosition(KRN::V2f(0.0f, 0.0f));
    wall("rock", 3.0f, 4.0f);
    // The second wall is as near on the left as the first is on the right. After one turn there is
    // again a wall ahead, and only the half second holds the next turn back.
    wall("rockBehind", -4.0f, -3.0f);
    endFrame(1.0); // the turn of landing from the air went
    pilotOf(node)->setDirection(KRN::V2f(1.0f, 0.0f));
    wallTest(node);
    EXPECT_LT(pilotOf(node)->direction().x, 0.0f);
    // The stamp is the game time of the turn, 1.0 here, and the next wall turn is measured from
    // it.
    EXPECT_NEAR(steeringOf(node)->lastWallTurn(), 1.0, 1e-9);
    endFrame(0.4);
    wallTest(node);
    EXPECT_LT(pilotOf(node)->direction().x, 0.0f) << "a second wall within 0.5 s";
    // The clock now reads 1.6, which is 0.6 s after the turn. The refused test at 1.4 must not
    // renew the stamp, or only 0.2 s would have passed and the fish would not turn.
    endFrame(0.2);
    wallTest(node);
    EXPECT_GT(pilotOf(node)->direction().x, 0.0f);
}

// The wall ray passes the reserved group as its own: no body ever holds it,
// so the wall whose body took the first group after a reset is seen.
TEST_F(BackAndForthTest, AWallWhoseBodyTookTheFirstGroupIsSeen)
{
    KRN::Box2dManager::reset();
    // Loaded right after the reset and before the fish, since otherwise the fish's own body could
    // take the first group and the case would not arise.
    KRN::Node* rock = wall("rock", 3.0f, 4.0f);
    EXPECT_EQ(bodyOf(rock)->uniqueCollisionGroup(), 2) << "the first group handed out";
    KRN::Node* node = swimmer(-10.0f, R"(turnAroundPause="3 3")");
    bodyOf(node)->setPosition(KRN::V2f(0.0f, 0.0f));
    node->setPosition(KRN::V2f(0.0f, 0.0f));
    endFrame(1.0); // the turn of landing from the air went
    pilotOf(node)->setDirection(KRN::V2f(1.0f, 0.0f));
    wallTest(node);
    EXPECT_LT(pilotOf(node)->direction().x, 0.0f);

    std::vector<u16> handed;
    // The groups are all held at once, so none can come round again during the loop. With 300 of
    // them the numbers also go past what 8 bits can hold.
    for (int i = 0; i < 300; ++i) {
        handed.push_back(KRN::Box2dManager::getCollisionGroup());
        EXPECT_GT(handed.back(), KRN::Box2dManager::ReservedCollisionGroup);
    }
    // Given back only after the loop, so that later tests find the groups free again.
    for (u16 id : handed)
        KRN::Box2dManager::freeCollisionGroup(id);
}

TEST_F(BackAndForthTest, NoWallTurnForWaterThePlayerAFarWallADisabledPilotOrAnAccomplishedBrain)
{
    // Each row but the last changes one thing that must prevent the turn. The last one turns,
    // which proves that the setup can see a wall at 3 units at all.
    struct Case {
        const char* what;
        float x0, x1;
        const char* extra;
        const char* pilot;
        const char* brainState;
    };
    // With the default ray length, a wall starting 3 units ahead is found and one starting at 6 is
    // not.
    const Case cases[] = {
        {"a water ahead", 3.0f, 4.0f, "<Water/>", "enabled=\"true\" direction=\"1 0\"", "routine"},
        {"the player ahead", 3.0f, 4.0f, "<Grabber/>", "enabled=\"true\" direction=\"1 0\"", "routine"},
        {"a wall beyond the ray", 6.0f, 7.0f, "", "enabled=\"true\" direction=\"1 0\"", "routine"},
        {"a disabled pilot", 3.0f, 4.0f, "", "enabled=\"false\" direction=\"1 0\"", "routine"},
        {"an accomplished brain", 3.0f, 4.0f, "", "enabled=\"true\" direction=\"1 0\"", "accomplished"},
        {"an alarmed brain turns", 3.0f, 4.0f, "", "enabled=\"true\" direction=\"1 0\"", "alarm"},
    };
    // Each case in a band of its own, 10 units above the last.
    float y = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The obstacles are not destroyed with their case, so the height changes instead. The
        // first spans 8 to 12, the second 18 to 22, and a level ray meets only its own.
        y += 10.0f;
        KRN::Node* node = swimmer(-10.0f, "", c.pilot);
        bodyOf(node)->setPosition(KRN::V2f(0.0f, y));
        node->setPosition(KRN::V2f(0.0f, y));
        node->getComponent<CreatureBrain>()->setCurrentStateName(KRN::Symbolize(c.brainState));
        wall("obstacle" + std::to_string(int(y)), c.x0, c.x1, c.extra, y);
        endFrame(1.0);
        pilotOf(node)->setDirection(KRN::V2f(1.0f, 0.0f));
        // The heading is read back instead of assumed, so a disabled pilot is compared with
        // whatever it reports itself.
        const KRN::V2f before = pilotOf(node)->direction();
        wallTest(node);
        const bool turned = pilotOf(node)->direction() != before;
        EXPECT_EQ(turned, std::string(c.what) == "an alarmed brain turns");
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

TEST_F(BackAndForthTest, AForcedTurnReschedulesTheTimedTurnAFullPauseLater)
{
    KRN::Node* node = swimmer(-10.0f, R"(turnAroundPause="3 3")");
    SwimBackAndForth* s = steeringOf(node);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // This turn schedules the next one 3 s ahead. After 2 s, 1 s is left, and the forced turn must
    // put it back to 3 instead of leaving the old time.
    s->turnAround();
    endFrame(2.0);
    EXPECT_NEAR(tasks->timeUntilCompletion(s->turnTask()), 1.0f, 1e-3f);
    const float x = pilotOf(node)->direction().x;
    send(node, "forceTurnAround", movementOf(node));
    // A negative product means the two headings point to opposite sides, whichever side the fish
    // had at first.
    EXPECT_LT(pilotOf(node)->direction().x * x, 0.0f);
    EXPECT_NEAR(tasks->timeUntilCompletion(s->turnTask()), 3.0f, 1e-3f);
}

TEST_F(BackAndForthTest, LandingFromTheAirTurnsAtOnceAndLeavingStopsTheTurns)
{
    // This fish starts outside the water, so its first "swim" state comes from the air and not
    // from a fin stroke.
    KRN::Node* node = fish(0.0f, -10.0f, "", "<CreatureBrain/><SwimBackAndForth turnAroundPause=\"3 3\"/>");
    SwimBackAndForth* s = steeringOf(node);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    EnvironmentEars ears;
    ears.listen(node, {"turnedAround"});
    wet(node, true);
    machineOf(node)->update(KRN::UpdateStage::TickLogic);
    ASSERT_EQ(stateOf(node), "swim");
    EXPECT_TRUE(tasks->isPending(s->turnTask()));
    // A frame of zero length is enough to run the turn, so landing schedules it without delay
    // instead of turning inside the state change.
    endFrame(0.0);
    EXPECT_EQ(ears.names.size(), 1u);
    EXPECT_LT(pilotOf(node)->direction().x, 0.0f);

    // Back from a fin stroke: nothing new.
    endFrame(1.0);
    // The turn at landing set the next one 3 s ahead and 1 s has passed, so 2 s must remain. If
    // coming back from "finning" counted as landing, the time would be different and a second
    // "turnedAround" would be heard.
    machineOf(node)->changeState(KRN::Symbolize("finning"));
    machineOf(node)->changeState(KRN::Symbolize("swim"));
    EXPECT_NEAR(tasks->timeUntilCompletion(s->turnTask()), 2.0f, 1e-3f);
    EXPECT_EQ(ears.names.size(), 1u);

    wet(node, false);
    machineOf(node)->update(KRN::UpdateStage::TickLogic);
    ASSERT_EQ(stateOf(node), "inAir");
    // The pending task has to be cancelled here, or the fish would still make a timed turn in the
    // air.
    EXPECT_FALSE(tasks->isPending(s->turnTask()));
}

TEST_F(BackAndForthTest, AWaterDeletedUnderTheFishCountsAsLeft)
{
    KRN::Node* node = swimmer(-4.0f);
    ASSERT_EQ(steeringOf(node)->currentWater(), water);
    // No "waterLeft" is sent on this path. The steering has to notice by itself that the water is
    // gone and must not keep a pointer to it.
    KRN::NodeManager::destroy(water->owner(), false);
    EXPECT_EQ(steeringOf(node)->currentWater(), nullptr);
    wall("rock", 3.0f, 4.0f);
    endFrame(1.0);
    pilotOf(node)->setDirection(KRN::V2f(1.0f, 0.0f));
    wallTest(node);
    EXPECT_GT(pilotOf(node)->direction().x, 0.0f) << "no wall test out of water";
    // At 4 units deep a turn in the water would drift down, so the upward heading shows that the
    // deleted pond no longer counts.
    steeringOf(node)->turnAround();
    EXPECT_GT(pilotOf(node)->direction().y, 0.0f) << "out of water a turn heads up";
}

} // namespace
} // namespace KorrinGames::Test
