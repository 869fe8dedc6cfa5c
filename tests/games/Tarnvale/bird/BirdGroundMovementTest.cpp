// The bird's ground movement: it acts only in a "landed" state and pushes
// along the ground, off it and down onto it.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/bird/BirdCollision.h"
#include "Tarnvale/bird/BirdGroundMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/ForceHold.h"
#include "Tarnvale/bird/Pilot.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/geometry/Path.h"
#include "core/NodeManager.h"
#include "core/GameClock.h"
#include "core/Notices.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

std::vector<std::string> groundMovementNotices;
void hearGroundMovementNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    if (text && std::string(text).rfind("BirdGroundMovement:", 0) == 0)
        groundMovementNotices.emplace_back(text);
}

} // namespace

class BirdGroundMovementTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        KRN::Box2dManager::init();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }
    void TearDown() override
    {
        GameTest::TearDown();
        KRN::Box2dManager::shutdown();
    }
    // A walking bird, a circle of radius 0.5 (its path's corners lie on
    // it), without gravity; `movement` holds its ground movement's settings.
    KRN::Node* walker(const char* movement)
    {
        return load((std::string(R"(<node name="bird"><Box2dBody gravityScale="0"/>
            <Path points="-0.3536 -0.3536, 0.3536 -0.3536, 0.3536 0.3536, -0.3536 0.3536"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>
            <Pilot/><BirdCollision/><BirdStateMachine useDynamicStates="true" allStates="landed"/>
            <BirdGroundMovement )") + movement + R"(/><node name="wingFront"/></node>)")
                        .c_str());
    }
    // The bird put at `at` at rest; two steps find the contacts there.
    static void restAt(KRN::Node* bird, KRN::V2f at)
    {
        auto* body = bird->getComponent<KRN::Box2dBody>();
        bird->setPosition(at);
        for (int i = 0; i < 2; ++i) {
            body->setPosition(at);
            body->setVelocity(KRN::V2f(0.0f, 0.0f));
            KRN::Box2dManager::world()->ClearForces();
            KRN::Box2dManager::update(1.0f / 180.0f);
        }
    }
};

