// Buoyancy: the depth-scaled lift, the splash and the damping ease on
// entering, several waters at once, the bird's states, the alignment, and
// waters that go while something floats in them.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/environment/Buoyancy.h"
#include "Tarnvale/environment/Water.h"
#include "actions/ActionManager.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

#include <cmath>
#include <string>

namespace KorrinGames::Test {

namespace {

// Drives a Buoyancy component through a small physics world with gravity off and checks velocity,
// damping and depth against fixed figures. Floaters have collision filters that keep them clear of
// the waters, so a test reports entering and leaving by calling the component directly. One update
// at TickLogic applies the force and one physics step turns it into velocity, which the lift
// helper divides by the tick length. Damping eases move when a test advances the action manager.
// The bird tests add a state machine, whose current state decides whether the force applies.
constexpr float kBuoyancyTick = float(KRN::Korrin::TICK_DURATION);

class BuoyancyTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        // The base fixture has to come first because it starts the physics world. With gravity at
        // zero, a floater's change in velocity comes from buoyancy, splash or damping.
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        the<KRN::ActionManager>()->init();
    }
    void TearDown() override
    {
        // Running damping eases are stopped before the base fixture releases the components, so
        // none is left acting on a body that has gone.
        the<KRN::ActionManager>()->killAll();
        EnvironmentTest::TearDown();
    }

    // A water from y `bottom` up to `top`, x -10 to 10.
    static Water* water(const char* name, float bottom, float top)
    {
        const std::string b = std::to_string(bottom), t = std::to_string(top);
        // The path is a rectangle, so the surface lies at `top` and the height is `top` minus
        // `bottom`. The pond from -30 to 0 used below therefore makes a floater's depth equal to
        // -y.
        KRN::Node* node = load(std::string("<node name=\"") + name +
                               "\"><Box2dBody bodyType=\"static\" usePreSolveEvent=\"true\"/><Path points=\"-10 " + b +
                               ", 10 " + b + ", 10 " + t + ", -10 " + t +
                               "\"/><Box2dFixture collisionCategory=\"environment\" collisionMask=\"dynamic\"/>"
                               "<Trigger sensorizeFixture=\"false\"/><Water/></node>");
        return node->getComponent<Water>();
    }
    // A unit box of mass 1 that touches nothing (so no water lifts it),
    // with the configured damping 0.3 / 0.2.
    static KRN::Node* floater(const std::string& buoyancy = "", const std::string& extra = "")
    {
        // Box2D needs both fixtures' masks to accept the other. This mask names only "dynamic"
        // while the waters are "environment", so no contact arises and entries happen just when a
        // test calls them. `extra` goes in before Buoyancy and can add a movement or state
        // component.
        return load(R"(<node name="floater" position="0 -5"><Box2dBody linearDamping="0.3" angularDamping="0.2"/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="dynamic"/>)" +
                    extra + "<Buoyancy " + buoyancy + "/></node>");
    }
    static Buoyancy* buoyancyOf(KRN::Node* node) { return node->getComponent<Buoyancy>(); }
    // Sets the whole motion state, spin included, so nothing from an earlier step carries over.
    // Damping is left alone, and callers set it themselves where it matters.
    static void place(KRN::Node* node, KRN::V2f p, KRN::V2f v = KRN::V2f(0.0f, 0.0f), float angle = 0.0f)
    {
        KRN::Box2dBody* body = bodyOf(node);
        body->setPosition(p);
        body->setAngle(angle);
        body->setVelocity(v);
        body->setAngularVelocity(0.0f);
    }
    // The upward acceleration one update and step give a body at rest with
    // no damping (mass 1, so also the force).
    static float liftAt(KRN::Node* node, float y)
    {
        place(node, KRN::V2f(0.0f, y));
        // Damping would take away part of the velocity gained in the step and make the result read
        // too low. The change stays on the body afterwards.
        bodyOf(node)->setLinearDamping(0.0f);
        buoyancyOf(node)->update(KRN::UpdateStage::TickLogic);
        step();
        return bodyOf(node)->velocity().y / kBuoyancyTick;
    }
    static void advanceActions(float seconds)
    {
        // Time moves in slices of 0.05 s, so an ease passes through values in between. The 1e-4
        // margin keeps float rounding from adding a slice: 0.4 s gives exactly 8.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            the<KRN::ActionManager>()->advance(0.05f, 0.05f);
    }
};

