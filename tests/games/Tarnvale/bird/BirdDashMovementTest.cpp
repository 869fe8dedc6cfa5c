// The bird's dash on a real body: the slow-motion wind-up turned past the
// target, the launch, the end of the flight, the hit in the dash trigger,
// the ways out of "dash" and what a missing companion does.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/BirdDashMovement.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

constexpr float dashTestPi = 3.14159265f;

} // namespace

// Fixture that runs a dash one phase at a time: bird() loads it, setDashTarget() aims it, windUp()
// takes the machine to "buildupDash" and launch() on to "dash". Each helper needs the state the
// one before it left, so the order matters. Game time (endFrame), the machine (machineTick) and
// the dash's control step (control) are advanced separately, which lets a test look between an
// event and the state change it brings about.
class BirdDashMovementTest : public EnvironmentTest {
public:
    // Set by bird() and valid until the test destroys that node; tests that loop call bird() again
    // for a fresh set.
    KRN::Node* m_bird = nullptr;
    KRN::Box2dBody* m_body = nullptr;
    BirdDashMovement* m_dash = nullptr;
    BirdStateMachine* m_machine = nullptr;
    Pilot* m_pilot = nullptr;

    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // No gravity in the world, so the velocities checked come from the dash or from a test's
        // own setVelocity().
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }

    // Loads a bird at rest at (0, 10), with extra spliced in before the closing tag as further
    // components or child nodes. The expected numbers below rest on that position: a target of (8,
    // 10) is level and to the right, angle 0, and the origin is straight below.
    void bird(const std::string& extra = "")
    {
        m_bird = load(R"(<node name="bird" position="0 10"><Box2dBody gravityScale="0" allowSleep="false"/>
            <Path points="0.5 0, 0.35 0.35, 0 0.5, -0.35 0.35, -0.5 0, -0.35 -0.35, 0 -0.5, 0.35 -0.35"/>
            <Box2dFixture shapeType="circle" density="3" collisionCategory="player" collisionMask="environment"/>
            <Pilot/><Health healthMax="10"/><Stunnable/><PhysicsAnimator/><BirdFlyingMovement/><BirdFoldMovement/>
            <Grabable/><BirdDashMovement/><BirdStateMachine/>)" +
                      extra + "</node>");
        ASSERT_NE(m_bird, nullptr);
        m_body = bodyOf(m_bird);
        m_dash = m_bird->getComponent<BirdDashMovement>();
        m_machine = m_bird->getComponent<BirdStateMachine>();
        m_pilot = m_bird->getComponent<Pilot>();
        m_pilot->setEnabled(true);
        ASSERT_EQ(current(), "fly");
    }
    std::string current() const { return m_machine->currentStateName().c_str(); }
    // Changes state directly, without a request from the pilot, to leave the dash in ways the dash
    // itself does not ask for.
    void putIn(const char* state) { m_machine->changeState(KRN::Symbolize(state)); }
    // Updates the state machine alone: no physics step, so position and velocity can be read just
    // as a state change left them.
    void machineTick() { m_machine->update(KRN::UpdateStage::TickLogic); }
    bool flightActive() const { return m_bird->getComponent<BirdFlyingMovement>()->active(); }
    KRN::PhysicsAnimator* animator() const { return m_bird->getComponent<KRN::PhysicsAnimator>(); }
    // The pilot asks for a dash; the machine starts the wind-up.
    void windUp()
    {
        m_pilot->isDashing = true;
        // Too slow to glide, "fly" turns to "flutter" first.
        for (int i = 0; i < 3 && current() != "buildupDash"; ++i)
            machineTick();
        ASSERT_EQ(current(), "buildupDash");
        // The request is dropped once it is granted, so that a machine back in "fly" is not asked
        // for a second dash.
        m_pilot->isDashing = false;
        // The wind-up starts from rest, which keeps the bird at (0, 10) until the launch.
        m_body->setVelocity(KRN::V2f(0.0f, 0.0f));
    }
    // The wind-up's game time passes and the machine launches.
    void launch()
    {
        // The wind-up lasts longer than 0.29 and at most 0.31, as the launch test below brackets
        // it. The frame's end lets "buildupDashFinished" go out; the machine acts on it only at
        // its next tick, so both calls are needed.
        endFrame(0.31);
        machineTick();
        ASSERT_EQ(current(), "dash");
    }
};