// Left and right walk along the ground at walkSpeed whatever its slope, Up
// with a side at full speed where it does not push off, Down with a side at
// its level part; only a pilot steering up and off the ground it touches
// pushes along the normal, by how directly it points away. On the ground the
// weight's pull along it is held, walking as standing; let go (or with Down
// or Up alone) it stands, braked over the ground under it, a moving one too,
// by no more than its weight and the press. The press acts always.
TEST_F(BirdGroundMovementTest, ForcesRunAlongTheGroundOffItAndDownOntoIt)
{
    const BirdWalk::Gait gait; // the default tunables: walk 40, acceleration 2, press 15, take-off 25
    const KRN::V2f up(0.0f, 1.0f), none(0.0f, 0.0f);
    const float h = std::sqrt(0.5f);
    // 45 degrees, rising to the east: along it eastwards is (h, h).
    const KRN::V2f slope(-h, h);
    // The press's pull down the slope, held: 15 h.
    const float pressHeld = 15.0f * h;
    struct Case {
        const char* what;
        KRN::V2f direction, velocity, normal;
        float walk; // along the ground, eastwards
        KRN::V2f takeOff;
        KRN::V2f groundVelocity = {0.0f, 0.0f};
        KRN::V2f weight = {0.0f, 0.0f};
        BirdWalk::Contact contact = BirdWalk::Contact::Touching;
        float back = 0.0f; // the pace back to where it came to rest on a moving body
        KRN::V2f lift = {0.0f, 0.0f}; // the take-off's direction; zero: the pilot's
        // Its way over the ground further from the pace back than the
        // ground's own pace (its feet grip then); -1: not judged here.
        int slipping = -1;
    };
    const auto air = BirdWalk::Contact::None, above = BirdWalk::Contact::Below;
    const Case cases[] = {
        {"let go, braked", none, {3.0f, 0.0f}, up, -6.0f, none},
        {"let go on a slope, braked and the press held", none, {-2.0f * h, -2.0f * h}, slope, 4.0f + pressHeld, none},
        {"let go at rest on a slope, the weight held too", none, none, slope, 25.0f * h, none, none, {0.0f, -10.0f}},
        {"down on a slope stands as let go", {0.0f, -1.0f}, none, slope, pressHeld, none},
        {"straight away from the ground", {0.0f, 1.0f}, none, up, 0.0f, {0.0f, 25.0f}},
        {"into the ground", {0.0f, -1.0f}, none, up, 0.0f, none},
        {"length 2 acts as 1", {0.0f, 2.0f}, none, up, 0.0f, {0.0f, 25.0f}},
        {"walking right from rest", {2.0f, 0.0f}, none, up, 80.0f, none},
        {"half tilt up and right, pushing off: its level part", {0.3f, 0.4f}, {10.0f, 0.0f}, up, 4.0f, {0.0f, 10.0f}},
        {"down and right: its level part", {h, -h}, none, up, 80.0f * h, none},
        {"left down a slope, no push off it", {-1.0f, 0.0f}, none, slope, -80.0f + pressHeld, none},
        {"right up a slope", {1.0f, 0.0f}, none, slope, 80.0f + pressHeld, none},
        {"at walking speed down a slope", {-1.0f, 0.0f}, {-40.0f * h, -40.0f * h}, slope, pressHeld, none},
        {"up and left off a slope", {-h, h}, none, slope, -80.0f * h + pressHeld, {-25.0f * h, 25.0f * h}},
        {"up and right along a slope: full speed", {h, h}, none, slope, 80.0f + pressHeld, none},
        // On a platform moving east at 2.
        {"let go riding a platform", none, {2.0f, 0.0f}, up, 0.0f, none, {2.0f, 0.0f}},
        {"let go, left behind by a platform", none, none, up, 4.0f, none, {2.0f, 0.0f}},
        {"let go on a fast platform: no more than the weight", none, none, up, 15.0f, none, {20.0f, 0.0f}},
        {"walking on a platform", {1.0f, 0.0f}, {42.0f, 0.0f}, up, 0.0f, none, {2.0f, 0.0f}},
        {"let go, slipped back on a platform: returning", none, {2.0f, 0.0f}, up, 2.0f, none, {2.0f, 0.0f}, none,
         BirdWalk::Contact::Touching, 1.0f, none, 0},
        {"returning at the pace back", none, {3.0f, 0.0f}, up, 0.0f, none, {2.0f, 0.0f}, none,
         BirdWalk::Contact::Touching, 1.0f, none, 0},
        {"sliding on, away from where it returns to", none, {1.0f, 0.0f}, up, 4.0f, none, {2.0f, 0.0f}, none,
         BirdWalk::Contact::Touching, 1.0f, none, 1},
        {"overshooting the pace back", none, {4.0f, 0.0f}, up, -3.0f, none, {2.0f, 0.0f}, none,
         BirdWalk::Contact::Touching, 0.5f, none, 1},
        {"let go, returning but no faster than the weight", none, {2.0f, 0.0f}, up, 15.0f, none, {2.0f, 0.0f}, none,
         BirdWalk::Contact::Touching, 30.0f},
        {"walking: no return", {1.0f, 0.0f}, {42.0f, 0.0f}, up, 0.0f, none, {2.0f, 0.0f}, none,
         BirdWalk::Contact::Touching, 1.0f},
        // Over no ground for a moment: level, nothing held, no push.
        {"let go off the ground", none, {3.0f, -1.0f}, up, 0.0f, none, none, {0.0f, -10.0f}, air},
        {"walking off the ground", {1.0f, 0.0f}, none, up, 80.0f, none, none, {0.0f, -10.0f}, air},
        {"steering up off the ground", {0.0f, 1.0f}, none, up, 0.0f, none, none, none, air},
        // A moment above ground found below (a platform that turned away
        // under it): braked to the ground's pace as standing, nothing held.
        {"let go above a platform that turned", none, {0.0f, 4.0f}, up, -8.0f, none, {-4.0f, 0.0f}, {0.0f, -10.0f},
         above},
        {"let go above still ground", none, {3.0f, -1.0f}, up, -6.0f, none, none, {0.0f, -10.0f}, above},
        {"walking above a platform", {1.0f, 0.0f}, {2.0f, 0.0f}, up, 80.0f, none, {2.0f, 0.0f}, {0.0f, -10.0f},
         above},
        {"steering up above the ground: no push", {0.0f, 1.0f}, none, up, 0.0f, none, none, none, above},
        // Against a wall that turns Up and Right straight up: Up's hop.
        {"up and right, turned up by a wall", {h, h}, none, up, 80.0f * h, {0.0f, 25.0f}, none, none,
         BirdWalk::Contact::Touching, 0.0f, {0.0f, 1.0f}},
        {"up and right, turned along a steep wall", {h, h}, none, up, 80.0f * h, {0.0f, 25.0f * h}, none, none,
         BirdWalk::Contact::Touching, 0.0f, {h, h}},
    };
    for (const Case& c : cases) {
        BirdCollision::Footing ground;
        ground.normal = c.normal;
        ground.velocity = c.groundVelocity;
        const BirdWalk::Forces f =
            BirdWalk::forces(gait, c.direction, c.velocity, c.weight, c.contact, ground, c.back,
                            c.lift == none ? c.direction : c.lift);
        const KRN::V2f ahead(c.normal.y, -c.normal.x);
        EXPECT_NEAR(f.walk.x, c.walk * ahead.x, 1e-4f) << c.what;
        EXPECT_NEAR(f.walk.y, c.walk * ahead.y, 1e-4f) << c.what;
        EXPECT_NEAR(f.takeOff.x, c.takeOff.x, 1e-4f) << c.what;
        EXPECT_NEAR(f.takeOff.y, c.takeOff.y, 1e-4f) << c.what;
        EXPECT_EQ(f.down, KRN::V2f(0.0f, -15.0f)) << c.what;
        if (c.slipping >= 0) {
            EXPECT_EQ(f.slipping, c.slipping == 1) << c.what;
        }
    }
}

