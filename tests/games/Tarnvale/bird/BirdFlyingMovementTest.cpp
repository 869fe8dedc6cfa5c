// The bird's flight on a real body: glide speed, posture, the flap cycle and
// its impulse, the forces of a tick (trajectory, thrust, wind, buoyancy),
// the flap capacitor and sound, and the saved speeds.
#include "games/Tarnvale/environment/EnvironmentFixture.h"
#include "games/Tarnvale/wind/WindFixture.h"

#include "Tarnvale/bird/BirdFacing.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdGroundMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Water.h"
#include "common/TestSupport.h"
#include "components/animation/AnimationController.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/Capacitor.h"
#include "graphics/AnimationManager.h"

#include <box2d/b2_contact.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

constexpr float flightTestPi = 3.14159265f;

std::string flyingBirdXml(const std::string& extra)
{
    return R"(<node name="bird" position="0 10"><Box2dBody gravityScale="0" allowSleep="false"/>
        <Path points="0.5 0, 0.35 0.35, 0 0.5, -0.35 0.35, -0.5 0, -0.35 -0.35, 0 -0.5, 0.35 -0.35"/>
        <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>
        <Pilot/><Health healthMax="10"/><Stunnable/><PhysicsAnimator/><BirdFlyingMovement/><CarriedByWind/>
        <BirdStateMachine/>)" +
           extra + "</node>";
}

} // namespace

class BirdFlyingMovementTest : public EnvironmentTest {
public:
    // The wind the bird's CarriedByWind reads, painted into a grid.
    WindGridSupport m_wind;
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        m_wind.start();
    }
    void TearDown() override
    {
        m_wind.stop();
        EnvironmentTest::TearDown();
    }
    KRN::Node* m_bird = nullptr;
    KRN::Box2dBody* m_body = nullptr;
    BirdFlyingMovement* m_flight = nullptr;
    BirdStateMachine* m_machine = nullptr;
    Pilot* m_pilot = nullptr;

    void bird(const std::string& extra = "")
    {
        m_bird = load(flyingBirdXml(extra));
        ASSERT_NE(m_bird, nullptr);
        m_body = bodyOf(m_bird);
        m_flight = m_bird->getComponent<BirdFlyingMovement>();
        m_machine = m_bird->getComponent<BirdStateMachine>();
        m_pilot = m_bird->getComponent<Pilot>();
        ASSERT_EQ(std::string(m_machine->currentStateName().c_str()), "fly");
    }
    void putIn(const char* state) { m_machine->changeState(KRN::Symbolize(state)); }
    std::string current() const { return m_machine->currentStateName().c_str(); }
    void steer(KRN::V2f direction, bool enabled = true)
    {
        m_pilot->setDirection(direction);
        m_pilot->setEnabled(enabled);
    }
    void machineTick() { m_machine->update(KRN::UpdateStage::TickLogic); }
    // The force of one tick's control, read back from the velocity it gave.
    KRN::V2f force()
    {
        const KRN::V2f before = m_body->velocity();
        control();
        step();
        return (m_body->velocity() - before) * m_body->mass() / float(KRN::Korrin::TICK_DURATION);
    }
    float torque()
    {
        const float before = m_body->angularVelocity();
        control();
        step();
        return (m_body->angularVelocity() - before) * m_body->body()->GetInertia() /
               float(KRN::Korrin::TICK_DURATION);
    }
    float postureTarget() { return m_bird->getComponent<KRN::PhysicsAnimator>()->snapshotKeyframe().target; }
};

TEST_F(BirdFlyingMovementTest, GlideVelocityStartsAHairAboveMaxVelocity)
{
    bird();
    for (auto [speed, glides] : {std::pair{85.0f, false}, {85.01f, true}, {0.0f, false}}) {
        m_body->setVelocity(KRN::V2f(speed, 0.0f));
        bool value = !glides;
        ASSERT_TRUE(m_bird->getPropertyValue("BirdFlyingMovement", "hasGlideVelocity", &value));
        EXPECT_EQ(value, glides) << speed;
    }
}

TEST_F(BirdFlyingMovementTest, ThePostureTurnsLessTowardsThePilotTheFasterTheBirdFlies)
{
    for (auto [speed, target] : {std::pair{60.0f, 3.0f * flightTestPi / 8.0f}, {0.0f, flightTestPi / 2.0f}}) {
        bird();
        steer(KRN::V2f(0.0f, 1.0f));
        m_body->setVelocity(KRN::V2f(speed, 0.0f));
        control();
        auto* animator = m_bird->getComponent<KRN::PhysicsAnimator>();
        EXPECT_TRUE(animator->isRemoteControlled()) << speed;
        EXPECT_FALSE(animator->mirrorAngles()) << "the flight steers world angles itself";
        EXPECT_NEAR(postureTarget(), target, 1e-4f) << speed;
        EXPECT_NEAR(m_flight->flapDirection().y, 1.0f, 1e-6f);
        // Leaving active flight hands the mirroring back.
        putIn("idleAir");
        EXPECT_TRUE(animator->mirrorAngles());
        KRN::NodeManager::destroy(m_bird, false);
    }
}

TEST_F(BirdFlyingMovementTest, TheFlapDurationGrowsWithSpeedAndZeroGlideTakesTheLongest)
{
    for (auto [glide, duration] : {std::pair{60.0f, 0.55f}, {0.0f, 0.8f}}) {
        bird();
        m_flight->setSavedMaxGlideVelocity(glide);
        m_body->setVelocity(KRN::V2f(30.0f, 0.0f));
        m_pilot->setIsFlapping(true);
        EXPECT_NEAR(m_flight->flapDuration(), duration, 1e-6f) << glide;
        KRN::NodeManager::destroy(m_bird, false);
    }
}

