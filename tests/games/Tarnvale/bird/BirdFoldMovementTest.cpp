// The bird's folded-wing movement on a real body in a world with gravity
// (0, -30): the nosedive servo and the skydive fall, the posture, which
// states switch it on and off, the death events, the saved speeds and what
// a missing companion does.
#include "games/Tarnvale/environment/EnvironmentFixture.h"
#include "games/Tarnvale/wind/WindFixture.h"

#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdFoldMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "components/animation/PhysicsAnimator.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelState.h"

#include <algorithm>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Checks one movement component by loading a whole bird from XML, driving its state machine and
// pilot by hand, and reading back velocities, switches and properties. The fixture's bird() loads
// a fresh node and caches its components; putIn() then changes state, and that change decides
// whether the fold or the flight is switched on. Forces are judged through expectAcceleration(),
// which sets a velocity, runs one tick and divides the change by the tick's length. The flags that
// allow a dive, folding or above the clouds, have to be set before the state changes, because they
// are read on entry.
constexpr float foldTestPi = 3.14159265f;

// A level state of a given kind that loads nothing.
class FoldTestLevel : public KRN::LevelState {
public:
    FoldTestLevel() : KRN::LevelState({}) {}
    // Empty overrides leave changeState() with nothing to run here; the tests need the level only
    // for its kind.
    void onEnter() override {}
    void onExit() override {}
};

} // namespace

class BirdFoldMovementTest : public EnvironmentTest {
public:
    // These pointers are filled by bird() and belong to the loaded node, so they dangle once
    // NodeManager::destroy() has taken it. A loop that destroys its bird has to call bird() again
    // before using them.
    KRN::Node* m_bird = nullptr;
    KRN::Box2dBody* m_body = nullptr;
    BirdFoldMovement* m_fold = nullptr;
    BirdFlyingMovement* m_flight = nullptr;
    BirdStateMachine* m_machine = nullptr;
    Pilot* m_pilot = nullptr;

    // The wind the bird's CarriedByWind reads, painted into a grid.
    WindGridSupport m_wind;

    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // The expected numbers rest on this value: a downwardForce of 1.2 gives the nosedive's 36,
        // and the skydive's 6 is a fifth of 30.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, -30.0f));
        m_wind.start();
    }
    void TearDown() override
    {
        m_wind.stop();
        EnvironmentTest::TearDown();
        // Drops any level state a test registered, so that the next test does not start inside a
        // level of some kind.
        Singleton<KRN::GameStateManager>::destroyInstance();
    }

    // Returns void because the ASSERT macros need that; a failed one leaves this helper alone, not
    // the test that called it.
    void bird(const std::string& extra = "")
    {
        // A gravityScale of 0 keeps the solver's own gravity off the body, so a change of velocity
        // comes from the components. The bird carries every companion that the fold would
        // otherwise report as missing.
        m_bird = load(R"(<node name="bird" position="0 10"><Box2dBody gravityScale="0" allowSleep="false"/>
            <Path points="0.5 0, 0.35 0.35, 0 0.5, -0.35 0.35, -0.5 0, -0.35 -0.35, 0 -0.5, 0.35 -0.35"/>
            <Box2dFixture shapeType="circle" density="2" collisionCategory="player" collisionMask="environment"/>
            <Pilot/><Health healthMax="10"/><Stunnable/><PhysicsAnimator/><BirdFlyingMovement/><CarriedByWind/>
            <BirdFoldMovement/><Grabber/><BirdStateMachine/>)" +
                      extra + "</node>");
        ASSERT_NE(m_bird, nullptr);
        m_body = bodyOf(m_bird);
        m_fold = m_bird->getComponent<BirdFoldMovement>();
        m_flight = m_bird->getComponent<BirdFlyingMovement>();
        m_machine = m_bird->getComponent<BirdStateMachine>();
        m_pilot = m_bird->getComponent<Pilot>();
        // Starts without steering, so a test that wants it has to enable the pilot itself.
        m_pilot->setEnabled(false);
        ASSERT_EQ(current(), "fly");
        ASSERT_FALSE(m_fold->active()) << "off outside the dives";
    }
    // Goes through the real state machine, so the fold sees the same enter and exit events as in
    // play.
    void putIn(const char* state) { m_machine->changeState(KRN::Symbolize(state)); }
    std::string current() const { return m_machine->currentStateName().c_str(); }
    KRN::PhysicsAnimator* animator() const { return m_bird->getComponent<KRN::PhysicsAnimator>(); }
    // The acceleration one tick gave the body (gravity does not act on it).
    KRN::V2f acceleration()
    {
        // The velocity is read before control(), which applies the movement's forces, and step()
        // then turns them into velocity. With a tick of 1/180, a change of -0.4667 reads as -84.
        const KRN::V2f before = m_body->velocity();
        control();
        step();
        return (m_body->velocity() - before) / float(KRN::Korrin::TICK_DURATION);
    }
    // In the state (switched on), at velocity v, one tick accelerates the body by expected.
    void expectAcceleration(const char* state, KRN::V2f v, KRN::V2f expected, const char* name)
    {
        putIn(state);
        ASSERT_TRUE(m_fold->active()) << name;
        // Set after the state change and right before the measured tick, so that nothing done on
        // entry counts in the result.
        m_body->setVelocity(v);
        const KRN::V2f a = acceleration();
        EXPECT_NEAR(a.x, expected.x, 0.01f) << name;
        EXPECT_NEAR(a.y, expected.y, 0.01f) << name;
        // Clears the way for the next row, which loads its own bird.
        KRN::NodeManager::destroy(m_bird, false);
    }
    // Emits on the event manager, for events that concern the whole game; send() addresses one
    // node instead.
    static void emitGlobal(const char* name) { the<KRN::EventManager>()->getEvent(KRN::Symbolize(name))->emit(nullptr); }
};