TEST_F(BirdGroundMovementTest, OnlyALandedStatePushes)
{
    KRN::Node* bird = load(R"(<node name="bird"><Box2dBody/><Path points="-1 -1, 1 -1, 1 1, -1 1"/>
        <Box2dFixture density="1"/><Pilot/><BirdCollision/>
        <BirdStateMachine useDynamicStates="true" allStates="landed"/><BirdGroundMovement/>
        <node name="wingFront"/></node>)");
    start();
    startLevel();
    auto* machine = bird->getComponent<BirdStateMachine>();
    auto* body = bird->getComponent<KRN::Box2dBody>();
    auto* movement = bird->getComponent<BirdGroundMovement>();
    const float tick = 1.0f / 180.0f;
    ASSERT_STRNE(machine->currentStateName().c_str(), "landed");
    movement->update(KRN::UpdateStage::TickLogic);
    KRN::Box2dManager::update(tick);
    EXPECT_EQ(body->velocity(), KRN::V2f(0.0f, 0.0f)) << machine->currentStateName().c_str();

    machine->changeState(KRN::Symbolize("landed"));
    ASSERT_STREQ(machine->currentStateName().c_str(), "landed");
    movement->update(KRN::UpdateStage::TickLogic);
    KRN::Box2dManager::update(tick);
    EXPECT_EQ(body->velocity().x, 0.0f) << "let go over no ground: only the press";
    EXPECT_LT(body->velocity().y, 0.0f);
}