TEST_F(BuoyancyTest, RegistersItsPropertiesInOrder)
{
    const std::vector<std::string> saved{"maxBuoyancyForce", "massIndependentForce", "maxBuoyancyDepth",
                                         "minBuoyancyFactor", "splashImpulse",       "splashDamping",
                                         "diveDamping",      "alignRotation",        "rotateTo"};
    // The live class lists the saved properties first and then five state values. Def carries the
    // saved ones alone, so a value added to one list but not the other, or put in another place,
    // fails here.
    std::vector<std::string> live = saved;
    for (const char* name : {"isInsideWater", "currentDepth", "aboveMaxBuoyancyDepth", "currentDepthPercent", "canFlap"})
        live.emplace_back(name);
    EXPECT_EQ(classPropertyNames("Buoyancy"), live);
    EXPECT_EQ(classPropertyNames("Buoyancy::Def"), saved);
}

TEST_F(BuoyancyTest, TheForceGrowsWithDepthDownToTheMaximumDepth)
{
    struct Case {
        const char* attributes;
        float depth;
        float force;
    };
    // The default rows fit a top force of 50, a share of 0.2 at the surface and full force from
    // depth 15. At 7.5 that is 50 * (0.2 + 0.8 * 0.5) = 30, and at 20 the share stays at 1. A
    // maximum depth of 0 gives full force at once, and a minimum factor of 1 removes the slope.
    const Case cases[] = {
        {"", 0.0f, 10.0f},
        {"", 7.5f, 30.0f},
        {"", 15.0f, 50.0f},
        {"", 20.0f, 50.0f},
        {"maxBuoyancyDepth=\"0\"", 0.0f, 50.0f},
        {"maxBuoyancyDepth=\"0\"", 3.0f, 50.0f},
        {"minBuoyancyFactor=\"1\"", 0.0f, 50.0f},
        {"minBuoyancyFactor=\"1\"", 6.0f, 50.0f},
        // Above the surface the distance counts as depth too.
        {"", -7.5f, 30.0f},
    };
    Water* pond = water("pond", -30.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " at depth " + std::to_string(c.depth));
        KRN::Node* node = floater(std::string("splashImpulse=\"0\" ") + c.attributes);
        buoyancyOf(node)->onWaterEntered(pond);
        // The tolerance is a thousandth of the expected force, since dividing a small velocity by
        // the tick length also magnifies its rounding error.
        EXPECT_NEAR(liftAt(node, -c.depth), c.force, c.force * 1e-3f);
        EXPECT_NEAR(buoyancyOf(node)->currentDepth(), std::fabs(c.depth), 1e-4f);
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(BuoyancyTest, AMassDependentForceGivesAHeavierBodyLessLift)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    KRN::Node* node = floater("massIndependentForce=\"false\" maxBuoyancyDepth=\"0\"");
    bodyOf(node)->body()->GetFixtureList()->SetDensity(4.0f);
    // Box2D does not recompute a body's mass when a fixture's density changes. Without this call
    // the mass would stay 1 and the lift would read 50 instead of 50 / 4 = 12.5.
    bodyOf(node)->resetMassData();
    buoyancyOf(node)->onWaterEntered(pond);
    EXPECT_NEAR(liftAt(node, -5.0f), 50.0f / 4.0f, 0.05f);
}

TEST_F(BuoyancyTest, OutsideWaterItStaysInactive)
{
    Buoyancy* b = buoyancyOf(floater());
    EXPECT_FALSE(b->active());
    // Activation from outside is refused while no water is listed, so the component cannot be
    // switched on in dry air.
    b->setActive(true);
    EXPECT_FALSE(b->active());
    EXPECT_FALSE(b->isInsideWater());
    EXPECT_EQ(b->currentDepthPercent(), 0.0f);
    EXPECT_FALSE(b->canFlap()) << "no bird state machine";
}

