// The bird's ground movement: it acts only in a "landed" state and pushes
// along the ground, off it and down onto it.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/bird/BirdCollision.h"
#include "Tarnvale/bird/BirdGroundMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/Notices.h"

#include <box2d/b2_body.h>

#include <cmath>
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
    const BirdGroundMovement movement; // the default tunables: walk 40, acceleration 2, press 15, take-off 25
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
        bool touching = true;
    };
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
        // Over no ground for a moment: level, nothing held, no push.
        {"let go off the ground", none, {3.0f, -1.0f}, up, 0.0f, none, none, {0.0f, -10.0f}, false},
        {"walking off the ground", {1.0f, 0.0f}, none, up, 80.0f, none, none, {0.0f, -10.0f}, false},
        {"steering up off the ground", {0.0f, 1.0f}, none, up, 0.0f, none, none, none, false},
    };
    for (const Case& c : cases) {
        BirdCollision::Footing ground;
        ground.normal = c.normal;
        ground.velocity = c.groundVelocity;
        const BirdGroundMovement::Forces f = movement.forces(c.direction, c.velocity, c.weight, c.touching, ground);
        const KRN::V2f ahead(c.normal.y, -c.normal.x);
        EXPECT_NEAR(f.walk.x, c.walk * ahead.x, 1e-4f) << c.what;
        EXPECT_NEAR(f.walk.y, c.walk * ahead.y, 1e-4f) << c.what;
        EXPECT_NEAR(f.takeOff.x, c.takeOff.x, 1e-4f) << c.what;
        EXPECT_NEAR(f.takeOff.y, c.takeOff.y, 1e-4f) << c.what;
        EXPECT_EQ(f.down, KRN::V2f(0.0f, -15.0f)) << c.what;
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