TEST_F(BirdFoldMovementTest, RegistersItsTunablesLiveAndSaved)
{
    const std::vector<std::string> tunables{"postureFactor",       "horizontalSlowDownFactor", "downwardForce",
                                            "maxSpeed",            "maxSideSpeed",             "skyDiveDownwardForce",
                                            "skyDiveMaxSpeed",     "skyDiveMaxSideSpeed",      "skyDiveWindInfluence",
                                            "isAboveClouds"};
    const std::vector<std::string> live = classPropertyNames("BirdFoldMovement");
    // The live class may offer more properties than these, such as overrides and resets, so each
    // name is only looked up.
    for (const std::string& name : tunables)
        EXPECT_NE(std::find(live.begin(), live.end(), name), live.end()) << name;
    std::vector<std::string> saved = classPropertyNames("BirdFoldMovement::Def");
    // "active" and "name" are not among the fold's own tunables. What remains is compared as a
    // whole vector, so a tunable added, dropped or moved in the order fails the test.
    saved.erase(std::remove(saved.begin(), saved.end(), "active"), saved.end());
    saved.erase(std::remove(saved.begin(), saved.end(), "name"), saved.end());
    EXPECT_EQ(saved, tunables);
    const BirdFoldMovement::Def def;
    EXPECT_FLOAT_EQ(def.maxSpeed, 60.0f);
    EXPECT_FLOAT_EQ(def.skyDiveMaxSpeed, 130.0f);
}