TEST_F(BuoyancyTest, TheSplashDependsOnTheFallingSpeedAndTheAngle)
{
    struct Case {
        float velocity;
        float angle;
        float rotateTo;
        float impulse;
    };
    // The figures fit a ramp from speed 10 to 40 that is capped at 50: falling at 25 gives (25 -
    // 10) / 30 * 50 = 25, and 60 gives no more than 40 does. The result is scaled by |cos(angle -
    // rotateTo)|, so 0.7 against 0.2 leaves 25 * 0.878, about 21.9. Rising bodies get no splash.
    const Case cases[] = {
        {-10.0f, 0.0f, 0.0f, 0.0f},
        {5.0f, 0.0f, 0.0f, 0.0f},
        {-25.0f, 0.0f, 0.0f, 25.0f},
        {-25.0f, 0.7f, 0.2f, 25.0f * std::fabs(std::cos(0.5f))},
        {-40.0f, 0.7f, 0.2f, 50.0f * std::fabs(std::cos(0.5f))},
        {-60.0f, 3.0f, 0.0f, 50.0f * std::fabs(std::cos(3.0f))},
    };
    Water* pond = water("pond", -30.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE("falling at " + std::to_string(c.velocity) + ", angle " + std::to_string(c.angle));
        KRN::Node* node = floater("rotateTo=\"" + std::to_string(c.rotateTo) + "\"");
        // Speed and angle must be set before the entry, because the splash is worked out from them
        // at that moment. No step follows, and with mass 1 the change in velocity equals the
        // impulse.
        place(node, KRN::V2f(0.0f, -1.0f), KRN::V2f(0.0f, c.velocity), c.angle);
        buoyancyOf(node)->onWaterEntered(pond);
        EXPECT_NEAR(bodyOf(node)->velocity().y - c.velocity, c.impulse, 1e-3f);
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(BuoyancyTest, TheSplashDampingEasesToTheDiveDamping)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    // The first number of diveDamping is linear and the second angular; a negative one means keep
    // what the body has.
    KRN::Node* node = floater("splashDamping=\"5\" diveDamping=\"1 -1\"");
    KRN::Box2dBody* body = bodyOf(node);
    buoyancyOf(node)->onWaterEntered(pond);
    EXPECT_FLOAT_EQ(body->linearDamping(), 5.0f);
    // After 0.4 s the ease must still be under way, strictly between 5 and 1. The next 0.5 s bring
    // it to 0.9 s in total, by when it has to have arrived.
    advanceActions(0.4f);
    EXPECT_GT(body->linearDamping(), 1.0f);
    EXPECT_LT(body->linearDamping(), 5.0f);
    advanceActions(0.5f);
    EXPECT_NEAR(body->linearDamping(), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.2f) << "a negative dive damping keeps the angular one";
}

TEST_F(BuoyancyTest, LeavingDuringTheEaseCancelsItAndRestoresTheConfiguredDamping)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    KRN::Node* node = floater("splashDamping=\"5\" diveDamping=\"1 4\"");
    KRN::Box2dBody* body = bodyOf(node);
    Buoyancy* b = buoyancyOf(node);
    b->onWaterEntered(pond);
    EXPECT_FLOAT_EQ(body->angularDamping(), 4.0f) << "a loose object takes the angular dive damping";
    advanceActions(0.4f);
    b->onWaterLeft(pond);
    EXPECT_FALSE(b->isInsideWater());
    EXPECT_FALSE(b->active());
    // An ease that survived the leaving would go on writing its own values during this time and
    // pull the damping away from the configured 0.3.
    advanceActions(0.6f);
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.3f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.2f);
}

TEST_F(BuoyancyTest, ASecondWaterNeitherSplashesNorDampsAndKeepsTheFirstSurfaceUntilItIsLeft)
{
    Water* first = water("first", -30.0f, 0.0f);
    Water* second = water("second", -30.0f, 4.0f);
    KRN::Node* node = floater("maxBuoyancyDepth=\"0\"");
    KRN::Box2dBody* body = bodyOf(node);
    Buoyancy* b = buoyancyOf(node);
    b->onWaterEntered(first);
    // Falling at 40 would earn the full splash on a first entry, and 7 is a damping that neither
    // the body nor the component is configured with. Both must come through the second entry
    // unchanged.
    place(node, KRN::V2f(0.0f, -1.0f), KRN::V2f(0.0f, -40.0f));
    body->setLinearDamping(7.0f);
    b->onWaterEntered(second);
    EXPECT_FLOAT_EQ(body->velocity().y, -40.0f);
    EXPECT_FLOAT_EQ(body->linearDamping(), 7.0f);
    EXPECT_EQ(b->surfaceWater(), first);

    b->onWaterLeft(first);
    EXPECT_TRUE(b->isInsideWater());
    EXPECT_TRUE(b->active());
    EXPECT_EQ(b->surfaceWater(), second);
    // Called for its update, which measures the depth anew. The second surface is at 4, so a body
    // at -1 is now 5 deep, where the first water would have given 1.
    liftAt(node, -1.0f);
    EXPECT_NEAR(b->currentDepth(), 5.0f, 1e-4f);
}