TEST_F(BirdDashMovementTest, TheWindUpSlowsTimeAndTurnsPastTheTarget)
{
    // Facing right and mirrored: the target is at angle 0 both times, yet the wind-up aims a
    // quarter of pi past it, and the sign follows the x scale: +pi/4 for 1, -pi/4 for -1.
    for (float xScale : {1.0f, -1.0f}) {
        bird();
        m_bird->setScale(KRN::V2f(xScale, 1.0f));
        m_dash->setDashTarget(KRN::V2f(8.0f, 10.0f));
        EXPECT_TRUE(m_dash->canDash());
        windUp();
        EXPECT_FALSE(m_dash->canDash());
        EXPECT_FALSE(flightActive());
        // Heavy damping holds the bird during the wind-up; the tests below see it go back to 0
        // afterwards.
        EXPECT_FLOAT_EQ(m_body->linearDamping(), 100.0f);
        // Clears any request already made, so the 0.1 read next must come from this one control().
        the<KRN::GameClock>()->setTimeScaleFactor(KRN::GameClock::NO_TIME_SCALE_REQUEST);
        control();
        EXPECT_FLOAT_EQ(the<KRN::GameClock>()->timeScaleFactor(), 0.1f);
        EXPECT_TRUE(animator()->isRemoteControlled());
        EXPECT_FALSE(animator()->mirrorAngles());
        EXPECT_NEAR(animator()->snapshotKeyframe().target, xScale * dashTestPi / 4.0f, 1e-5f) << xScale;
        KRN::NodeManager::destroy(m_bird, false);
    }
}

TEST_F(BirdDashMovementTest, TheLaunchShovesAtTheTargetAndSnapsTheAngle)
{
    struct Row {
        const char* name;
        bool targetWritten;
        KRN::V2f velocity;
        float angle;
    };
    // The launch speed is 100 along the unit way to the target. From (0, 10) to (8, 10) that is
    // (100, 0) at angle 0; to the unwritten target, the origin, the way is (0, -1), giving (0,
    // -100) at -pi/2.
    for (const Row& row : {Row{"8 to the right", true, {100.0f, 0.0f}, 0.0f},
                           Row{"never written: the origin, below", false, {0.0f, -100.0f}, -dashTestPi / 2.0f}}) {
        bird();
        if (row.targetWritten)
            m_dash->setDashTarget(KRN::V2f(8.0f, 10.0f));
        EnvironmentEars ears;
        ears.listen(m_bird, {"buildupDashFinished"});
        windUp();
        // Turned away from both expected angles, so that the first row's 0 shows a real snap and
        // not an angle left untouched.
        m_body->setAngle(0.5f);
        // 0.29 is still too early; the further 0.02 makes 0.31 and brings exactly one finish
        // event.
        endFrame(0.29);
        EXPECT_TRUE(ears.names.empty()) << row.name;
        endFrame(0.02);
        ASSERT_EQ(ears.names.size(), 1u) << row.name;
        EXPECT_EQ(ears.payloads[0], m_dash);
        // The event alone does not launch: entering "dash" on this tick does. No physics step
        // follows, so the velocity read is the launch velocity itself.
        machineTick();
        ASSERT_EQ(current(), "dash");
        EXPECT_NEAR(m_body->velocity().x, row.velocity.x, 1e-3f) << row.name;
        EXPECT_NEAR(m_body->velocity().y, row.velocity.y, 1e-3f) << row.name;
        EXPECT_NEAR(m_body->angle(), row.angle, 1e-5f) << row.name;
        EXPECT_NEAR(animator()->snapshotKeyframe().target, row.angle, 1e-5f) << row.name;
        EXPECT_FLOAT_EQ(m_body->linearDamping(), 0.0f) << "the saved damping is back";
        EXPECT_EQ(m_dash->dashStart(), KRN::V2f(0.0f, 10.0f));
        EXPECT_FALSE(m_dash->canDash());
        KRN::NodeManager::destroy(m_bird, false);
    }
}