TEST_F(BirdFlyingMovementTest, TheFlapCycleGivesTheImpulseAlongTheFlapDirection)
{
    bird();
    steer(KRN::V2f(0.0f, 1.0f));
    control(); // the flap direction follows the pilot
    m_body->setVelocity(KRN::V2f(0.0f, 0.0f));
    EnvironmentEars ears;
    ears.listen(m_bird, {"buildupFlap"});
    m_pilot->setIsFlapping(true);
    EXPECT_EQ(ears.names, std::vector<std::string>{"buildupFlap"});
    machineTick(); // fly's own rule first: too slow to glide
    machineTick();
    ASSERT_EQ(current(), "buildupFlap");
    send(m_bird, "buildupFlapFinished", nullptr);
    machineTick();
    ASSERT_EQ(current(), "doTheFlap");
    const KRN::V2f kick = m_body->velocity() * m_body->mass();
    EXPECT_NEAR(kick.x, 0.0f, 1e-3f);
    EXPECT_NEAR(kick.y, 70.0f, 1e-3f);
    send(m_bird, "doTheFlapFinished", nullptr);
    machineTick();
    EXPECT_EQ(current(), "finishFlap");
    send(m_bird, "finishFlapFinished", nullptr);
    machineTick();
    EXPECT_EQ(current(), "fly");
}

TEST_F(BirdFlyingMovementTest, AFlapFromIdleAirIsHalfAndThrustWaitsForFly)
{
    bird();
    steer(KRN::V2f(0.0f, 0.0f), false);
    putIn("idleAir");
    control(); // the flap direction is the heading (1, 0)
    m_pilot->setIsFlapping(true);
    EXPECT_TRUE(m_flight->idleAirFlap());
    machineTick();
    ASSERT_EQ(current(), "buildupFlap");
    send(m_bird, "buildupFlapFinished", nullptr);
    machineTick();
    ASSERT_EQ(current(), "doTheFlap");
    EXPECT_NEAR(m_body->velocity().x * m_body->mass(), 35.0f, 1e-3f);

    // At rest, steering up: no thrust while the idle-air flap lasts.
    m_body->setVelocity(KRN::V2f(0.0f, 0.0f));
    steer(KRN::V2f(0.0f, 1.0f));
    const KRN::V2f none = force();
    EXPECT_NEAR(glm::length(none), 0.0f, 1e-3f);
    machineTick(); // the enabled pilot ends the idle-air flap
    ASSERT_EQ(current(), "fly");
    EXPECT_FALSE(m_flight->idleAirFlap());
    m_body->setVelocity(KRN::V2f(0.0f, 0.0f));
    m_body->setAngle(0.0f);
    const KRN::V2f thrust = force();
    EXPECT_NEAR(thrust.x, 85.0f / 3.0f * 1.25f, 1e-2f) << "along the heading, not yet taking off";
}

TEST_F(BirdFlyingMovementTest, TakingOffFromIdleAirThrustsAlongTheFlapDirectionForHalfASecond)
{
    bird();
    steer(KRN::V2f(0.0f, 1.0f), false);
    putIn("idleAir");
    steer(KRN::V2f(0.0f, 1.0f));
    machineTick();
    ASSERT_EQ(current(), "fly");
    EXPECT_TRUE(m_flight->takingOff());
    const float acceleration = 85.0f / 3.0f * 1.25f;
    KRN::V2f f = force();
    EXPECT_NEAR(f.x, 0.0f, 1e-2f);
    EXPECT_NEAR(f.y, acceleration, 1e-2f);
    endFrame(0.49);
    EXPECT_TRUE(m_flight->takingOff());
    endFrame(0.02);
    EXPECT_FALSE(m_flight->takingOff());
    m_body->setVelocity(KRN::V2f(0.0f, 0.0f));
    m_body->setAngle(0.0f);
    f = force();
    EXPECT_NEAR(f.x, acceleration, 1e-2f);
}