// A force that holds the bird (a whirl) takes it off its feet: nothing of
// the walk acts until that holder lets it go or goes away; another's letting
// go does not free it.
TEST_F(BirdGroundMovementTest, AForceHoldingTheBirdStopsItsWalkUntilTheHolderLetsGoOrGoes)
{
    KRN::Node* bird = load(R"(<node name="bird"><Box2dBody/><Path points="-1 -1, 1 -1, 1 1, -1 1"/>
        <Box2dFixture density="1"/><Pilot/><BirdCollision/>
        <BirdStateMachine useDynamicStates="true" allStates="landed"/><BirdGroundMovement/>
        <node name="wingFront"/></node>)");
    KRN::Node* first = load(R"(<node name="first"><Path/></node>)");
    KRN::Node* second = load(R"(<node name="second"><Path/></node>)");
    start();
    startLevel();
    auto* machine = bird->getComponent<BirdStateMachine>();
    auto* body = bird->getComponent<KRN::Box2dBody>();
    auto* movement = bird->getComponent<BirdGroundMovement>();
    machine->changeState(KRN::Symbolize("landed"));
    ASSERT_STREQ(machine->currentStateName().c_str(), "landed");
    // Its press acts on a bird that stands.
    auto stands = [&] {
        body->setVelocity(KRN::V2f(0.0f, 0.0f));
        movement->update(KRN::UpdateStage::TickLogic);
        KRN::Box2dManager::update(1.0f / 180.0f);
        return body->velocity().y < 0.0f;
    };
    KRN::Component* holder = first->getComponent<KRN::Path>();
    KRN::Component* other = second->getComponent<KRN::Path>();
    EXPECT_TRUE(stands()) << "free";
    ForceHold::take(bird, holder);
    EXPECT_FALSE(stands()) << "held";
    ForceHold::letGo(bird, other);
    EXPECT_FALSE(stands()) << "another let go";
    ForceHold::letGo(bird, holder);
    EXPECT_TRUE(stands()) << "let go";
    ForceHold::take(bird, holder);
    EXPECT_FALSE(stands()) << "held again";
    KRN::NodeManager::destroy(first, false);
    EXPECT_TRUE(stands()) << "the holder gone";
}