TEST_F(BirdDashMovementTest, TheFlightEndsAfterMaxDistanceAndTheDampingChangesNothing)
{
    std::vector<float> ends;
    // Two dampings ten times apart must give the same flight; the last check compares the two end
    // distances exactly.
    for (float damping : {5.0f, 50.0f}) {
        bird();
        m_dash->getProperty("dashDamping")->setValue(m_dash, &damping);
        m_dash->setDashTarget(KRN::V2f(8.0f, 10.0f));
        windUp();
        launch();
        EnvironmentEars ears;
        ears.listen(m_bird, {"dashFinished"});
        // The distance covered when each tick's control ran.
        std::vector<float> covered;
        // The cap of 100 ticks makes a dash that never ends fail the count below instead of
        // looping for ever.
        while (ears.names.empty() && covered.size() < 100) {
            // Taken before the tick, so it is the distance that tick's control sees; the first
            // entry is 0.
            covered.push_back(glm::length(m_bird->worldPosition() - KRN::V2f(0.0f, 10.0f)));
            tick();
        }
        ASSERT_EQ(ears.names.size(), 1u);
        EXPECT_EQ(ears.payloads[0], m_dash);
        // 100 units a second: ended by the first control that saw more than 10.
        ASSERT_GE(covered.size(), 2u);
        // A tick covers 100 / 180, about 0.556, so 18 ticks come to about 10, right at the limit.
        // Checking the last distance and the one before it against 10 avoids a fixed tick count
        // that rounding could shift by one.
        EXPECT_GT(covered.back(), 10.0f) << damping;
        EXPECT_LE(covered[covered.size() - 2], 10.0f) << damping;
        // The first entry precedes any movement, hence size() - 1 steps. Braking by either damping
        // would fall short of this straight line.
        EXPECT_NEAR(covered.back(), 100.0f / 180.0f * float(covered.size() - 1), 1e-3f) << "unbraked";
        ends.push_back(covered.back());
        machineTick();
        EXPECT_EQ(current(), "fly");
        // Stopped dead and handed back.
        EXPECT_NEAR(glm::length(m_body->velocity()), 0.0f, 1e-4f);
        EXPECT_TRUE(m_dash->canDash());
        EXPECT_TRUE(flightActive());
        EXPECT_FALSE(animator()->isRemoteControlled());
        KRN::NodeManager::destroy(m_bird, false);
    }
    EXPECT_EQ(ends[0], ends[1]);
}

TEST_F(BirdDashMovementTest, BelowTwoUnitsASecondItEndsEveryTick)
{
    bird();
    m_dash->setDashTarget(KRN::V2f(8.0f, 10.0f));
    windUp();
    launch();
    EnvironmentEars ears;
    ears.listen(m_bird, {"dashFinished"});
    // The bird has not moved since the launch, so the distance limit cannot end the dash here;
    // only the speed can.
    m_body->setVelocity(KRN::V2f(2.0f, 0.0f));
    control();
    EXPECT_TRUE(ears.names.empty()) << "2 is not below 2";
    m_body->setVelocity(KRN::V2f(1.9f, 0.0f));
    // The machine is not ticked, so the bird stays in "dash" and both slow controls send the
    // event: two controls, two events.
    control();
    control();
    EXPECT_EQ(ears.names.size(), 2u);
}