TEST_F(BirdFlyingMovementTest, OneTicksForcesByState)
{
    struct Row {
        const char* name;
        std::function<void(BirdFlyingMovementTest*)> setUp;
        KRN::V2f force;
        float torque;
    };
    auto wind = [](BirdFlyingMovementTest* t, KRN::V2f w) { t->m_wind.paintEverywhere(w); };
    auto bathAt = [](BirdFlyingMovementTest* t, float below) {
        t->steer(KRN::V2f(0.0f, 0.0f), false);
        send(t->m_bird, "waterEntered", nullptr);
        t->putIn("bath");
        t->m_body->setPosition(KRN::V2f(0.0f, 10.0f - below));
    };
    const std::vector<Row> rows{
        {"a disabled pilot brakes to rest",
         [](BirdFlyingMovementTest* t) {
             t->steer(KRN::V2f(1.0f, 0.0f), false);
             t->m_body->setVelocity(KRN::V2f(10.0f, 0.0f));
         },
         {-70.0f, 0.0f}, 0.0f},
        {"bath 1.5 below the entry", [=](BirdFlyingMovementTest* t) { bathAt(t, 1.5f); }, {0.0f, 45.0f}, 0.0f},
        {"bath 3 below", [=](BirdFlyingMovementTest* t) { bathAt(t, 3.0f); }, {0.0f, 90.0f}, 0.0f},
        {"bath 6 below", [=](BirdFlyingMovementTest* t) { bathAt(t, 6.0f); }, {0.0f, 90.0f}, 0.0f},
        {"bath 1 above", [=](BirdFlyingMovementTest* t) { bathAt(t, -1.0f); }, {0.0f, -30.0f}, 0.0f},
        {"swimming half a second after entering",
         [](BirdFlyingMovementTest* t) {
             t->steer(KRN::V2f(0.0f, 0.0f), false);
             send(t->m_bird, "waterEntered", nullptr);
             t->putIn("swim");
             endFrame(0.5);
         },
         {0.0f, 45.0f}, 0.0f},
        {"side wind turns and pushes",
         [=](BirdFlyingMovementTest* t) {
             t->steer(KRN::V2f(0.0f, 0.0f), false);
             wind(t, KRN::V2f(0.0f, 12.0f));
         },
         {0.0f, 14.0f}, 2.0f},
        {"counter-wind only pushes, twice",
         [=](BirdFlyingMovementTest* t) {
             t->steer(KRN::V2f(0.0f, 0.0f), false);
             const float twice = 2.0f;
             t->m_flight->getProperty("counterWindFactor")->setValue(t->m_flight, &twice);
             wind(t, KRN::V2f(-12.0f, 0.0f));
         },
         {-24.0f, 0.0f}, 0.0f},
    };
    for (const Row& row : rows) {
        the<KRN::GameClock>()->setCurrentTime(0.0);
        m_wind.paintEverywhere(KRN::V2f(0.0f, 0.0f));
        bird();
        row.setUp(this);
        const KRN::V2f velocity = m_body->velocity();
        const float spin = m_body->angularVelocity();
        control();
        step();
        const float dt = float(KRN::Korrin::TICK_DURATION);
        const KRN::V2f f = (m_body->velocity() - velocity) * m_body->mass() / dt;
        const float tau = (m_body->angularVelocity() - spin) * m_body->body()->GetInertia() / dt;
        EXPECT_NEAR(f.x, row.force.x, 0.05f) << row.name;
        EXPECT_NEAR(f.y, row.force.y, 0.05f) << row.name;
        EXPECT_NEAR(tau, row.torque, 0.01f) << row.name;
        KRN::NodeManager::destroy(m_bird, false);
    }
}

TEST_F(BirdFlyingMovementTest, TheCapacitorsFloorFollowsTheSpeedAndZeroScalesGiveItsCapacity)
{
    struct Row {
        float glide;
        float factor;
        float minCharge;
    };
    for (const Row& row : {Row{60.0f, 1.0f, 0.5f}, Row{0.0f, 1.0f, 10.0f}, Row{60.0f, 0.0f, 10.0f}}) {
        bird(R"(<Capacitor name="flapImpulseCapacitor"/>)");
        m_flight->setSavedMaxGlideVelocity(row.glide);
        m_flight->getProperty("fullImpulseSpeedFactor")->setValue(m_flight, &row.factor);
        steer(KRN::V2f(0.0f, 0.0f), false);
        m_body->setVelocity(KRN::V2f(30.0f, 0.0f));
        control();
        auto* capacitor = m_bird->getComponent<KRN::Capacitor>();
        float minCharge = -1.0f;
        capacitor->getProperty("minCharge")->getValue(capacitor, &minCharge);
        EXPECT_FLOAT_EQ(minCharge, row.minCharge) << row.glide << " " << row.factor;
        EXPECT_FLOAT_EQ(capacitor->currentCharge(), row.minCharge);
        KRN::NodeManager::destroy(m_bird, false);
    }
}

TEST_F(BirdFlyingMovementTest, TheFlapSoundIsLouderTheMoreTheFlapGained)
{
    bird();
    // Never flapped: the speed alone, 42.5 of 85.
    m_body->setVelocity(KRN::V2f(42.5f, 0.0f));
    send(m_bird, "enterDoTheFlap", nullptr);
    EXPECT_NEAR(m_flight->lastFlapVolume(), 0.3f, 1e-5f);
    EXPECT_NEAR(m_body->velocity().x, 42.5f, 1e-4f) << "no impulse before the first flap";
    // Flapped: a gain of 17.5 is half of half the impulse. Start against the
    // flap direction so that the impulse gains exactly that much speed.
    const float kick = 70.0f / m_body->mass();
    const float start = (17.5f - kick) / 2.0f;
    m_body->setVelocity(KRN::V2f(start, 0.0f));
    m_pilot->setIsFlapping(true);
    send(m_bird, "enterDoTheFlap", nullptr);
    EXPECT_NEAR(m_flight->lastFlapVolume(), 0.75f, 1e-3f);
}