TEST_F(BuoyancyTest, DepthPercentDividesByTheWatersHeight)
{
    Water* deep = water("deep", -20.0f, 0.0f);
    KRN::Node* node = floater();
    Buoyancy* b = buoyancyOf(node);
    b->onWaterEntered(deep);
    liftAt(node, -5.0f);
    // Depth 5 in a water 20 high is 5 / 20 = 0.25. The height is the divisor here, not
    // maxBuoyancyDepth.
    EXPECT_NEAR(b->currentDepthPercent(), 0.25f, 1e-5f);
    b->onWaterLeft(deep);
    EXPECT_EQ(b->currentDepthPercent(), 0.0f);

    // A water without height reads 0 instead of dividing by zero.
    Water* flat = load(R"(<node name="flat" position="0 0"><Water/></node>)")->getComponent<Water>();
    b->onWaterEntered(flat);
    liftAt(node, -5.0f);
    EXPECT_EQ(b->currentDepthPercent(), 0.0f);
}

TEST_F(BuoyancyTest, AWaterDeletedWhileFloatingCountsAsLeft)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    KRN::Node* node = floater();
    KRN::Box2dBody* body = bodyOf(node);
    Buoyancy* b = buoyancyOf(node);
    b->onWaterEntered(pond);
    // No leave call follows, so the component has to notice by itself that a listed water is gone.
    KRN::NodeManager::destroy(pond->owner(), false);
    // Asked before the next update, while the list may still hold the deleted water, so the getter
    // must cope with that on its own.
    EXPECT_EQ(b->currentDepthPercent(), 0.0f);
    // The update drops the gone water and then does what leaving does: the component turns
    // inactive and the configured damping returns.
    b->update(KRN::UpdateStage::TickLogic);
    EXPECT_FALSE(b->isInsideWater());
    EXPECT_FALSE(b->active());
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.3f);
}

TEST_F(BuoyancyTest, LeavingAnUnknownWaterStillRestoresTheDampingWhenNoneIsListed)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    KRN::Node* node = floater();
    // Marker values that differ from the configured 0.3 and 0.2, so the restoring shows although
    // this water was never entered.
    bodyOf(node)->setLinearDamping(7.0f);
    bodyOf(node)->setAngularDamping(6.0f);
    buoyancyOf(node)->onWaterLeft(pond);
    EXPECT_FLOAT_EQ(bodyOf(node)->linearDamping(), 0.3f);
    EXPECT_FLOAT_EQ(bodyOf(node)->angularDamping(), 0.2f);
}

TEST_F(BuoyancyTest, WithoutABodyItStaysInertAndSilent)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    KRN::Node* node = load(R"(<node name="ghost"><Buoyancy/></node>)");
    Buoyancy* b = buoyancyOf(node);
    // Entering, updating, diving and leaving are each tried without a body. None may crash or
    // raise a notice, and the entry must not leave the node counted as inside.
    b->onWaterEntered(pond);
    b->update(KRN::UpdateStage::TickLogic);
    b->enterDive(nullptr);
    b->onWaterLeft(pond);
    EXPECT_FALSE(b->isInsideWater());
    EXPECT_TRUE(notifications().empty());
}

TEST_F(BuoyancyTest, AlignmentTurnsTowardsTheNearerOfTheAngleAndItsMirror)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    KRN::Node* node = floater("alignRotation=\"true\" rotateTo=\"0.5\" splashImpulse=\"0\"");
    Buoyancy* b = buoyancyOf(node);
    // The error is signed and measured to rotateTo or to pi - rotateTo, whichever is nearer. From
    // 2.5 the mirror 2.6416 is 0.1416 away while 0.5 is 2.0 away; from 0.3 the angle itself wins
    // with 0.2.
    EXPECT_NEAR(b->alignmentError(2.5f), 0.1416f, 1e-4f);
    EXPECT_NEAR(b->alignmentError(0.3f), 0.2f, 1e-5f);
    b->rotateTo = 3.14159265f / 2.0f;
    EXPECT_NEAR(b->alignmentError(0.0f), 3.14159265f / 2.0f, 1e-5f) << "a tie goes to the mirror angle";
    b->rotateTo = 0.5f;

    b->onWaterEntered(pond);
    place(node, KRN::V2f(0.0f, -5.0f), KRN::V2f(0.0f, 0.0f), 2.5f);
    // Entering may have changed the angular damping, so it is cleared to let the turn show
    // undiminished after a single step.
    bodyOf(node)->setAngularDamping(0.0f);
    b->update(KRN::UpdateStage::TickLogic);
    step();
    EXPECT_GT(bodyOf(node)->angularVelocity(), 0.0f) << "towards pi - 0.5, not back to 0.5";
}