TEST_F(BirdDashMovementTest, AHitDamagesOnceEndsTheDashAndReportsAKill)
{
    // The hit takes 10: a health of 10 is used up and adds "killed", while 25 leaves 15 and the
    // prey lives.
    for (float health : {10.0f, 25.0f}) {
        bird();
        m_dash->setDashTarget(KRN::V2f(8.0f, 10.0f));
        // From the bird at (0, 10) the prey lies at offset (3, 4), length 5, unit way (0.6, 0.8).
        // Times the default push of 0.05 that is (0.03, 0.04): the push follows the way to the
        // prey, not the level flight.
        KRN::Node* prey = load(R"(<node name="prey" position="3 14"><Health healthMax="30"/></node>)");
        prey->getComponent<Health>()->getProperty("health")->setValue(prey->getComponent<Health>(), &health);
        EnvironmentEars birdEars;
        birdEars.listen(m_bird, {"dashFinished", "dashHit", "killed"});
        std::vector<Damage> received;
        EnvironmentEars preyEars;
        preyEars.onHear = [&](const std::string&, void* payload) {
            // Copied while the event is being heard, so the checks after send() do not depend on
            // how long the payload lives.
            received.push_back(*static_cast<const Damage*>(payload));
        };
        preyEars.listen(prey, {"damage"});

        windUp();
        send(m_bird, "dashTrigger_onEnter", prey);
        EXPECT_TRUE(received.empty()) << "ignored in the wind-up";
        EXPECT_TRUE(birdEars.names.empty());
        launch();
        send(m_bird, "dashTrigger_onEnter", prey);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].kind, Damage::Ballistic);
        EXPECT_FLOAT_EQ(received[0].amount, 10.0f);
        EXPECT_FLOAT_EQ(received[0].recoverDuration, 1.0f);
        EXPECT_FLOAT_EQ(received[0].angularImpulse, 1.0f);
        EXPECT_NEAR(received[0].impulse.x, 0.03f, 1e-6f) << "the unit way times the default push";
        EXPECT_NEAR(received[0].impulse.y, 0.04f, 1e-6f);
        const bool dead = health <= 10.0f;
        // The order counts: the dash is finished before the hit is reported, and a kill comes
        // last.
        std::vector<std::string> expected{"dashFinished", "dashHit"};
        if (dead)
            expected.push_back("killed");
        EXPECT_EQ(birdEars.names, expected) << health;
        EXPECT_EQ(birdEars.payloads[0], m_dash);
        EXPECT_EQ(birdEars.payloads[1], prey);
        if (dead) {
            EXPECT_EQ(birdEars.payloads[2], prey);
        }
        // The "dashFinished" sent by the hit is what brings the machine back to "fly", with no
        // distance covered.
        machineTick();
        EXPECT_EQ(current(), "fly");
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(prey, false);
    }
}

// A hit pushes by "hitImpulse" along the unit way to what it meets: the
// stun of what it meets scales it (a player's bird by 400), so a level
// sizes it; given none it pushes by 0.05 (the case above).
TEST_F(BirdDashMovementTest, AHitPushesByItsHitImpulse)
{
    bird();
    const float push = 0.2f;
    ASSERT_TRUE(m_bird->setPropertyValue("BirdDashMovement", "hitImpulse", &push));
    m_dash->setDashTarget(KRN::V2f(8.0f, 10.0f));
    KRN::Node* prey = load(R"(<node name="prey" position="3 14"><Health healthMax="30"/></node>)");
    std::vector<Damage> received;
    EnvironmentEars preyEars;
    preyEars.onHear = [&](const std::string&, void* payload) { received.push_back(*static_cast<const Damage*>(payload)); };
    preyEars.listen(prey, {"damage"});
    windUp();
    launch();
    send(m_bird, "dashTrigger_onEnter", prey);
    ASSERT_EQ(received.size(), 1u);
    // The unit way is (0.6, 0.8) again, so a push of 0.2 gives (0.12, 0.16).
    EXPECT_NEAR(received[0].impulse.x, 0.12f, 1e-6f);
    EXPECT_NEAR(received[0].impulse.y, 0.16f, 1e-6f);
}