TEST_F(BirdFoldMovementTest, TheNosediveServoesTheVelocity)
{
    // Expected is u minus the velocity. Here L is the length of (X, Y), r is L / maxSpeed, k is 2
    // - r but at least 1, and u has the length k * maxSpeed along (X, Y).
    struct Row {
        const char* name;
        float maxSpeed;
        bool steering;
        KRN::V2f velocity;
        KRN::V2f expected;
    };
    // The steering row traced: X is 5 - 0.2 * 10 = 3 and Y is -36, so L is 36.125, r 0.602, k
    // 1.398 and u about (6.965, -83.585). Taking off the velocity of 10 leaves -3.035 sideways.
    // With maxSpeed 0 the ratio r has no value, so that row also pins a finite result: u is zero
    // and the body is simply braked.
    const std::vector<Row> rows{
        // X 0, Y -36: L 36, r 0.6, k 1.4, u (0, -84).
        {"at rest, pilot off", 60.0f, false, {0.0f, 0.0f}, {0.0f, -84.0f}},
        // L 36 above maxSpeed: k 1, u exactly maxSpeed along (X, Y).
        {"L above maxSpeed", 20.0f, false, {0.0f, 0.0f}, {0.0f, -20.0f}},
        // The pilot pushes 5 sideways, the slow-down takes 2 away.
        {"steering right at 10 right", 60.0f, true, {10.0f, 0.0f}, {-3.0345424f, -83.585491f}},
        // A maxSpeed of 0 aims at rest.
        {"maxSpeed 0", 0.0f, false, {5.0f, 0.0f}, {-5.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        bird();
        m_fold->setSavedMaxSpeed(row.maxSpeed);
        // Set on every row, so the rows with the pilot off also show that a disabled pilot's
        // direction does not steer.
        m_pilot->setDirection(KRN::V2f(1.0f, 0.0f));
        m_pilot->setEnabled(row.steering);
        m_pilot->setIsFolding(true);
        expectAcceleration("nosedive", row.velocity, row.expected, row.name);
    }
}

TEST_F(BirdFoldMovementTest, ANosediveAboveMaxSpeedSettlesAtExactlyMaxSpeed)
{
    bird();
    m_fold->setSavedMaxSpeed(20.0f);
    m_pilot->setIsFolding(true);
    putIn("nosedive");
    m_body->setVelocity(KRN::V2f(6.0f, 0.0f));
    // Twelve seconds at 180 ticks each. The gap to the target shrinks by about a factor e per
    // second, so the initial 20 falls to roughly 0.0001, well inside the tolerance.
    ticks(180 * 12);
    EXPECT_NEAR(m_body->velocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(m_body->velocity().y, -20.0f, 1e-3f);
}

TEST_F(BirdFoldMovementTest, TheNosediveHandsTheBirdOverAndTurnsItsPostureAlongTheFlight)
{
    bird();
    m_pilot->setIsFolding(true);
    putIn("nosedive");
    EXPECT_TRUE(m_fold->active());
    EXPECT_FALSE(m_flight->active());
    EXPECT_TRUE(animator()->isRemoteControlled());
    EXPECT_FALSE(animator()->mirrorAngles());
    // At rest it counts as heading straight down.
    control();
    // The target is 100 times the angle in radians from the body, at 0, to its heading: about
    // -157.08 here and -78.54 for the 45 degree case below.
    EXPECT_NEAR(animator()->snapshotKeyframe().target, 100.0f * -foldTestPi / 2.0f, 1e-3f);
    // Flying down-right at 45 degrees with the body at 0.
    m_body->setVelocity(KRN::V2f(3.0f, -3.0f));
    control();
    EXPECT_NEAR(animator()->snapshotKeyframe().target, 100.0f * -foldTestPi / 4.0f, 1e-3f);

    m_pilot->setIsFolding(false);
    putIn("fly");
    EXPECT_FALSE(m_fold->active());
    EXPECT_TRUE(m_flight->active());
    EXPECT_TRUE(animator()->isRemoteControlled()) << "the first animator stays under remote control";
}

TEST_F(BirdFoldMovementTest, TheSkydiveFallsCappedAndDriftsWithTheWind)
{
    struct Row {
        const char* name;
        KRN::V2f velocity;
        KRN::V2f wind;
        bool steering;
        KRN::V2f expected;
    };
    // The braking row: 140 is 10 over the cap of 130, and 100 per unit of excess gives 1000
    // upwards, less the fall's 6, which makes 994. Wind counts three times, so 2 becomes 6.
    const std::vector<Row> rows{
        {"at rest", {0.0f, 0.0f}, {0.0f, 0.0f}, false, {0.0f, -6.0f}},
        {"10 faster than the cap brakes 1000", {0.0f, -140.0f}, {0.0f, 0.0f}, false, {0.0f, 994.0f}},
        {"wind (2, 0) adds (6, 0)", {0.0f, 0.0f}, {2.0f, 0.0f}, false, {6.0f, -6.0f}},
        {"the pilot pushes 3 sideways", {0.0f, 0.0f}, {0.0f, 0.0f}, true, {3.0f, -6.0f}},
    };
    for (const Row& row : rows) {
        bird();
        // Painted on every row, still air included, so the wind of an earlier row does not linger
        // in the grid.
        m_wind.paintEverywhere(row.wind);
        m_pilot->setDirection(KRN::V2f(1.0f, 0.0f));
        m_pilot->setEnabled(row.steering);
        // Without this, and with no folding, entering the skydive would leave the fold off and the
        // helper's first check would fail.
        m_fold->setIsAboveClouds(true);
        expectAcceleration("skydive", row.velocity, row.expected, row.name);
    }
}

TEST_F(BirdFoldMovementTest, WhichWayIntoTheSkydiveSwitchesItOn)
{
    struct Row {
        const char* name;
        bool folding;
        bool above;
        bool on;
    };
    for (const Row& row : {Row{"neither", false, false, false}, Row{"folding", true, false, true},
                           Row{"above the clouds", false, true, true}}) {
        bird();
        m_pilot->setIsFolding(row.folding);
        m_fold->setIsAboveClouds(row.above);
        putIn("skydive");
        EXPECT_EQ(m_fold->active(), row.on) << row.name;
        EXPECT_FALSE(m_flight->active()) << row.name << ": the flight is off even when the fold is refused";
        KRN::NodeManager::destroy(m_bird, false);
    }

    // Into the grab in the sky and back: on throughout.
    bird();
    m_fold->setIsAboveClouds(true);
    putIn("skydive");
    putIn("skygrab");
    EXPECT_TRUE(m_fold->active());
    EXPECT_FALSE(m_flight->active());
    putIn("skydive");
    EXPECT_TRUE(m_fold->active());
    // Leaving for flight switches it off and the flight on.
    m_fold->setIsAboveClouds(false);
    putIn("fly");
    EXPECT_FALSE(m_fold->active());
    EXPECT_TRUE(m_flight->active());
    // An enter event without a previous state does nothing.
    m_fold->setIsAboveClouds(true);
    // The flag is set again beforehand, so only the missing previous state in the null payload can
    // be what keeps the fold off.
    send(m_bird, "enterSkydive", nullptr);
    EXPECT_FALSE(m_fold->active());
    EXPECT_TRUE(m_flight->active());
}

TEST_F(BirdFoldMovementTest, DeathClearsAboveTheCloudsAndSuddenDeathOnlyInAChase)
{
    for (const char* kind : {"Chase", "Singleplayer"}) {
        auto* level = new FoldTestLevel();
        level->setKind(KRN::FixedSymbolize(kind));
        KRN::GameStateManager* states = Singleton<KRN::GameStateManager>::instance();
        states->registerState((std::string(kind) + ".fold").c_str(), level);
        // The level has to be current before the events arrive, since its kind decides whether the
        // first two clear the flag.
        states->changeState(level);
        const bool chase = std::string(kind) == "Chase";
        bird();
        m_fold->setIsAboveClouds(true);
        emitGlobal("onSuddenDeath");
        EXPECT_EQ(m_fold->isAboveClouds(), !chase) << kind;
        // Raised again before each event, so that each one is judged by itself and not by what the
        // last one cleared.
        m_fold->setIsAboveClouds(true);
        send(m_bird, "onOffscreenDeath", nullptr);
        EXPECT_EQ(m_fold->isAboveClouds(), !chase) << kind;
        m_fold->setIsAboveClouds(true);
        send(m_bird, "enterDead", nullptr);
        EXPECT_FALSE(m_fold->isAboveClouds()) << kind;
        KRN::NodeManager::destroy(m_bird, false);
        Singleton<KRN::GameStateManager>::destroyInstance();
    }
}

TEST_F(BirdFoldMovementTest, ASaveRestoresTheSavedSpeeds)
{
    bird();
    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        // Sets the current value alone, as the check on savedMaxSpeed() shows; the save event then
        // copies 60 and 1.2 back over 30 and 0.6.
        m_fold->setMaxSpeed(30.0f);
        m_fold->setDownwardForce(0.6f);
        EXPECT_FLOAT_EQ(m_fold->savedMaxSpeed(), 60.0f);
        emitGlobal(event);
        EXPECT_FLOAT_EQ(m_fold->maxSpeed(), 60.0f) << event;
        EXPECT_FLOAT_EQ(m_fold->downwardForce(), 1.2f) << event;
    }
    // The override and reset properties touch the current value only.
    const float half = 30.0f;
    m_fold->getProperty("overrideMaxSpeed")->setValue(m_fold, &half);
    EXPECT_FLOAT_EQ(m_fold->maxSpeed(), 30.0f);
    EXPECT_FLOAT_EQ(m_fold->savedMaxSpeed(), 60.0f);
    float read = 0.0f;
    ASSERT_TRUE(m_bird->getPropertyValue("BirdFoldMovement", "maxSpeed", &read));
    EXPECT_FLOAT_EQ(read, 30.0f) << "the live property reads the current value";
    m_fold->getProperty("resetMaxSpeed")->call(m_fold);
    EXPECT_FLOAT_EQ(m_fold->maxSpeed(), 60.0f);
    // Writing the live property sets both.
    const float fast = 80.0f;
    ASSERT_TRUE(m_bird->setPropertyValue("BirdFoldMovement", "maxSpeed", &fast));
    EXPECT_FLOAT_EQ(m_fold->savedMaxSpeed(), 80.0f);
    EXPECT_FLOAT_EQ(m_fold->maxSpeed(), 80.0f);
}

TEST_F(BirdFoldMovementTest, AFlapAboveTheCloudsBuildsNoFlap)
{
    for (bool above : {true, false}) {
        bird();
        m_fold->setIsAboveClouds(above);
        EnvironmentEars ears;
        ears.listen(m_bird, {"buildupFlap"});
        // The pilot is still disabled from bird(), yet a flap set directly gets through, as the
        // pass below the clouds shows with its one event.
        m_pilot->setIsFlapping(true);
        EXPECT_EQ(ears.names.size(), above ? 0u : 1u) << above;
        KRN::NodeManager::destroy(m_bird, false);
    }
}

TEST_F(BirdFoldMovementTest, AMissingCompanionIsReportedOnceAndTheMovementStaysOff)
{
    struct Row {
        const char* xml;
        const char* notice;
    };
    const Row rows[] = {
        {R"(<node name="lone"><BirdFoldMovement isAboveClouds="true"/></node>)",
         "BirdFoldMovement: no Pilot, PhysicsAnimator, Box2dBody, BirdStateMachine, BirdFlyingMovement; it does "
         "not fold"},
        {R"(<node name="grounded" position="0 10"><Box2dBody gravityScale="0"/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/><Box2dFixture density="1"/>
            <Pilot/><Health/><Stunnable/><PhysicsAnimator/><BirdFoldMovement isAboveClouds="true"/>
            <BirdStateMachine/></node>)",
         "BirdFoldMovement: no BirdFlyingMovement; it does not fold"},
    };
    for (const Row& row : rows) {
        const auto isRow = [&](const std::string& text) { return text == row.notice; };
        const auto isFold = [](const std::string& text) { return text.rfind("BirdFoldMovement", 0) == 0; };
        // Notices pile up across rows, so only the increase counts. One more exact match and one
        // more with the fold's prefix together mean a single notice with the right text.
        const std::size_t reportsBefore = timesGiven(isRow);
        const std::size_t foldsBefore = timesGiven(isFold);
        KRN::Node* node = load(row.xml);
        ASSERT_NE(node, nullptr);
        auto* fold = node->getComponent<BirdFoldMovement>();
        ASSERT_TRUE(fold->isAboveClouds());
        auto* machine = node->getComponent<BirdStateMachine>();
        // The lone node has no state machine to emit the enter event, so it is sent by hand.
        if (machine)
            machine->changeState(KRN::Symbolize("skydive"));
        else
            send(node, "enterNosedive", nullptr);
        // Asks for the switch directly as well: even then a fold without its companions has to
        // stay off.
        fold->setActive(true);
        EXPECT_FALSE(fold->active()) << row.notice;
        KRN::V2f velocity(0.0f, 0.0f);
        // Several ticks give a repeated notice the chance to show up, and a wrongly active fold
        // the chance to move the body.
        ticks(3);
        if (KRN::Box2dBody* body = bodyOf(node))
            velocity = body->velocity();
        EXPECT_EQ(velocity, KRN::V2f(0.0f, 0.0f)) << row.notice;
        EXPECT_EQ(timesGiven(isRow), reportsBefore + 1) << row.notice;
        EXPECT_EQ(timesGiven(isFold), foldsBefore + 1) << "once only";
        KRN::NodeManager::destroy(node, false);
    }
}

} // namespace KorrinGames::Test