TEST_F(BuoyancyTest, AFishDivingTakesTheDiveDampingUnlessItFellInFromTheAir)
{
    struct Case {
        const char* previous;
        float linear;
    };
    // Only the linear damping depends on where the fish came from. With "finning" as the previous
    // state it takes the 2 from diveDamping; after "inAir", or with no state given, the marker 7
    // stays. The angular 3 applies in all three cases.
    const Case cases[] = {{"inAir", 7.0f}, {"finning", 2.0f}, {nullptr, 7.0f}};
    Water* pond = water("pond", -30.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous ? c.previous : "no previous state");
        KRN::Node* node = floater(R"(diveDamping="2 3")", "<FishMovement/>");
        KRN::Box2dBody* body = bodyOf(node);
        buoyancyOf(node)->onWaterEntered(pond);
        EXPECT_FLOAT_EQ(body->angularDamping(), 0.2f) << "a fish keeps its angular damping on entering";
        body->setLinearDamping(7.0f);
        KRN::State previous(c.previous ? c.previous : "none");
        // The event's payload is the state being left, or null if there is none. It points to a
        // local that outlives the call.
        send(node, "enterSwim", c.previous ? &previous : nullptr);
        EXPECT_FLOAT_EQ(body->linearDamping(), c.linear);
        EXPECT_FLOAT_EQ(body->angularDamping(), 3.0f);
        KRN::NodeManager::destroy(node, false);
    }
    // Outside water a dive changes nothing.
    KRN::Node* dry = floater(R"(diveDamping="2 3")", "<FishMovement/>");
    KRN::State finning("finning");
    send(dry, "enterSwim", &finning);
    EXPECT_FLOAT_EQ(bodyOf(dry)->linearDamping(), 0.3f);
    EXPECT_FLOAT_EQ(bodyOf(dry)->angularDamping(), 0.2f);
}

// A bird floats only in "underWater" and not while grabbing a big fish.
class BuoyancyBirdTest : public BuoyancyTest {
protected:
    KRN::Node* bird()
    {
        // With a maximum depth of 0 the force is 50 at any depth, so the bird tests see either the
        // full force or none.
        KRN::Node* node = floater("maxBuoyancyDepth=\"0\" splashImpulse=\"0\"", "<BirdStateMachine/>");
        machine = node->getComponent<BirdStateMachine>();
        auto* grabbing = new KRN::AnimationState("bigFishGrabbing");
        machine->machine()->registerState(grabbing);
        // Grabbing is made a child of "underWater", so a check that merely asks whether the bird
        // is somewhere below that state would let it through. The force has to exclude it by
        // itself.
        grabbing->setParent(machine->machine()->getState("underWater"));
        return node;
    }
    // Null until bird() has run, which a test must call before it changes states.
    BirdStateMachine* machine = nullptr;
};

TEST_F(BuoyancyBirdTest, OnlyABirdUnderWaterAndNotGrabbingABigFishGetsTheForce)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    KRN::Node* node = bird();
    Buoyancy* b = buoyancyOf(node);
    b->onWaterEntered(pond);
    machine->changeState(KRN::Symbolize("fly"));
    EXPECT_NEAR(liftAt(node, -5.0f), 0.0f, 1e-4f);
    EXPECT_EQ(b->currentDepth(), 0.0f);
    machine->changeState(KRN::Symbolize("underWater"));
    EXPECT_NEAR(liftAt(node, -5.0f), 50.0f, 0.05f);
    machine->changeState(KRN::Symbolize("bigFishGrabbing"));
    // The body now sits at -7, but the depth stays at the 5 measured under water, which shows that
    // the update stops before measuring.
    EXPECT_NEAR(liftAt(node, -7.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(b->currentDepth(), 5.0f, 1e-4f) << "not updated while grabbing";
    machine->changeState(KRN::Symbolize("waterDamage"));
    EXPECT_NEAR(liftAt(node, -7.0f), 0.0f, 1e-4f);
}

TEST_F(BuoyancyBirdTest, AWaterFlapIsAllowedOncePerEntry)
{
    Water* pond = water("pond", -30.0f, 0.0f);
    KRN::Node* node = bird();
    Buoyancy* b = buoyancyOf(node);
    b->onWaterEntered(pond);
    machine->changeState(KRN::Symbolize("underWater"));
    EXPECT_TRUE(b->canFlap());
    machine->changeState(KRN::Symbolize("swim"));
    EXPECT_FALSE(b->canFlap()) << "only exactly in underWater";
    machine->changeState(KRN::Symbolize("underWater"));
    // Uses up the flap for this stay in the water. The state remains "underWater", so the refusal
    // that follows comes from the flap and not from the state.
    send(node, "enterWaterflap", nullptr);
    EXPECT_FALSE(b->canFlap());
    b->onWaterLeft(pond);
    // A fresh entry gives the flap back without any change of state.
    b->onWaterEntered(pond);
    EXPECT_TRUE(b->canFlap());
}

} // namespace
} // namespace KorrinGames::Test