TEST_F(BirdDashMovementTest, CutShortByAGrabThereIsNoLaunchAndLeavingRestores)
{
    bird();
    m_dash->setDashTarget(KRN::V2f(8.0f, 10.0f));
    EnvironmentEars ears;
    ears.listen(m_bird, {"buildupDashFinished"});
    windUp();
    control();
    EXPECT_TRUE(animator()->isRemoteControlled());
    // Some speed to lose, so that the zero checked below shows that leaving the wind-up stops the
    // body.
    m_body->setVelocity(KRN::V2f(0.5f, 0.0f));
    putIn("grabbed");
    // Far beyond the wind-up's 0.31, so a finish task still pending would have run by now.
    endFrame(1.0);
    EXPECT_TRUE(ears.names.empty()) << "the finish task was cancelled";
    EXPECT_NEAR(glm::length(m_body->velocity()), 0.0f, 1e-4f) << "no launch; stopped";
    EXPECT_FLOAT_EQ(m_body->linearDamping(), 0.0f);
    EXPECT_TRUE(m_dash->canDash());
    EXPECT_TRUE(flightActive());
    EXPECT_FALSE(animator()->isRemoteControlled());

    // Out of "dash" by a stun: can dash again too.
    putIn("fly");
    // A second wind-up and launch on the same bird also shows that the cancelled one left nothing
    // behind that blocks the next.
    windUp();
    launch();
    EXPECT_FALSE(m_dash->canDash());
    putIn("stunned");
    EXPECT_TRUE(m_dash->canDash());
}

TEST_F(BirdDashMovementTest, ItHidesItsContrailAndTriangleOnLoading)
{
    bird(R"(<node name="dashContrail"><ParticleSystem needsCamera="false"/></node>
        <node name="dashTriangle"><SpriteRenderer needsCamera="false"/></node>)");
    // Read straight after loading, before any dash, so nothing but the loading can have hidden
    // them.
    EXPECT_FALSE(m_bird->getChild(KRN::Symbolize("dashContrail"), false)->getComponent<KRN::ParticleSystem>()->enabled());
    EXPECT_FALSE(
        m_bird->getChild(KRN::Symbolize("dashTriangle"), false)->getComponent<KRN::SpriteRenderer>()->visible());
}

TEST_F(BirdDashMovementTest, AMissingCompanionIsReportedOnceAndItNeverDashes)
{
    // The whole text is matched, so the list of missing companions and its order are part of the
    // check; the Pilot is present and is not named.
    const auto isLone = [](const std::string& text) {
        return text == "BirdDashMovement: no Box2dBody, BirdStateMachine, PhysicsAnimator, BirdFlyingMovement; it does "
                       "not dash";
    };
    // Counted beforehand, so that only reports added by this node are measured.
    const std::size_t before = timesGiven(isLone);
    KRN::Node* lone = load(R"(<node name="lone"><Pilot/><BirdDashMovement/></node>)");
    ASSERT_NE(lone, nullptr);
    auto* dash = lone->getComponent<BirdDashMovement>();
    EXPECT_FALSE(dash->active());
    EXPECT_FALSE(dash->canDash());
    dash->setActive(true);
    EXPECT_FALSE(dash->active());
    // With no state machine on the node, the test sends the state events itself. They and the
    // trigger must pass without effect and without a second report.
    send(lone, "enterBuildupDash", nullptr);
    send(lone, "exitBuildupDash", nullptr);
    send(lone, "exitDash", nullptr);
    send(lone, "dashTrigger_onEnter", lone);
    // Gives a finish task, had the wind-up event scheduled one, time to run before the reports are
    // counted.
    endFrame(1.0);
    EXPECT_EQ(timesGiven(isLone), before + 1);
}

} // namespace KorrinGames::Test