// A flying bird the ground should carry walking, and by which rule: the
// take-back lands one just off a slope it pushed off with Up alone, now
// steering up with the side the slope rises to (its second key came frames
// after the first); the stalled flight lands one at a stop on ground it
// stands on, steering along it but not off it, unless it pushed off a
// moment ago and still steers off that ground (a crest left behind) or a
// flap is building up. A flap, fold or grab since the push-off settles it
// as a flight. Nothing else lands it.
TEST_F(BirdGroundMovementTest, ATakeOffTakenBackAndAStalledFlightLandEachByItsOwnRule)
{
    const float c = 0.6157f, s = 0.7880f; // 52 degrees, rising to the east
    const KRN::V2f flat(0.0f, 1.0f), steep(-s, c);
    const KRN::V2f right(1.0f, 0.0f), upRight(0.7071f, 0.7071f), upLeft(-0.7071f, 0.7071f), up(0.0f, 1.0f);
    using Landing = BirdLanding::Rule;
    const Landing none = Landing::None, takeBack = Landing::TakeBack, stalled = Landing::StalledFlight;
    struct PushOff {
        int ticksAgo = -1;         // -1: it never pushed off
        KRN::V2f direction{0.0f, 1.0f};
        KRN::V2f from{0.0f, 1.0f}; // the normal of the ground it pushed off
        const char* since = nullptr; // a state it went through since
    };
    struct Row {
        const char* what;
        KRN::V2f normal;    // of the ground's face under the bird
        float above;        // the bird's middle off the face, its radius 0.5 touching
        KRN::V2f velocity;
        KRN::V2f direction; // of an enabled pilot; zero: disabled
        PushOff pushOff;
        Landing landing;
        const char* state = "fly";
    };
    const PushOff upOffSteep{10, up, steep};
    const Row rows[] = {
        {"stalled on flat ground steering right", flat, 0.49f, {0.0f, 0.0f}, right, {}, stalled},
        {"on flat ground, slower than its walk", flat, 0.49f, {3.9f, 0.0f}, right, {}, stalled},
        {"on flat ground, faster than its walk", flat, 0.49f, {4.5f, 0.0f}, right, {}, none},
        {"on flat ground steering up and right: a take-off", flat, 0.49f, {0.0f, 0.0f}, upRight, {}, none},
        {"on a steep slope, Up and the side it rises to", steep, 0.49f, {0.0f, 0.0f}, upRight, {}, stalled},
        {"on a steep slope, Up and the other side", steep, 0.49f, {0.0f, 0.0f}, upLeft, {}, none},
        {"on flat ground, the pilot disabled", flat, 0.49f, {0.0f, 0.0f}, {0.0f, 0.0f}, {}, none},
        {"stalled while its flap builds up", flat, 0.49f, {0.0f, 0.0f}, right, {}, none, "buildupFlap"},
        {"stalled once the flap is given", flat, 0.49f, {0.0f, 0.0f}, right, {}, stalled, "doTheFlap"},
        {"stalled as the flap ends", flat, 0.49f, {0.0f, 0.0f}, right, {}, stalled, "finishFlap"},
        {"stalled in a flutter", flat, 0.49f, {0.0f, 0.0f}, right, {}, stalled, "flutter"},
        {"stalled, but not flying", flat, 0.49f, {0.0f, 0.0f}, right, {}, none, "nosedive"},
        {"off a steep slope it never pushed off", steep, 0.8f, {0.0f, 0.0f}, upRight, {}, none},
        {"off a steep slope Up pushed off a moment ago, now with the side", steep, 0.8f, {0.0f, 1.0f}, upRight,
         upOffSteep, takeBack},
        {"the same in a flutter", steep, 0.8f, {0.0f, 1.0f}, upRight, upOffSteep, takeBack, "flutter"},
        {"the same while a flap builds up", steep, 0.8f, {0.0f, 1.0f}, upRight, upOffSteep, none, "buildupFlap"},
        {"a flap since the push-off", steep, 0.8f, {0.0f, 1.0f}, upRight, {10, up, steep, "buildupFlap"}, none},
        {"a fold since the push-off", steep, 0.8f, {0.0f, 1.0f}, upRight, {10, up, steep, "nosedive"}, none},
        {"off it a moment ago, Up alone", steep, 0.8f, {0.0f, 1.0f}, up, upOffSteep, none},
        {"off it a moment ago, the side alone", steep, 0.8f, {0.0f, 1.0f}, right, upOffSteep, none},
        {"off it a moment ago, Up and the side leading down it", steep, 0.8f, {0.0f, 1.0f}, upLeft, upOffSteep,
         none},
        {"off it longer ago than two keys lie apart", steep, 0.8f, {0.0f, 1.0f}, upRight, {40, up, steep}, none},
        {"off flat ground a moment ago", flat, 0.8f, {0.0f, 1.0f}, upRight, {10, up, flat}, none},
        {"off it with the keys it holds: no side added", steep, 0.8f, {0.0f, 1.0f}, upRight,
         {10, upRight, flat}, none},
        // Over a crest: it pushed off the gentler top with Up and the side
        // and still touches the steep face behind it.
        {"touching the face behind a crest it took off from", steep, 0.49f, {0.0f, 0.0f}, upRight,
         {10, upRight, flat}, none},
        {"touching it longer after than two keys lie apart", steep, 0.49f, {0.0f, 0.0f}, upRight,
         {40, upRight, flat}, stalled},
    };
    for (const Row& row : rows) {
        // The face under the bird through the origin, and a level one far
        // off for a push-off from ground other than that face.
        auto groundXml = [](const char* name, KRN::V2f normal, KRN::V2f at) {
            const KRN::V2f along(normal.y, -normal.x);
            const KRN::V2f a = at - 5.0f * along, b = at + 5.0f * along, d = a - 4.0f * normal, e = b - 4.0f * normal;
            char points[256];
            std::snprintf(points, sizeof points, "%g %g, %g %g, %g %g, %g %g", a.x, a.y, d.x, d.y, e.x, e.y, b.x,
                          b.y);
            return std::string(R"(<node name=")") + name + R"("><Box2dBody bodyType="static"/><Path points=")" +
                   points + R"("/><Box2dFixture collisionCategory="environment" collisionMask="player"/></node>)";
        };
        const KRN::V2f elsewhere(40.0f, 0.0f);
        KRN::Node* ground = load(groundXml("ground", row.normal, {0.0f, 0.0f}).c_str());
        KRN::Node* other = load(groundXml("other", row.pushOff.from, elsewhere).c_str());
        KRN::Node* bird = walker(R"(walkSpeed="4")");
        start();
        startLevel();
        auto* body = bird->getComponent<KRN::Box2dBody>();
        auto* pilot = bird->getComponent<Pilot>();
        auto* movement = bird->getComponent<BirdGroundMovement>();
        auto* machine = bird->getComponent<BirdStateMachine>();
        KRN::GameClock* clock = the<KRN::GameClock>();
        auto tick = [&](int n) {
            clock->setTickCount(clock->tickCount() + unsigned(n));
            movement->update(KRN::UpdateStage::TickLogic);
        };
        if (row.pushOff.ticksAgo >= 0) {
            // It stood on the ground and the keys pushed it off.
            restAt(bird, elsewhere + 0.49f * row.pushOff.from);
            machine->changeState(KRN::Symbolize("landed"));
            pilot->setEnabled(true);
            pilot->setDirection(row.pushOff.direction);
            movement->update(KRN::UpdateStage::TickLogic);
            int ticks = row.pushOff.ticksAgo;
            machine->changeState(KRN::Symbolize("fly"));
            if (row.pushOff.since) {
                tick(1);
                machine->changeState(KRN::Symbolize(row.pushOff.since));
                tick(1);
                machine->changeState(KRN::Symbolize("fly"));
                ticks -= 2;
            }
            clock->setTickCount(clock->tickCount() + unsigned(ticks));
        }
        machine->changeState(KRN::Symbolize(row.state));
        restAt(bird, row.above * row.normal);
        body->setVelocity(row.velocity);
        pilot->setEnabled(row.direction != KRN::V2f(0.0f, 0.0f));
        pilot->setDirection(row.direction);
        tick(1);
        EXPECT_EQ(movement->takesBack(), row.landing == takeBack) << row.what;
        EXPECT_EQ(movement->landsStalledFlight(), row.landing == stalled) << row.what;
        for (const char* property : {"takesBack", "landsStalledFlight"}) {
            bool value = false;
            EXPECT_TRUE(bird->getPropertyValue("BirdGroundMovement", property, &value)) << row.what;
            EXPECT_EQ(value, row.landing == (std::string(property) == "takesBack" ? takeBack : stalled))
                << row.what << ": " << property;
        }
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(other, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// Let go on a moving body, a rider walked back to where it came to rest
// steps there: its feet's friction is let go only while it is off that
// place, and every way out gives it back: a flight, the component switched
// off or released. A wall of that body it touches keeps the friction the
// flight gave it: the walls are the flight's alone.
TEST_F(BirdGroundMovementTest, ARidersFeetLetGoOnlyOffItsPlaceAndGripAgainOnEveryWayOut)
{
    KRN::Node* deck = load(R"(<node name="deck"><Box2dBody bodyType="kinematic"/>
        <Path points="-5 0, -5 -1, 5 -1, 5 0"/>
        <Box2dFixture friction="0.8" collisionCategory="environment" collisionMask="player"/>
        <Box2dFixture name="wall" pathNode="wall" friction="0.8" collisionCategory="environment"
            collisionMask="player"/>
        <node name="wall"><Path points="0.8 0, 1.8 0, 1.8 2, 0.8 2"/></node></node>)");
    KRN::Node* bird = walker(R"(walkSpeed="4")");
    start();
    startLevel();
    auto* body = bird->getComponent<KRN::Box2dBody>();
    auto* deckBody = deck->getComponent<KRN::Box2dBody>();
    auto* movement = bird->getComponent<BirdGroundMovement>();
    auto* machine = bird->getComponent<BirdStateMachine>();
    bird->getComponent<KRN::Box2dFixture>()->setFriction(0.3f);
    const KRN::V2f pace(1.0f, 0.0f);
    // The friction of its contact with the deck's floor or its wall.
    auto contactWith = [&](bool wall) -> b2Contact* {
        for (b2ContactEdge* e = body->body()->GetContactList(); e; e = e->next)
            if (e->other == deckBody->body() && e->contact->IsTouching()) {
                b2WorldManifold manifold;
                e->contact->GetWorldManifold(&manifold);
                if ((std::fabs(manifold.normal.y) < 0.5f) == wall)
                    return e->contact;
            }
        return nullptr;
    };
    auto friction = [&](bool wall = false) {
        if (b2Contact* c = contactWith(wall))
            return c->GetFriction();
        ADD_FAILURE() << "the bird does not touch the deck's " << (wall ? "wall" : "floor");
        return -1.0f;
    };
    // Come to rest afresh on the deck, then pushed `offPlace` off that place.
    auto ride = [&](float offPlace) {
        machine->changeState(KRN::Symbolize("fly"));
        movement->update(KRN::UpdateStage::TickLogic);
        machine->changeState(KRN::Symbolize("landed"));
        deckBody->setVelocity(KRN::V2f(0.0f, 0.0f));
        restAt(bird, deckBody->position() + KRN::V2f(0.0f, 0.49f));
        deckBody->setVelocity(pace);
        body->setVelocity(pace);
        movement->update(KRN::UpdateStage::TickLogic);
        body->setPosition(body->position() + KRN::V2f(offPlace, 0.0f));
        body->setVelocity(pace);
        KRN::Box2dManager::update(1.0f / 180.0f);
        movement->update(KRN::UpdateStage::TickLogic);
    };
    ride(0.0f);
    const float held = friction();
    ASSERT_GT(held, 0.0f);
    EXPECT_FLOAT_EQ(held, b2MixFriction(0.8f, 0.3f));
    ride(0.5f * BirdRide::AnchorSlack);
    EXPECT_EQ(friction(), held) << "within its slack of its place";
    ride(0.3f);
    EXPECT_EQ(friction(), 0.0f) << "walked back from 0.3 off its place";
    ride(0.3f);
    ASSERT_EQ(friction(), 0.0f);
    machine->changeState(KRN::Symbolize("fly"));
    movement->update(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(friction(), held) << "flown off";
    ride(0.3f);
    ASSERT_EQ(friction(), 0.0f);
    // Against the wall now; the flight guides along it without friction.
    ASSERT_NE(contactWith(true), nullptr) << "against the deck's wall";
    contactWith(true)->SetFriction(0.0f);
    movement->setActive(false);
    EXPECT_EQ(friction(), held) << "switched off";
    EXPECT_EQ(friction(true), 0.0f) << "the wall's friction is the flight's";
    movement->setActive(true);
    ride(0.3f);
    ASSERT_EQ(friction(), 0.0f);
    bird->removeComponent(movement, true);
    EXPECT_EQ(friction(), held) << "released";
}

// Standing on the ground with a wall to the east, touching it or up to a
// unit and a half off it (a bird lands a little off a wall), Up and Right
// hop off as Up alone does: the wall turns them straight up, as the
// flight turns them along it. Further off, they hop as in the open, by as
// much as they point up.
TEST_F(BirdGroundMovementTest, UpAndTheSideAgainstAWallHopAsUpAlone)
{
    struct Row {
        const char* what;
        float gap;             // from the bird's circle to the wall; negative: no wall
        KRN::V2f direction;
        float share;           // of Up's hop in the open
    };
    const float h = std::sqrt(0.5f);
    const Row rows[] = {
        {"Up in the open", -1.0f, {0.0f, 1.0f}, 1.0f},
        {"Up and Right in the open", -1.0f, {h, h}, h},
        {"Up and Right touching the wall", 0.0f, {h, h}, 1.0f},
        {"Up and Right a hair off the wall", 0.06f, {h, h}, 1.0f},
        {"Up and Right a fifth of a unit off the wall", 0.2f, {h, h}, 1.0f},
        {"Up and Right a unit off the wall", 1.0f, {h, h}, 1.0f},
        {"Up and Right two units off the wall", 2.0f, {h, h}, h},
        {"Up and Left, away from the wall", 0.0f, {-h, h}, h},
    };
    float open = 0.0f;
    for (const Row& row : rows) {
        KRN::Node* ground = load(R"(<node name="ground"><Box2dBody bodyType="static"/>
            <Path points="-5 -1, 5 -1, 5 0, -5 0"/>
            <Box2dFixture collisionCategory="environment" collisionMask="player"/></node>)");
        // Its face half a unit (the bird's radius) and the gap east of the bird.
        char wallXml[512];
        const float face = 0.5f + (row.gap < 0.0f ? 4.0f : row.gap);
        std::snprintf(wallXml, sizeof wallXml, R"(<node name="wall"><Box2dBody bodyType="static"/>
            <Path points="%g 0, %g 0, %g 3, %g 3"/>
            <Box2dFixture collisionCategory="environment" collisionMask="player"/></node>)",
                      face, face + 1.0f, face + 1.0f, face);
        KRN::Node* wall = load(wallXml);
        KRN::Node* bird = walker(R"(downwardForce="0")");
        start();
        startLevel();
        auto* body = bird->getComponent<KRN::Box2dBody>();
        auto* pilot = bird->getComponent<Pilot>();
        // On the ground, touching it.
        restAt(bird, KRN::V2f(row.gap == 0.0f ? -0.01f : 0.0f, 0.49f));
        bird->getComponent<BirdStateMachine>()->changeState(KRN::Symbolize("landed"));
        pilot->setEnabled(true);
        pilot->setDirection(row.direction);
        body->setVelocity(KRN::V2f(0.0f, 0.0f));
        bird->getComponent<BirdGroundMovement>()->update(KRN::UpdateStage::TickLogic);
        KRN::Box2dManager::update(1.0f / 180.0f);
        const float hop = body->velocity().y;
        if (open == 0.0f)
            open = hop;
        EXPECT_GT(hop, 0.0f) << row.what;
        EXPECT_NEAR(hop, row.share * open, 0.03f * open) << row.what;
        KRN::NodeManager::destroy(bird, false);
        KRN::NodeManager::destroy(wall, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// Without a companion it does not walk and names what is missing, once
// however many ticks pass.
TEST_F(BirdGroundMovementTest, AMissingCompanionIsNamedInOneNotice)
{
    const KRN::Notices::Subscriber previous = KRN::Notices::subscribe(&hearGroundMovementNotice);
    struct Case {
        const char* parts;
        const char* missing; // null: nothing is
    };
    const Case cases[] = {
        {R"(<Box2dBody/><BirdCollision/><BirdStateMachine/>)", nullptr},
        {R"(<Box2dBody/><BirdCollision/>)", "BirdStateMachine"},
        {R"(<BirdCollision/><BirdStateMachine/>)", "Box2dBody"},
        {R"(<Box2dBody/><BirdStateMachine/>)", "BirdCollision"},
        {R"(<BirdCollision/>)", "BirdStateMachine, Box2dBody"},
    };
    for (const Case& c : cases) {
        groundMovementNotices.clear();
        KRN::Node* bird = load((std::string(R"(<node name="bird"><Pilot/>)") + c.parts +
                                R"(<BirdGroundMovement/><node name="wingFront"/></node>)")
                                   .c_str());
        start();
        startLevel();
        auto* movement = bird->getComponent<BirdGroundMovement>();
        for (int i = 0; i < 3; ++i)
            movement->update(KRN::UpdateStage::TickLogic);
        if (!c.missing) {
            EXPECT_TRUE(groundMovementNotices.empty()) << c.parts;
        } else {
            ASSERT_EQ(groundMovementNotices.size(), 1u) << c.parts;
            EXPECT_NE(groundMovementNotices[0].find(std::string("no ") + c.missing + ";"), std::string::npos)
                << groundMovementNotices[0];
        }
        KRN::NodeManager::destroy(bird, false);
    }
    KRN::Notices::subscribe(previous);
}

} // namespace KorrinGames::Test
