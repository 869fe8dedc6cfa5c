// Fish movement: the swimming speeds, the horizontal limits, fleeing, fin
// strokes, flopping out of water, the dead fish, the facing, and fish that
// lack a required part.
#include "games/Tarnvale/creatures/FishFixture.h"

#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/Trigger.h"

#include <cmath>

namespace KorrinGames::Test {

namespace {

// Checks how FishMovement steers, strokes, flops and poses a fish, by reading its body, pilot,
// animator and pending tasks. A fish starts in "inAir"; the underwater tag plus one update of its
// state machine brings it to "swim". From there a test runs whole ticks, a single movement update
// or one hand-sent event. Fish ticks move the physics but do not run scheduled tasks, which need
// endFrame(). Many tests call still() just before the trigger, so that any speed seen afterwards
// comes from that trigger.
constexpr float kFishTestPi = 3.14159265f;

float fishSpeedOf(KRN::Node* node)
{
    const KRN::V2f v = node->getComponent<KRN::Box2dBody>()->velocity();
    return std::sqrt(v.x * v.x + v.y * v.y);
}

TEST_F(SmallFishTest, RegistersItsPropertiesAndTagsItsNodeFish)
{
    const std::vector<std::string> expected{
        "verticalFactor", "speed",         "finPause",          "finImpulse",        "zappelPause",
        "zappelImpulse",  "horizontalLimits", "flipThreshold",  "postureFactor",     "inAirGravityScale",
        "diveGravityScale", "maxAngle"};
    // The comparison covers order as well as names, and the component and its Def must register
    // the same list.
    EXPECT_EQ(classPropertyNames("FishMovement"), expected);
    EXPECT_EQ(classPropertyNames("FishMovement::Def"), expected);
    KRN::Node* node = fish(0.0f, 0.0f, R"(postureFactor="0.7" inAirGravityScale="2")");
    EXPECT_TRUE(node->hasAnyTags(FishMovement::FishTag));
    EXPECT_EQ(FishMovement::FishTag, 1u << 12);
    EXPECT_FLOAT_EQ(movementOf(node)->postureFactor, 0.7f);
    EXPECT_FLOAT_EQ(movementOf(node)->inAirGravityScale, 2.0f);
}

TEST_F(SmallFishTest, SwimmingSpeedDependsOnHowSteeplyTheFishHeads)
{
    struct Case {
        const char* direction;
        float speed;
    };
    // Heading straight up gives 1, straight down 10, and level 5.5, which is halfway between them.
    // The last case has a direction three times as long and the same speed, so only the angle
    // matters.
    const Case cases[] = {{"0 1", 1.0f}, {"1 0", 5.5f}, {"0 -1", 10.0f}, {"0 -3", 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        // The tasks never run here, so no fin stroke comes.
        KRN::Node* node = swimmingFish(0.0f, 0.0f, "", "", std::string(R"(enabled="true" direction=")") + c.direction + "\"");
        ASSERT_EQ(stateOf(node), "swim");
        still(node);
        // The fish starts from rest and needs this many ticks to settle. The tolerance is 2
        // percent of the expected speed, for example 0.11 at 5.5.
        fishTicks(1800);
        EXPECT_NEAR(fishSpeedOf(node), c.speed, c.speed * 0.02f);
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(SmallFishTest, ADisabledPilotBrakesTheFishToRest)
{
    KRN::Node* node = swimmingFish(0.0f, 0.0f, "", "", R"(enabled="false" direction="1 0")");
    // The body is loaded with no linear damping, so it would coast on at about 5.8 by itself.
    // Coming to rest has to be the doing of the swimming fish.
    still(node, KRN::V2f(5.0f, 3.0f));
    fishTicks(1800);
    EXPECT_LT(fishSpeedOf(node), 0.01f);
}

TEST_F(SmallFishTest, HorizontalLimitsSendForceTurnAroundWhileHeadingFurtherOut)
{
    struct Case {
        const char* limits;
        float offset; // from the start x
        const char* direction;
        int expected; // events in 10 ticks
    };
    // A negative first limit turns the check off on both sides: in the second case the fish is at
    // 50, far past the 5, and nothing is sent. With limits of 0, standing exactly at the start is
    // still inside. A zero direction outside the limits counts as not coming back and sends the
    // event, while a fish already heading inwards is left alone.
    const Case cases[] = {
        {"-1 0", -50.0f, "-1 0", 0},
        {"-1 5", 50.0f, "1 0", 0},
        {"0 0", 0.0f, "0 0", 0},
        {"0 0", -1.0f, "0 0", 10},
        {"2 3", -3.0f, "1 0", 0},
        {"2 3", 4.0f, "1 0", 10},
        {"2 3", 4.0f, "-1 0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limits) + " at " + std::to_string(c.offset) + " heading " + c.direction);
        KRN::Node* node = swimmingFish(10.0f, 0.0f, std::string("horizontalLimits=\"") + c.limits + "\"", "",
                                       std::string(R"(enabled="true" direction=")") + c.direction + "\"");
        ASSERT_FLOAT_EQ(movementOf(node)->startX(), 10.0f);
        EnvironmentEars ears;
        ears.listen(node, {"forceTurnAround"});
        int count = 0;
        for (int i = 0; i < 10; ++i) {
            // Node and body are both put back and stopped before each tick, so the fish cannot
            // drift inside the limits. The event is repeated on each tick spent outside, hence 10
            // for 10 ticks.
            node->setPosition(KRN::V2f(10.0f + c.offset, 0.0f));
            bodyOf(node)->setPosition(KRN::V2f(10.0f + c.offset, 0.0f));
            still(node);
            fishTick();
            count = int(ears.names.size());
        }
        EXPECT_EQ(count, c.expected);
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(SmallFishTest, TheForceKeepsTheDirectionOfTheTickWhateverTheTurnChanged)
{
    KRN::Node* node = swimmingFish(0.0f, 0.0f, R"(horizontalLimits="0 0")");
    node->setPosition(KRN::V2f(1.0f, 0.0f));
    bodyOf(node)->setPosition(KRN::V2f(1.0f, 0.0f));
    still(node);
    EnvironmentEars ears;
    ears.listen(node, {"forceTurnAround"});
    // The listener reverses the pilot in the middle of the movement's update. The force of that
    // same update must still point along the old direction, so the body gains speed to the right;
    // the new direction counts from the next update.
    ears.onHear = [node](const std::string&, void*) { pilotOf(node)->setDirection(KRN::V2f(-1.0f, 0.0f)); };
    control();
    // Only the movement is updated here, so the event and the force belong to one call. The step
    // afterwards turns the force into a velocity that can be read.
    movementOf(node)->update(KRN::UpdateStage::TickLogic);
    step();
    ASSERT_EQ(ears.names.size(), 1u);
    EXPECT_GT(bodyOf(node)->velocity().x, 0.0f) << "pulled along the direction read before the event";
}

TEST_F(SmallFishTest, AFishHeadingAtAnIntruderTurnsAndStrokesHarder)
{
    struct Case {
        KRN::V2f intruder;
        float sign; // of the stroke along x
    };
    // The fish heads right. With the intruder ahead at 3 it has to turn round, and with the
    // intruder behind at -3 it keeps its heading, so both strokes lead away from the intruder.
    const Case cases[] = {{{3.0f, 0.0f}, -1.0f}, {{-3.0f, 0.0f}, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intruder.x);
        KRN::Node* node = swimmingFish(0.0f, 0.0f);
        KRN::Node* intruder = load("<node name=\"intruder\" position=\"" + std::to_string(c.intruder.x) + " " +
                                   std::to_string(c.intruder.y) + "\"/>");
        EnvironmentEars ears;
        ears.listen(node, {"fin"});
        still(node);
        send(node, "fleeTrigger_onEnter", intruder);
        EXPECT_FLOAT_EQ(pilotOf(node)->direction().x, c.sign);
        // Multiplying by the expected sign lets both cases share the same bounds. With a mass of
        // 0.4, a speed of 39 corresponds to an impulse of 15.6. No step is needed, since the
        // stroke changes the velocity at once.
        const float v = bodyOf(node)->velocity().x * c.sign;
        EXPECT_GE(v, 39.0f);
        EXPECT_LE(v, 130.0f);
        EXPECT_EQ(ears.names.size(), 1u);
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(intruder, false);
    }
}

TEST_F(SmallFishTest, AnIntruderOutsideTheWaterChangesNothing)
{
    KRN::Node* node = fish(0.0f, 0.0f);
    KRN::Node* intruder = load(R"(<node name="intruder" position="3 0"/>)");
    ASSERT_EQ(stateOf(node), "inAir");
    // Entering "inAir" already gave the body a flop, so it is stopped before the event is sent.
    still(node);
    send(node, "fleeTrigger_onEnter", intruder);
    EXPECT_FLOAT_EQ(pilotOf(node)->direction().x, 1.0f);
    EXPECT_FLOAT_EQ(bodyOf(node)->velocity().x, 0.0f);
}

// The flee trigger: a sensor circle of radius 3 around the fish.
const char* const kFleeTrigger = R"(<node name="fleeShape"><Path points="-3 -3, 3 -3, 3 3, -3 3"/></node>
    <Box2dFixture name="flee" pathNode="fleeShape" collisionCategory="creature" collisionMask="dynamic"/>
    <Trigger name="fleeTrigger" fixture="flee"/>)";

TEST_F(SmallFishTest, AnOccupiedFleeTriggerMakesTheFishStrokeAgainOnEnteringSwim)
{
    KRN::Node* node = fish(0.0f, 0.0f, "", kFleeTrigger);
    load(R"(<node name="intruder" position="2 0"><Box2dBody bodyType="kinematic"/>
        <Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
        <Box2dFixture collisionCategory="dynamic" collisionMask="creature"/></node>)");
    // The physics has to run before the trigger can notice the overlap. The fish stays dry
    // meanwhile, so the trigger is already occupied when it first enters "swim".
    fishTicks(2);
    KRN::Trigger* trigger = node->getComponent<KRN::Trigger>(KRN::Symbolize("fleeTrigger"));
    ASSERT_TRUE(trigger && trigger->hasIntruders());
    ASSERT_EQ(stateOf(node), "inAir");
    EnvironmentEars ears;
    ears.listen(node, {"fin"});
    still(node);
    wet(node, true);
    // Only the state machine is updated, so what follows is the work of entering the state, with
    // no swimming force or physics step mixed in.
    machineOf(node)->update(KRN::UpdateStage::TickLogic);
    ASSERT_EQ(stateOf(node), "swim");
    EXPECT_EQ(ears.names.size(), 1u) << "a stroke at once instead of a pause";
    EXPECT_LT(bodyOf(node)->velocity().x, -39.0f) << "turned away from the intruder";
    // The immediate stroke takes the place of a scheduled one. Entry by this path also leaves the
    // flop task and the air's gravity scale of 3 as they were, unlike the plain entry in the next
    // test.
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(movementOf(node)->finTask()));
    EXPECT_TRUE(the<KRN::TaskManager>()->isPending(movementOf(node)->flopTask())) << "still flopping";
    EXPECT_FLOAT_EQ(bodyOf(node)->gravityScale(), 3.0f);
}

TEST_F(SmallFishTest, EnteringSwimSchedulesTheNextFinStrokeAndTakesTheRig)
{
    // Equal ends make the random pause exactly 2, so the time left on the task can be checked.
    KRN::Node* node = swimmingFish(0.0f, 0.0f, R"(finPause="2 2" diveGravityScale="0.5")");
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    EXPECT_TRUE(tasks->isPending(movementOf(node)->finTask()));
    EXPECT_NEAR(tasks->timeUntilCompletion(movementOf(node)->finTask()), 2.0f, 1e-4f);
    EXPECT_FALSE(tasks->isPending(movementOf(node)->flopTask()));
    EXPECT_TRUE(animatorOf(node)->isRemoteControlled());
    EXPECT_FALSE(animatorOf(node)->mirrorAngles());
    EXPECT_FLOAT_EQ(bodyOf(node)->gravityScale(), 0.5f);

    // The stroke itself schedules nothing.
    EnvironmentEars ears;
    ears.listen(node, {"fin"});
    // Advances the tasks by the whole pause, which makes the scheduled stroke due.
    endFrame(2.0);
    EXPECT_EQ(ears.names.size(), 1u);
    EXPECT_FALSE(tasks->isPending(movementOf(node)->finTask()));
}

TEST_F(SmallFishTest, OutOfWaterTheFishFlopsClockwiseFirstThenAgainstItsSpin)
{
    KRN::Node* node = fish(0.0f, 0.0f, R"(zappelPause="0.5 0.5")");
    ASSERT_EQ(stateOf(node), "inAir");
    EXPECT_FLOAT_EQ(bodyOf(node)->gravityScale(), 3.0f);
    const float first = bodyOf(node)->angularVelocity();
    // Negative spin is clockwise. This first flop has already happened by the time the fish is
    // loaded, and the pause only separates it from the next.
    EXPECT_LE(first, -20.0f);
    EXPECT_GE(first, -25.0f);
    EXPECT_TRUE(the<KRN::TaskManager>()->isPending(movementOf(node)->flopTask()));
    endFrame(0.5);
    // The bound is just under the smallest kick of 20, to leave room for rounding. From -22, for
    // example, the spin must end above -2.1.
    EXPECT_GT(bodyOf(node)->angularVelocity() - first, 19.9f) << "against the spin";
    // A first flop of -25 answered by 20 would leave -5, while -20 answered by 25 would leave 5,
    // so the sign is not certain here. Setting 3 by hand makes it known, and the next flop must
    // bring the spin below -16.9.
    bodyOf(node)->setAngularVelocity(3.0f);
    endFrame(0.5);
    EXPECT_LT(bodyOf(node)->angularVelocity(), 3.0f - 19.9f);
}

TEST_F(SmallFishTest, LeavingTheWaterRestoresTheBodyAndReleasesTheRig)
{
    KRN::Node* node = swimmingFish(0.0f, 0.0f);
    // A value unlike the loaded damping of 0, so that the check below proves it was put back and
    // not just left alone.
    bodyOf(node)->setLinearDamping(9.0f);
    wet(node, false);
    machineOf(node)->update(KRN::UpdateStage::TickLogic);
    ASSERT_EQ(stateOf(node), "inAir");
    EXPECT_FLOAT_EQ(bodyOf(node)->linearDamping(), 0.0f);
    EXPECT_FLOAT_EQ(bodyOf(node)->gravityScale(), 3.0f);
    EXPECT_FALSE(animatorOf(node)->isRemoteControlled());
    EXPECT_TRUE(animatorOf(node)->mirrorAngles());
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(movementOf(node)->finTask()));
}

TEST_F(SmallFishTest, ADeadFishTurnsBellyUpOnlyUnderWater)
{
    KRN::Node* node = swimmingFish(0.0f, 0.0f);
    node->getComponent<Health>()->kill();
    // Killing changes the health only; the state machine needs a tick to move to "dead". Entering
    // that state halves the density from the loaded 1 and cancels both tasks.
    fishTick();
    ASSERT_EQ(stateOf(node), "dead");
    EXPECT_FLOAT_EQ(node->getComponent<KRN::Box2dFixture>()->density(), 0.5f);
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(movementOf(node)->finTask()));
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(movementOf(node)->flopTask()));
    // One more tick lets the movement update with the fish already dead, which is when it takes
    // over the rig. A target of pi is half a turn, and the small velocity factor makes the roll
    // slow.
    fishTick();
    KRN::PhysicsAnimator* animator = animatorOf(node);
    EXPECT_TRUE(animator->isRemoteControlled());
    EXPECT_FLOAT_EQ(animator->snapshotKeyframe().target, kFishTestPi);
    EXPECT_FLOAT_EQ(animator->snapshotKeyframe().maxTorqueFactor, 1.0f);
    EXPECT_FLOAT_EQ(animator->snapshotKeyframe().maxVelocityFactor, 0.01f);
    // Out of the water the rig is let go, but the state stays "dead" and does not fall back to
    // "inAir".
    wet(node, false);
    fishTick();
    EXPECT_FALSE(animator->isRemoteControlled());
    EXPECT_EQ(stateOf(node), "dead");
}

TEST_F(SmallFishTest, AFlipThresholdOfZeroMirrorsOnAnyMotionAgainstTheFacingAndStrokes)
{
    KRN::Node* node = swimmingFish(0.0f, 0.0f, R"(flipThreshold="0")");
    EnvironmentEars ears;
    ears.listen(node, {"fin"});
    // The fish faces right, so the slightest motion to the left is enough at a threshold of 0. The
    // flip follows the body's velocity, which is why it happens even with the pilot disabled.
    still(node, KRN::V2f(-0.001f, 0.0f));
    pilotOf(node)->setEnabled(false);
    movementOf(node)->update(KRN::UpdateStage::TickLogic);
    EXPECT_TRUE(node->getComponent<KRN::AnimationController>()->isFlipped());
    EXPECT_LT(node->scale().x, 0.0f);
    EXPECT_EQ(ears.names.size(), 1u);
    // Entering "swim" had scheduled a stroke. The one made by the flip replaces it, so none is
    // left pending.
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(movementOf(node)->finTask()));
}

TEST_F(SmallFishTest, TheTiltFollowsTheMotionWithinTheMaximumAngle)
{
    struct Case {
        KRN::V2f velocity;
        float target;
    };
    // The first slope is 0.3 / 3, an angle of about 0.1, which is used as it is. The other two are
    // 45 degrees, about 0.785 up or down, and are cut to 0.2 with the sign kept.
    const Case cases[] = {{{3.0f, 0.3f}, std::atan(0.1f)}, {{3.0f, 3.0f}, 0.2f}, {{3.0f, -3.0f}, -0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity.y);
        KRN::Node* node = swimmingFish(0.0f, 0.0f);
        still(node, c.velocity);
        movementOf(node)->update(KRN::UpdateStage::TickLogic);
        EXPECT_NEAR(animatorOf(node)->snapshotKeyframe().target, c.target, 1e-4f);
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(SmallFishTest, TheLiveFlipThresholdReturnsToTheSavedOneOnSave)
{
    KRN::Node* node = fish(0.0f, 0.0f, R"(flipThreshold="2")");
    FishMovement* m = movementOf(node);
    m->setLiveFlipThreshold(7.0f);
    EXPECT_FLOAT_EQ(m->flipThreshold(), 7.0f);
    the<KRN::EventManager>()->getEvent(KRN::Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_FLOAT_EQ(m->flipThreshold(), 2.0f);
    // Set again because the first event has already restored 2; otherwise the second event would
    // pass without doing anything.
    m->setLiveFlipThreshold(7.0f);
    the<KRN::EventManager>()->getEvent(KRN::Symbolize("transcendingNodeSaved"))->emit(nullptr);
    EXPECT_FLOAT_EQ(m->flipThreshold(), 2.0f);
}

TEST_F(SmallFishTest, AFishWithoutARequiredPartStaysInertAndSilent)
{
    // One layout lacks the body, one the pilot, and the last has nothing but the movement and the
    // state machine.
    const char* const layouts[] = {
        R"(<node name="bodiless"><Pilot enabled="true" direction="1 0"/><FishStateMachine/><AnimationController/>
            <PhysicsAnimator/><FishMovement/></node>)",
        R"(<node name="pilotless"><Box2dBody/><FishStateMachine/><AnimationController/><PhysicsAnimator/>
            <FishMovement/></node>)",
        R"(<node name="bare"><FishMovement/><FishStateMachine/></node>)",
    };
    for (const char* xml : layouts) {
        SCOPED_TRACE(xml);
        KRN::Node* node = load(xml);
        EXPECT_TRUE(movementOf(node)->inert());
        wet(node, true);
        fishTicks(3);
        // The node serves as its own intruder, simply to pass a valid pointer. The direct calls
        // below reach the stroke and the flop without an event or a task, and the long frame at
        // the end would run a task that had been scheduled by mistake.
        send(node, "fleeTrigger_onEnter", node);
        movementOf(node)->fin(1.0f);
        movementOf(node)->zappel();
        endFrame(10.0);
        KRN::NodeManager::destroy(node, false);
    }
    // Checked once after the loop, so a notification from any of the layouts fails the test.
    EXPECT_TRUE(notifications().empty());
}

} // namespace
} // namespace KorrinGames::Test
