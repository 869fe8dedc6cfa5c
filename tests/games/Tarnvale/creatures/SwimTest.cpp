// Swimming of a larger creature: patrol turns, collisions, the dive, the
// zig-zag after touching ground, leaving the water, and missing siblings.
#include "games/Tarnvale/creatures/FishFixture.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/OrientToVelocity.h"
#include "Tarnvale/creatures/Swim.h"
#include "Tarnvale/environment/Buoyancy.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"

namespace KorrinGames::Test {

namespace {

// Fixture for Swim on a larger creature. Events sent to the node are taken up by the brain at its
// next think(), so a test sends, thinks, and then checks the state. Bumps are made by hand,
// without a real collision.
class SwimTest : public SmallFishTest {
protected:
    // A pike at (0, y) with its brain, buoyancy and posture; in the pond when wet.
    KRN::Node* pike(float y, const std::string& swim = "", bool wet = true, const std::string& omit = "")
    {
        // Gravity is off, so vertical movement comes from the swimming or the buoyancy and not
        // from falling. The damping of 2 is the configured value that a later test expects to find
        // again.
        std::string parts = R"(<Box2dBody linearDamping="2" gravityScale="0"/>
            <Path points="-1 -0.3, 1 -0.3, 1 0.3, -1 0.3"/>
            <Box2dFixture density="1" collisionCategory="creature" collisionMask="environment"/>)";
        // `omit` names the one sibling to leave out, and any other text leaves the pike complete.
        if (omit != "Buoyancy")
            parts += R"(<Buoyancy splashImpulse="0" maxBuoyancyDepth="15"/>)";
        if (omit != "OrientToVelocity")
            parts += "<OrientToVelocity/>";
        if (omit != "CreatureBrain")
            parts += "<CreatureBrain/>";
        KRN::Node* node = load("<node name=\"pike\" position=\"0 " + std::to_string(y) + "\">" + parts + "<Swim " +
                               swim + "/></node>");
        if (wet) {
            // The pond comes after the pike and is kept in `water`, which holds the latest one
            // only. Tests that loop must destroy it together with the pike.
            water = surfacePond();
            floatIn(node, water);
        }
        return node;
    }
    static Swim* swimOf(KRN::Node* node) { return node->getComponent<Swim>(); }
    static CreatureBrain* brainOf(KRN::Node* node) { return node->getComponent<CreatureBrain>(); }
    static std::string brainState(KRN::Node* node) { return brainOf(node)->currentStateName().c_str(); }
    static void think(KRN::Node* node) { brainOf(node)->update(KRN::UpdateStage::TickLogic); }
    // Sets the state directly, without the event that would normally lead to it, so that a test
    // can start from any state.
    static void enter(KRN::Node* node, const char* state) { brainOf(node)->setCurrentStateName(KRN::Symbolize(state)); }
    // The rock lies between y = -40 and -35, far below a pike at -5, so the two do not touch by
    // themselves and each bump is one the test sends. `extra` adds the component that makes it
    // something other than ground.
    static KRN::Node* rock(const char* name, const std::string& extra = "")
    {
        return load(std::string("<node name=\"") + name +
                    R"("><Box2dBody bodyType="static"/><Path points="-5 -40, 5 -40, 5 -35, -5 -35"/>
            <Box2dFixture collisionCategory="environment"/>)" + extra + "</node>");
    }
    static void bump(KRN::Node* node, KRN::Node* other)
    {
        // The contact lives on the stack and is valid only while the event is being sent, so a
        // listener must not keep the pointer. The other node needs a fixture that already has its
        // Box2D shape, because front() on an empty list is undefined.
        KRN::Box2dContact contact;
        contact.otherFixture = other->getComponent<KRN::Box2dFixture>();
        contact.otherB2Fixture = contact.otherFixture->fixtures().front();
        contact.otherBody = bodyOf(other);
        send(node, "onCollision", &contact);
    }
    Water* water = nullptr;
};

TEST_F(SwimTest, RegistersItsProperties)
{
    const std::vector<std::string> saved{"diveSpeed",        "turnAroundPause",      "finImpulse",
                                         "finDuration",      "finPause",             "interpolationFactor",
                                         "zigZagYRange",     "zigZagTurnAroundPause", "zigZagFinImpulse",
                                         "zigZagFinPause"};
    // "hitGround" can be reached on the live component but is not part of the saved definition,
    // since it tells of a passing moment and not of a setting.
    std::vector<std::string> live = saved;
    live.push_back("hitGround");
    EXPECT_EQ(classPropertyNames("Swim"), live);
    EXPECT_EQ(classPropertyNames("Swim::Def"), saved);
}

TEST_F(SwimTest, ARoutineStartsFacingLeftWithFinStrokesAndTimedTurns)
{
    KRN::Node* node = pike(-5.0f);
    Swim* swim = swimOf(node);
    EXPECT_EQ(brainState(node), "routine");
    EXPECT_FALSE(swim->active());
    // The facing is the sign of the node's x scale, so -1 means left and it has to agree with the
    // swimming direction.
    EXPECT_FLOAT_EQ(node->scale().x, -1.0f);
    const KRN::V2f d = swim->swimmingDirection();
    EXPECT_LT(d.x, -0.95f);
    // At 5 units deep the pike is well above its buoyancy depth of 15, so the first direction may
    // be level or downwards but not upwards.
    EXPECT_LE(d.y, 0.0f) << "shallower than its buoyancy depth it drifts down";
    EXPECT_NEAR(d.x * d.x + d.y * d.y, 1.0f, 1e-5f);
    EXPECT_NE(the<KRN::ActionManager>()->getAction(swim->finAction()), nullptr);
    // The turn task comes within "turnAroundPause": the creature faces right again.
    endFrame(5.01);
    EXPECT_FLOAT_EQ(node->scale().x, 1.0f);
    EXPECT_GT(swim->swimmingDirection().x, 0.95f);
}

TEST_F(SwimTest, RemovedItTakesItsRunningStrokeAlong)
{
    KRN::Node* node = pike(-5.0f);
    // The handle is copied first, because the component that gives it out is gone after the
    // removal. Looking up an ended action through an old handle gives null.
    const KRN::PoolHandle stroke = swimOf(node)->finAction();
    ASSERT_NE(the<KRN::ActionManager>()->getAction(stroke), nullptr);
    node->removeComponent(swimOf(node), true);
    EXPECT_EQ(the<KRN::ActionManager>()->getAction(stroke), nullptr);
}

TEST_F(SwimTest, WithoutDiveSpeedItOnlyPatrols)
{
    struct Case {
        const char* diveSpeed;
        const char* afterGrab;
        bool zigZagStates;
    };
    // Without a dive speed the zig-zag states are not added to the brain and a grab leaves the
    // routine running. With one, the same grab leads to "alarm". The "inAir" state is there in
    // both cases.
    const Case cases[] = {{"0", "routine", false}, {"500", "alarm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("diveSpeed ") + c.diveSpeed);
        KRN::Node* node = pike(-5.0f, std::string("diveSpeed=\"") + c.diveSpeed + "\"");
        EXPECT_EQ(brainOf(node)->state("zigZag") != nullptr, c.zigZagStates);
        EXPECT_EQ(brainOf(node)->state("zigZagUp") != nullptr, c.zigZagStates);
        EXPECT_NE(brainOf(node)->state("inAir"), nullptr);
        send(node, "onFishGrabbed", nullptr);
        think(node);
        EXPECT_EQ(brainState(node), c.afterGrab);
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

TEST_F(SwimTest, TwoBumpsWithinHalfASecondTurnOnce)
{
    KRN::Node* node = pike(-5.0f);
    KRN::Node* wall = rock("wall");
    Swim* swim = swimOf(node);
    endFrame(1.0); // the timed turn is 3 s or more away
    // The facing is stored instead of assumed, so the checks below speak only of reversals.
    const float before = node->scale().x;
    bump(node, wall);
    EXPECT_FLOAT_EQ(node->scale().x, -before);
    EXPECT_DOUBLE_EQ(swim->lastCollisionTurn(), 1.0);
    endFrame(0.4);
    bump(node, wall);
    EXPECT_FLOAT_EQ(node->scale().x, -before) << "a second bump within 0.5 s";
    // The bumps come at 1.0, 1.4 and 1.6 s. The last is 0.6 s after the turn but only 0.2 s after
    // the ignored bump, so it turns the pike only because the ignored one left the stamp alone.
    endFrame(0.2);
    bump(node, wall);
    EXPECT_FLOAT_EQ(node->scale().x, before);
}

TEST_F(SwimTest, ADivingCreatureZigZagsOffRockButNotOffThePlayer)
{
    struct Case {
        const char* other;
        std::string extra;
        bool hitGround;
    };
    // All four share the same static body, shape and category. Only the extra component tells the
    // player, a water and a trigger from real ground.
    const Case cases[] = {{"rock", "", true},
                          {"player", "<Grabber/>", false},
                          {"pond", "<Water/>", false},
                          {"reeds", "<Trigger/>", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        KRN::Node* node = pike(-5.0f);
        KRN::Node* other = rock(c.other, c.extra);
        endFrame(1.0);
        send(node, "onFishGrabbed", nullptr);
        think(node);
        ASSERT_EQ(brainState(node), "alarm");
        EXPECT_TRUE(swimOf(node)->active());
        bump(node, other);
        // The bump only sets the flag. The change to "zigZagUp" waits for the brain's next update,
        // which is why the state is checked after think().
        EXPECT_EQ(swimOf(node)->hitGround(), c.hitGround);
        think(node);
        EXPECT_EQ(brainState(node), c.hitGround ? "zigZagUp" : "alarm");
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(other, false);
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

TEST_F(SwimTest, AfterTouchingGroundItDartsUpAwayThenZigZagsDown)
{
    KRN::Node* node = pike(-5.0f);
    KRN::Node* ground = rock("ground");
    Swim* swim = swimOf(node);
    endFrame(1.0);
    send(node, "onFishGrabbed", nullptr);
    think(node);
    // The pike heads right and down when it hits, so "away" must mean left and up.
    swim->setSwimmingDirection(KRN::V2f(0.2f, -0.98f));
    bump(node, ground);
    think(node);
    ASSERT_EQ(brainState(node), "zigZagUp");
    // The flag is cleared on the way into the climb, or it would still be set when the next dive
    // begins.
    EXPECT_FALSE(swim->hitGround());
    EXPECT_FALSE(swim->active());
    // The climb is a unit vector 20 degrees off the vertical: sin 20 is about 0.342 and cos 20
    // about 0.940. The sign of x is opposite to the heading before the bump.
    EXPECT_NEAR(swim->swimmingDirection().x, -0.34202015f, 1e-6f);
    EXPECT_NEAR(swim->swimmingDirection().y, 0.9396926f, 1e-6f);
    EXPECT_FLOAT_EQ(node->scale().x, -1.0f);
    // "zigZagUpFinished" comes after the longest zig-zag pause (3 s).
    endFrame(2.9);
    think(node);
    EXPECT_EQ(brainState(node), "zigZagUp");
    // Now 3.1 s have passed since the climb began, just over the longest pause, while the check
    // before came at 2.9 s.
    endFrame(0.2);
    think(node);
    ASSERT_EQ(brainState(node), "zigZag");
    const KRN::V2f d = swim->swimmingDirection();
    EXPECT_LT(d.x, -0.8f) << "the zig-zag turn goes from (1, 0) to the left";
    EXPECT_LT(d.y, -0.19f);
    EXPECT_GT(d.y, -0.5f);
}

TEST_F(SwimTest, LeavingTheWaterOnlyRoutineAccomplishedAndTheClimbGoIntoTheAir)
{
    struct Case {
        const char* from;
        const char* to;
    };
    // A dive and a zig-zag go on when the water is left. The other three states give way to
    // "inAir".
    const Case cases[] = {{"routine", "inAir"}, {"accomplished", "inAir"}, {"zigZagUp", "inAir"},
                          {"alarm", "alarm"},   {"zigZag", "zigZag"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        KRN::Node* node = pike(-5.0f);
        enter(node, c.from);
        // Taken after the state is entered, because the activity differs between states and only
        // the step into the air must leave it unchanged.
        const bool activeBefore = swimOf(node)->active();
        send(node, "onWaterLeft", water);
        think(node);
        EXPECT_EQ(brainState(node), c.to);
        if (std::string(c.to) == "inAir") {
            EXPECT_EQ(swimOf(node)->active(), activeBefore) << "entering the air leaves the activity";
        }
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(water->owner(), false);
    }
}

TEST_F(SwimTest, RisingIntoTheAirKeepsPushingUp)
{
    KRN::Node* node = pike(-5.0f);
    send(node, "onFishGrabbed", nullptr);
    think(node);
    // "accomplished" is reached by a grab and then a release. Each event needs its own think(),
    // since the second is meant for the state that the first led to.
    send(node, "onFishReleased", nullptr);
    think(node);
    ASSERT_EQ(brainState(node), "accomplished");
    send(node, "onWaterLeft", water);
    think(node);
    ASSERT_EQ(brainState(node), "inAir");
    still(node);
    swimOf(node)->update(KRN::UpdateStage::TickLogic);
    // The update only applies a push. The velocity changes when the physics step works it in.
    step();
    EXPECT_GT(bodyOf(node)->velocity().y, 0.0f);
    EXPECT_FLOAT_EQ(bodyOf(node)->linearDamping(), 2.0f) << "the configured damping is back";
}

TEST_F(SwimTest, OneTickBendsTheDirectionByTheInterpolationFactor)
{
    KRN::Node* node = pike(-5.0f, R"(diveSpeed="100")");
    Swim* swim = swimOf(node);
    send(node, "onFishGrabbed", nullptr);
    think(node);
    ASSERT_EQ(brainState(node), "alarm");
    // In "alarm" the target is straight down, and each tick moves the current direction a little
    // towards it.
    EXPECT_EQ(swim->targetDirection(), KRN::V2f(0.0f, -1.0f));
    swim->setSwimmingDirection(KRN::V2f(1.0f, 0.0f));
    still(node);
    // Without damping the velocity after one step comes from the push alone, so it can be
    // calculated exactly below.
    bodyOf(node)->setLinearDamping(0.0f);
    swim->update(KRN::UpdateStage::TickLogic);
    // With a factor of 0.01, x goes from 1 to 1 + (0 - 1) * 0.01 = 0.99 and y from 0 to -0.01. The
    // result is not brought back to unit length within the tick.
    EXPECT_NEAR(swim->swimmingDirection().x, 0.99f, 1e-6f);
    EXPECT_NEAR(swim->swimmingDirection().y, -0.01f, 1e-6f);
    // The push is the direction times "diveSpeed", not scaled by the mass.
    const float mass = bodyOf(node)->mass();
    step();
    const float dt = float(KRN::Korrin::TICK_DURATION);
    // The push along x is 0.99 * 100 = 99, a force, so a body of mass 2 would gain 49.5 units per
    // second for each second. A heavier creature therefore speeds up more slowly at the same
    // "diveSpeed".
    EXPECT_NEAR(bodyOf(node)->velocity().x, 0.99f * 100.0f / mass * dt, 1e-3f);
}

// A missing sibling is the level's to get right: nothing is reported.
TEST_F(SwimTest, AMissingSiblingLeavesItInertWithoutAReport)
{
    for (const char* omitted : {"Buoyancy", "OrientToVelocity", "CreatureBrain"}) {
        SCOPED_TRACE(omitted);
        // Marked before the load, so that a report made while the component starts up would be
        // counted too.
        const size_t before = noticeMark();
        KRN::Node* node = pike(-5.0f, "", false, omitted);
        // Only texts that begin with "Swim:" count, because rfind() with position 0 finds a match
        // at the very start or none. Other components are free to report.
        for (const auto& n : noticesSince(before))
            EXPECT_NE(n.text.rfind("Swim:", 0), 0u) << n.text;
        Swim* swim = swimOf(node);
        EXPECT_TRUE(swim->inert());
        EXPECT_FALSE(swim->active());
        // Calling these on an inert component must do nothing. The scale stays at 1, whereas a
        // complete pike is turned to -1 when its routine starts.
        swim->turnAround();
        swim->update(KRN::UpdateStage::TickLogic);
        EXPECT_FLOAT_EQ(node->scale().x, 1.0f);
        // In the round without a brain there is nothing to look into. In the others, the absent
        // "inAir" state shows that Swim added nothing to the brain.
        if (CreatureBrain* brain = brainOf(node)) {
            EXPECT_EQ(brain->state("inAir"), nullptr);
        }
        KRN::NodeManager::destroy(node, false);
    }
}

} // namespace

} // namespace KorrinGames::Test