TEST_F(BirdFlyingMovementTest, ASaveRestoresTheSavedSpeeds)
{
    bird();
    m_flight->setImpulse(100.0f);
    m_flight->setMaxVelocity(50.0f);
    m_flight->setMaxGlideVelocity(20.0f);
    EXPECT_FLOAT_EQ(m_flight->getMaxAcceleration(), 50.0f / 3.0f * 1.25f);
    the<KRN::EventManager>()->getEvent(KRN::Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_FLOAT_EQ(m_flight->impulse(), 70.0f);
    EXPECT_FLOAT_EQ(m_flight->maxVelocity(), 85.0f);
    EXPECT_FLOAT_EQ(m_flight->maxGlideVelocity(), 60.0f);
    EXPECT_FLOAT_EQ(m_flight->getMaxAcceleration(), 85.0f / 3.0f * 1.25f);
    // Writing through the property sets both.
    const float v = 40.0f;
    m_flight->getProperty("maxVelocity")->setValue(m_flight, &v);
    EXPECT_FLOAT_EQ(m_flight->savedMaxVelocity(), 40.0f);
    // A time to full speed of 0 would divide by zero: refused with a log line.
    const std::size_t logStart = KRN::Test::readFile(logger.path()).size();
    m_flight->setSavedTimeToFullspeed(0.0f);
    EXPECT_FLOAT_EQ(m_flight->timeToFullspeed(), 3.0f);
    EXPECT_NE(KRN::Test::readFile(logger.path()).substr(logStart).find("a timeToFullspeed of 0 is refused"),
              std::string::npos);
}

TEST_F(BirdFlyingMovementTest, CarryingPreyUnderWaterADownwardTurnPointsStraightUp)
{
    for (bool carrying : {true, false}) {
        KRN::Node* prey = load(R"(<node name="prey" position="5 10"><Box2dBody gravityScale="0"/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/><Box2dFixture density="1"/><Grabable/></node>)");
        bird("<Grabber/>");
        if (carrying)
            m_bird->getComponent<Grabber>()->grabTarget(prey->getComponent<Grabable>(), KRN::V2f(0.0f, 0.0f), false);
        steer(KRN::V2f(0.0f, 0.0f), false);
        putIn("swim");
        m_body->setVelocity(KRN::V2f(0.0f, 5.0f));
        control();
        EXPECT_NEAR(postureTarget(), flightTestPi / 2.0f, 1e-4f);
        m_body->setVelocity(KRN::V2f(0.0f, -5.0f));
        control();
        EXPECT_NEAR(postureTarget(), carrying ? flightTestPi / 2.0f : -flightTestPi / 2.0f, 1e-4f) << carrying;
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(prey, false);
    }
}

// A bird facing left (its node mirrored) dives from flight into water: the
// water steering keeps aiming at world angles, so the body turns towards its
// course and not towards the course's mirror image.
TEST_F(BirdFlyingMovementTest, ABirdFacingLeftSteersUnmirroredUnderWater)
{
    bird();
    m_bird->setScale(KRN::V2f(-1.0f, 1.0f));
    auto* animator = m_bird->getComponent<KRN::PhysicsAnimator>();
    const float course = -3.0f * flightTestPi / 4.0f; // down and to the left
    steer(KRN::V2f(-1.0f, -1.0f));
    m_body->setAngle(course - 0.3f);
    m_body->setVelocity(KRN::V2f(-5.0f, -5.0f));
    control();
    ASSERT_TRUE(animator->isRemoteControlled());
    putIn("swim"); // "exitActiveFlight" hands the mirroring back
    m_body->setAngularVelocity(0.0f);
    m_body->setVelocity(KRN::V2f(-5.0f, -5.0f));
    control();
    EXPECT_FALSE(animator->mirrorAngles());
    EXPECT_NEAR(postureTarget(), course, 1e-4f);
    animator->update(KRN::UpdateStage::TickLogic);
    step();
    EXPECT_GT(m_body->angularVelocity(), 0.0f) << "0.3 anticlockwise to its course, not 1.27 clockwise to the mirror";
}

// Idle in the air, on the ground or spring-locked, a body that no animation
// turns is held upright in its facing: level when it faces right or is
// mirrored across its up axis, a half turn round when mirrored across its
// heading (which it then reaches the short way). Dead, it is let go.
TEST_F(BirdFlyingMovementTest, AtRestABodyNoAnimationTurnsIsHeldUprightInItsFacing)
{
    struct Row {
        const char* state;
        KRN::V2f scale;
        bool held;
        float target;
        float turn; // the sign of the first tick's turn from 2.5
    };
    const std::vector<Row> rows{
        {"idleAir", {1.0f, 1.0f}, true, 0.0f, -1.0f},
        {"idleGround", {1.0f, -1.0f}, true, flightTestPi, 1.0f},
        {"springLocked", {-1.0f, 1.0f}, true, 0.0f, -1.0f},
        {"dead", {1.0f, 1.0f}, false, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        bird();
        auto* animator = m_bird->getComponent<KRN::PhysicsAnimator>();
        steer(KRN::V2f(1.0f, 0.0f));
        control();
        ASSERT_TRUE(animator->isRemoteControlled()) << "steered in flight";
        m_bird->setScale(row.scale);
        steer(KRN::V2f(0.0f, 0.0f), false);
        putIn(row.state);
        m_body->setAngle(2.5f);
        m_body->setAngularVelocity(0.0f);
        control();
        EXPECT_EQ(animator->isRemoteControlled(), row.held) << row.state;
        if (row.held) {
            EXPECT_NEAR(postureTarget(), row.target, 1e-6f) << row.state;
            EXPECT_FALSE(animator->mirrorAngles()) << "a world angle";
        }
        animator->update(KRN::UpdateStage::TickLogic);
        step();
        const float spin = m_body->angularVelocity();
        EXPECT_EQ((spin > 0.0f) - (spin < 0.0f), int(row.turn)) << row.state;
        KRN::NodeManager::destroy(m_bird, false);
    }
}

// One facing for the air and the ground: standing on level ground, the
// ground movement holds the bird at the angle at which the flight holds it
// upright, however its rig is mirrored, also while a flip begun in the air
// is under way (the facing is the rig's mirror now, BirdFacing).
TEST_F(BirdFlyingMovementTest, OnLevelGroundTheWalkHoldsTheBirdAsTheFlightHoldsItUpright)
{
    struct Row {
        const char* rig;
        const char* scale;
        bool flipX;
        bool flipping; // a smooth flip started, the rig not mirrored yet
        float upright;
        bool facesLeft;
    };
    const Row rows[] = {
        {"facing right", "1 1", false, false, 0.0f, false},
        {"mirrored across its heading", "1 -1", false, false, flightTestPi, true},
        {"mirrored across its up axis", "-1 1", true, false, 0.0f, true},
        {"turning left in the air", "1 1", false, true, 0.0f, false},
        {"turning right in the air", "1 -1", false, true, flightTestPi, true},
        {"turning right, mirrored across its up axis", "-1 1", true, true, 0.0f, true},
    };
    for (const Row& row : rows) {
        std::string xml = flyingBirdXml(std::string(R"(<AnimationController flipX=")") +
                                        (row.flipX ? "true" : "false") + R"("/><BirdGroundMovement/>)");
        xml.replace(xml.find(R"(position="0 10")"), 15, std::string(R"(position="0 10" scale=")") + row.scale + R"(")");
        m_bird = load(xml);
        ASSERT_NE(m_bird, nullptr) << row.rig;
        m_body = bodyOf(m_bird);
        m_machine = m_bird->getComponent<BirdStateMachine>();
        m_pilot = m_bird->getComponent<Pilot>();
        auto* controller = m_bird->getComponent<KRN::AnimationController>();
        ASSERT_NE(controller, nullptr);
        if (row.flipping)
            controller->flip();
        EXPECT_EQ(BirdFacing::facesLeft(*m_bird), row.facesLeft) << row.rig;
        steer(KRN::V2f(0.0f, 0.0f), false);
        putIn("idleGround");
        control();
        const float flight = postureTarget();
        const float ground = m_bird->getComponent<BirdGroundMovement>()->standingAngle(KRN::V2f(0.0f, 1.0f));
        EXPECT_NEAR(flight, row.upright, 1e-5f) << row.rig;
        EXPECT_NEAR(ground, row.upright, 1e-5f) << row.rig << ": the ground's standing angle";
        KRN::NodeManager::destroy(m_bird, false);
    }
}

// At rest a body that its own animation turns is handed back to it.
TEST_F(BirdFlyingMovementTest, AtRestABodyThatItsAnimationTurnsIsHandedBackToIt)
{
    // The manager lives for this case only: it goes, after the bird that
    // plays its animation, even when an assertion ends the case early.
    struct Animations {
        BirdFlyingMovementTest& test;
        KRN::AnimationManager* manager = Singleton<KRN::AnimationManager>::instance();
        explicit Animations(BirdFlyingMovementTest& t) : test(t) { manager->init(); }
        ~Animations()
        {
            if (test.m_bird)
                KRN::NodeManager::destroy(test.m_bird, false);
            test.m_bird = nullptr;
            Singleton<KRN::AnimationManager>::destroyInstance();
        }
    } animations(*this);
    KRN::Animation::Def def;
    def.type = KRN::Animation::Physics;
    def.keyframes.resize(2);
    def.keyframes[1].index = 10;
    KRN::Animation* standing = animations.manager->load(KRN::FixedSymbolize("standing"), &def);
    ASSERT_NE(standing, nullptr);
    bird();
    auto* animator = m_bird->getComponent<KRN::PhysicsAnimator>();
    animator->playAnimation(standing);
    steer(KRN::V2f(1.0f, 0.0f));
    control();
    ASSERT_TRUE(animator->isRemoteControlled()) << "steered in flight";
    steer(KRN::V2f(0.0f, 0.0f), false);
    putIn("idleGround");
    control();
    EXPECT_FALSE(animator->isRemoteControlled());
    EXPECT_EQ(animator->currentAnimation(), standing);
}

// A flap in another creature's grip pushes its carrier: the first holder,
// not a creature that let go and is still listed before it.
TEST_F(BirdFlyingMovementTest, AFlapInAGripPushesTheHolderNotOneThatLetGo)
{
    for (const bool formerListedFirst : {false, true}) {
        SCOPED_TRACE(formerListedFirst);
        bird("<Grabable/>");
        auto carrier = [this](const char* name, const char* at) {
            return load(std::string("<node name=\"") + name + "\" position=\"" + at +
                        R"("><Box2dBody gravityScale="0" allowSleep="false"/>
                <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/><Box2dFixture density="1"
                collisionCategory="creature" collisionMask="none"/><Grabber/></node>)");
        };
        KRN::Node* former = carrier("former", "-20 10");
        KRN::Node* holder = carrier("holder", "20 10");
        auto* grabable = m_bird->getComponent<Grabable>();
        if (formerListedFirst) {
            holdBy(former, grabable);
            letGoUnheard(former);
        }
        holdBy(holder, grabable);
        putIn("grabbed");
        steer(KRN::V2f(1.0f, 0.0f));
        send(m_bird, "flapStarted", nullptr);
        step();
        EXPECT_GT(bodyOf(holder)->velocity().x, 0.0f) << "pushed along the pilot's direction";
        EXPECT_EQ(bodyOf(former)->velocity(), KRN::V2f(0.0f, 0.0f)) << "let go: not a carrier";
        for (KRN::Node* n : {m_bird, former, holder})
            KRN::NodeManager::destroy(n, false);
    }
}

TEST_F(BirdFlyingMovementTest, WithoutItsCompanionsItReportsOnceAndSkipsTheirWork)
{
    KRN::Node* lone = load(R"(<node name="lone"><BirdFlyingMovement/></node>)");
    ASSERT_NE(lone, nullptr);
    int reports = 0;
    for (const auto& n : notifications())
        reports += n.text.find("BirdFlyingMovement: no Box2dBody, BirdStateMachine, Pilot, PhysicsAnimator") == 0
                       ? n.count
                       : 0;
    EXPECT_EQ(reports, 1);
    ticks(3);
    send(lone, "flapStarted", nullptr);
    send(lone, "enterDoTheFlap", nullptr);
    send(lone, "enterFly", nullptr);
    send(lone, "enterIdleAir", nullptr);
    send(lone, "waterEntered", nullptr);
    EXPECT_TRUE(lone->getComponent<BirdFlyingMovement>()->hasFlapped());
}

// Steering into a wall turns along it at the same strength, keeping a
// little into it; straight in, away from it or more than 60 degrees in, the
// direction stays as steered.
TEST_F(BirdFlyingMovementTest, SteeringIntoAWallTurnsAlongItAtTheSameStrength)
{
    const KRN::V2f eastWall(-1.0f, 0.0f); // a wall east of the bird: its normal points west
    struct Case {
        const char* what;
        KRN::V2f p, n;
        bool slides;
    };
    const Case cases[] = {
        {"up and into it", {0.7071f, 0.7071f}, eastWall, true},
        {"down and into it", {0.7071f, -0.7071f}, eastWall, true},
        {"twice as strong", {1.4142f, 1.4142f}, eastWall, true},
        {"into a west wall", {-0.7071f, 0.7071f}, {1.0f, 0.0f}, true},
        {"straight in", {1.0f, 0.0f}, eastWall, false},
        {"more than 60 degrees in", {0.9f, 0.4359f}, eastWall, false},
        {"away from it", {-0.7071f, 0.7071f}, eastWall, false},
        {"along it", {0.0f, 1.0f}, eastWall, false},
        {"no direction", {0.0f, 0.0f}, eastWall, false},
    };
    for (const Case& c : cases) {
        KRN::V2f p = c.p;
        const float strength = glm::length(c.p);
        EXPECT_EQ(BirdFlyingMovement::guideAlong(&c.n, 1, strength, p), c.slides) << c.what;
        if (!c.slides) {
            EXPECT_EQ(p, c.p) << c.what;
            continue;
        }
        EXPECT_NEAR(glm::length(p), strength, 1e-4f) << c.what;
        const float into = -glm::dot(p, c.n) / strength;
        EXPECT_GT(into, 0.0f) << c.what << ": keeps to the wall";
        EXPECT_LT(into, 0.1f) << c.what << ": but mostly along it";
        EXPECT_GT(glm::dot(p, c.p), 0.0f) << c.what << ": the way it steered along the wall";
    }
}

// Which faces guide: the level's ("environment"), still or moved by the
// level (a platform, a lift), but no loose thing in flight (a coin: of the
// category "dynamic" too), nor water. Up and Right into a wall east of the
// bird is guided up along it, and a guided face holds no friction.
TEST_F(BirdFlyingMovementTest, TheLevelsFacesGuideStillOrMovingButNoLooseThing)
{
    struct Row {
        const char* what;
        const char* body;
        const char* category;
        bool guided;
    };
    const Row rows[] = {
        {"a still wall", R"(bodyType="static")", "environment", true},
        {"a wall the level moves", R"(bodyType="kinematic")", "environment", true},
        {"a coin in flight", R"(gravityScale="0")", "environment,dynamic", false},
        {"water", R"(bodyType="static")", "environment,water", false},
    };
    for (const Row& row : rows) {
        bird();
        m_bird->getComponent<KRN::Box2dFixture>()->setFriction(0.3f);
        // Its west face meets the bird's circle, 0.5 east of its middle.
        KRN::Node* wall = load(std::string(R"(<node name="wall"><Box2dBody )") + row.body +
                               R"(/><Path points="0.49 5, 2 5, 2 15, 0.49 15"/><Box2dFixture density="1" friction="0.8" collisionCategory=")" +
                               row.category + R"(" collisionMask="player"/></node>)");
        ASSERT_NE(wall, nullptr) << row.what;
        step();
        b2Contact* contact = nullptr;
        for (b2ContactEdge* e = m_body->body()->GetContactList(); e; e = e->next)
            if (e->other == bodyOf(wall)->body() && e->contact->IsTouching())
                contact = e->contact;
        ASSERT_NE(contact, nullptr) << row.what;
        const float friction = contact->GetFriction();
        ASSERT_GT(friction, 0.0f) << row.what;
        steer(KRN::V2f(0.7071f, 0.7071f));
        control();
        EXPECT_EQ(contact->GetFriction() == 0.0f, row.guided) << row.what;
        const float heading = postureTarget();
        EXPECT_EQ(std::fabs(heading - 0.5f * flightTestPi) < std::fabs(heading - 0.25f * flightTestPi), row.guided)
            << row.what << ": turning towards " << heading;
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(wall, false);
    }
}

// With every face the bird touches: a ceiling guides as a wall does; wedged
// between two faces (the forest's old pocket: an unseen wall west, the edge
// of a yard wall below east) a way out is taken however little of the
// direction points along it, and a direction with no way out stays a push.
TEST_F(BirdFlyingMovementTest, SteeringIntoFacesItTouchesTakesTheWayTheyLeaveFree)
{
    const KRN::V2f ceiling(0.0f, -1.0f), westWall(1.0f, 0.0f), eastWall(-1.0f, 0.0f);
    const KRN::V2f edge = glm::normalize(KRN::V2f(-0.88f, 0.47f)); // a corner below east, from it to the bird
    const float r = 0.7071f;
    struct Case {
        const char* what;
        std::vector<KRN::V2f> faces;
        KRN::V2f p;
        bool guided;
        KRN::V2f along; // the way it is guided (unit), when it is
    };
    const Case cases[] = {
        {"up and right under a ceiling", {ceiling}, {r, r}, true, {1.0f, 0.0f}},
        {"up and left under a ceiling", {ceiling}, {-r, r}, true, {-1.0f, 0.0f}},
        {"straight up into a ceiling", {ceiling}, {0.0f, 1.0f}, false, {}},
        {"wedged, right: up over the edge", {westWall, edge}, {1.0f, 0.0f}, true, {0.47f, 0.88f}},
        {"wedged, up and left: up the wall", {westWall, edge}, {-r, r}, true, {0.0f, 1.0f}},
        {"wedged, up: off both", {westWall, edge}, {0.0f, 1.0f}, false, {}},
        {"wedged, left: into the wall", {westWall, edge}, {-1.0f, 0.0f}, false, {}},
        {"wedged, down and right: no way out", {westWall, edge}, {r, -r}, false, {}},
        {"wedged, down: no way out", {westWall, edge}, {0.0f, -1.0f}, false, {}},
        {"the edge alone, right: more than 60 degrees in", {edge}, {1.0f, 0.0f}, false, {}},
        {"in a corner under the ceiling, up and right", {ceiling, eastWall}, {r, r}, false, {}},
        {"in a corner under the ceiling, right", {ceiling, eastWall}, {1.0f, 0.0f}, false, {}},
        {"in a corner under the ceiling, down and right: down the wall", {ceiling, eastWall}, {r, -r}, true,
         {0.0f, -1.0f}},
        {"two faces of one wall", {westWall, westWall}, {-r, r}, true, {0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        KRN::V2f p = c.p;
        const float strength = glm::length(c.p);
        EXPECT_EQ(BirdFlyingMovement::guideAlong(c.faces.data(), int(c.faces.size()), strength, p), c.guided)
            << c.what;
        if (!c.guided) {
            EXPECT_EQ(p, c.p) << c.what;
            continue;
        }
        EXPECT_NEAR(glm::length(p), strength, 1e-4f) << c.what;
        EXPECT_GT(glm::dot(glm::normalize(p), glm::normalize(c.along)), 0.99f)
            << c.what << ": " << p.x << ", " << p.y;
        for (const KRN::V2f& n : c.faces)
            EXPECT_GT(glm::dot(p, n), -0.1f * strength) << c.what << ": mostly clear of every face";
    }
}

namespace {

// A wall east of the flying bird, its face a hair inside the bird's circle,
// so that the two touch.
const char* const eastWallXml = R"(<node name="wall" position="1.49 10"><Box2dBody bodyType="static"/>
    <Path points="-1 -5, 1 -5, 1 5, -1 5"/>
    <Box2dFixture collisionCategory="environment" collisionMask="player"/></node>)";

} // namespace

// In the water, afloat ("bath") the bird stays afloat without a key and
// with one that pushes into a wall it touches; a key with a way to go, or
// the claws reaching out, swims. Swimming, letting go floats it, so does a
// key into the wall; the claws reaching keep it swimming, a flap comes
// first.
TEST_F(BirdFlyingMovementTest, AfloatOnlyAKeyWithAWayToGoOrTheClawsSwimOff)
{
    struct Row {
        const char* name;
        const char* from;
        KRN::V2f direction; // zero: no key, the pilot disabled
        bool wall;
        bool pushing;
        const char* to;
        bool grabbing = false;
        bool flapping = false;
    };
    const float r = 0.7071f;
    const Row rows[] = {
        {"afloat, let go", "bath", {0.0f, 0.0f}, false, false, "bath"},
        {"afloat, a key with a way to go", "bath", {1.0f, 0.0f}, false, false, "swim"},
        {"afloat, a key into the wall", "bath", {1.0f, 0.0f}, true, true, "bath"},
        {"afloat, more than 60 degrees into the wall", "bath", {0.9f, -0.4359f}, true, true, "bath"},
        {"afloat, up along the wall", "bath", {r, r}, true, false, "swim"},
        {"afloat, away from the wall", "bath", {-1.0f, 0.0f}, true, false, "swim"},
        {"afloat, the claws reaching", "bath", {0.0f, 0.0f}, false, false, "swim", true},
        {"swimming, let go", "swim", {0.0f, 0.0f}, false, false, "bath"},
        {"swimming, let go, the claws reaching", "swim", {0.0f, 0.0f}, false, false, "swim", true},
        {"swimming, a key into the wall", "swim", {1.0f, 0.0f}, true, true, "bath"},
        {"swimming, a key into the wall, the claws reaching", "swim", {1.0f, 0.0f}, true, true, "swim", true},
        {"swimming, a key with a way to go", "swim", {-1.0f, 0.0f}, true, false, "swim"},
        {"swimming, let go, a flap first", "swim", {0.0f, 0.0f}, false, false, "buildupWaterflap", false, true},
    };
    for (const Row& row : rows) {
        bird();
        KRN::Node* wall = row.wall ? load(eastWallXml) : nullptr;
        m_bird->addTags(Water::UnderwaterTag, false);
        putIn(row.from);
        const bool enabled = row.direction != KRN::V2f(0.0f, 0.0f);
        steer(row.direction, enabled);
        m_pilot->setIsGrabbing(row.grabbing);
        step(); // the bird meets the wall
        control();
        EXPECT_EQ(m_flight->isPushingIntoFace(), row.pushing) << row.name;
        bool property = !row.pushing;
        EXPECT_TRUE(m_bird->getPropertyValue("BirdFlyingMovement", "isPushingIntoFace", &property));
        EXPECT_EQ(property, row.pushing) << row.name;
        m_pilot->setIsFlapping(row.flapping);
        machineTick();
        EXPECT_EQ(current(), row.to) << row.name;
        KRN::NodeManager::destroy(m_bird, false);
        if (wall)
            KRN::NodeManager::destroy(wall, false);
    }
}

// Afloat, a key into a wall the bird touches presses it there gently (at
// 1 unit a second against its trajectory pull), so that it keeps touching;
// let go, or with a key that has a way to go, it is braked to rest.
TEST_F(BirdFlyingMovementTest, AfloatAKeyIntoAWallPressesItThere)
{
    struct Row {
        const char* name;
        KRN::V2f direction;
        float push; // along x
    };
    const Row rows[] = {{"into the wall", {1.0f, 0.0f}, 7.0f}, {"twice as hard into it", {2.0f, 0.0f}, 7.0f},
                        {"let go", {0.0f, 0.0f}, 0.0f}};
    for (const Row& row : rows) {
        bird();
        KRN::Node* wall = load(eastWallXml);
        m_bird->addTags(Water::UnderwaterTag, false);
        send(m_bird, "waterEntered", nullptr);
        putIn("bath");
        steer(row.direction, row.direction != KRN::V2f(0.0f, 0.0f));
        step(); // the bird meets the wall
        m_body->setVelocity(KRN::V2f(0.0f, 0.0f));
        m_body->setAngularVelocity(0.0f);
        control();
        // The wall goes before the step, so that the push shows as speed.
        KRN::NodeManager::destroy(wall, false);
        step();
        const float push = m_body->velocity().x * m_body->mass() / float(KRN::Korrin::TICK_DURATION);
        EXPECT_NEAR(push, row.push, 0.05f) << row.name;
        EXPECT_EQ(current(), "bath") << row.name;
        KRN::NodeManager::destroy(m_bird, false);
    }
}

// Afloat the bird has its own gravity, however it came into the water;
// swimming on, and out of idling in the air into the water, it has the
// water's; out of the water its own again.
TEST_F(BirdFlyingMovementTest, AfloatItHasItsOwnGravityAndInTheWaterTheWaters)
{
    bird();
    m_body->setSavedGravityScale(0.5f);
    steer(KRN::V2f(0.0f, 0.0f), false);
    putIn("idleAir");
    EXPECT_FLOAT_EQ(m_body->gravityScale(), 0.2f) << "idle in the air";
    // Into the water, as the water does it: the tag, then its gravity.
    m_bird->addTags(Water::UnderwaterTag, false);
    m_body->setGravityScale(Water::GravityScale);
    putIn("nosedive"); // out of idling in the air, still in the water
    EXPECT_FLOAT_EQ(m_body->gravityScale(), Water::GravityScale) << "the water's kept";
    putIn("swim");
    putIn("bath");
    EXPECT_FLOAT_EQ(m_body->gravityScale(), 0.5f) << "afloat: its own, also swum in";
    putIn("swim");
    EXPECT_FLOAT_EQ(m_body->gravityScale(), Water::GravityScale) << "swimming on: the water's";
    putIn("bath");
    m_bird->removeTags(Water::UnderwaterTag, false);
    putIn("idleAir");
    EXPECT_FLOAT_EQ(m_body->gravityScale(), 0.2f);
    putIn("fly");
    EXPECT_FLOAT_EQ(m_body->gravityScale(), 0.5f) << "out of the water: its own";
}

// Off the float by a key the bird swims along its steered course, for
// half a second, not along the heading it floated with: Left from floating
// facing right pulls it left at once, never right. The claws reaching take
// it off with no course of their own.
TEST_F(BirdFlyingMovementTest, OffTheFloatItSwimsItsCourseFirst)
{
    for (const bool byKey : {true, false}) {
        bird();
        m_bird->addTags(Water::UnderwaterTag, false);
        steer(KRN::V2f(0.0f, 0.0f), false);
        send(m_bird, "waterEntered", nullptr);
        putIn("bath");
        m_body->setAngle(0.0f); // afloat facing right
        m_body->setVelocity(KRN::V2f(0.0f, 0.0f));
        if (byKey)
            steer(KRN::V2f(-1.0f, 0.0f));
        else
            m_pilot->setIsGrabbing(true);
        machineTick();
        ASSERT_EQ(current(), "swim") << byKey;
        EXPECT_EQ(m_flight->takingOff(), byKey);
        if (!byKey) {
            KRN::NodeManager::destroy(m_bird, false);
            continue;
        }
        // Its lift has it rising: the first tick's pull goes left.
        m_body->setVelocity(KRN::V2f(0.0f, 1.0f));
        m_body->setAngularVelocity(0.0f);
        EXPECT_LT(force().x, -5.0f) << "towards the key, not along the heading";
        endFrame(0.49);
        EXPECT_TRUE(m_flight->takingOff());
        endFrame(0.02);
        EXPECT_FALSE(m_flight->takingOff());
        KRN::NodeManager::destroy(m_bird, false);
    }
}

} // namespace KorrinGames::Test
