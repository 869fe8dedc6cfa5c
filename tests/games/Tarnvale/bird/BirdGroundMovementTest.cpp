// The bird's ground movement: it acts only in a "landed" state and pushes
// along the ground, off it and down onto it.
#include "games/Tarnvale/GameFixture.h"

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

// Left and right walk along the ground at walkSpeed whatever its slope;
// only a pilot steering up and off the ground pushes along the normal, by
// how directly it points away; let go on the ground it is held still along
// it; the weight presses straight down.
TEST_F(BirdGroundMovementTest, ForcesRunAlongTheGroundOffItAndDownOntoIt)
{
    const BirdGroundMovement movement; // the default tunables
    struct Case {
        const char* what;
        KRN::V2f direction, velocity, normal;
        KRN::V2f walk, takeOff;
    };
    const KRN::V2f up(0.0f, 1.0f);
    const float h = std::sqrt(0.5f);
    // 45 degrees, falling to the west.
    const KRN::V2f slope(-h, h);
    const Case cases[] = {
        {"let go, held still", {0.0f, 0.0f}, {3.0f, 0.0f}, up, {-6.0f, 0.0f}, {0.0f, 0.0f}},
        // Braked, and the downward force's pull along the slope held.
        {"let go on a slope, held still along it", {0.0f, 0.0f}, {-2.0f * h, -2.0f * h}, slope,
         {4.0f * h + 7.5f, 4.0f * h + 7.5f}, {0.0f, 0.0f}},
        {"straight away from the ground", {0.0f, 1.0f}, {0.0f, 0.0f}, up, {0.0f, 0.0f}, {0.0f, 25.0f}},
        {"into the ground", {0.0f, -1.0f}, {0.0f, 0.0f}, up, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"length 2 acts as 1", {0.0f, 2.0f}, {0.0f, 0.0f}, up, {0.0f, 0.0f}, {0.0f, 25.0f}},
        {"walking right from rest", {2.0f, 0.0f}, {0.0f, 0.0f}, up, {80.0f, 0.0f}, {0.0f, 0.0f}},
        {"half tilt up and right", {0.3f, 0.4f}, {10.0f, 0.0f}, up, {4.0f, 0.0f}, {0.0f, 10.0f}},
        {"left down a slope, no push off it", {-1.0f, 0.0f}, {0.0f, 0.0f}, slope, {-80.0f * h, -80.0f * h}, {0.0f, 0.0f}},
        {"right up a slope", {1.0f, 0.0f}, {0.0f, 0.0f}, slope, {80.0f * h, 80.0f * h}, {0.0f, 0.0f}},
        {"at walking speed down a slope", {-1.0f, 0.0f}, {-40.0f * h, -40.0f * h}, slope, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"down on a slope", {0.0f, -1.0f}, {0.0f, 0.0f}, slope, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"up and left off a slope", {-h, h}, {0.0f, 0.0f}, slope, {-40.0f, -40.0f}, {-25.0f * h, 25.0f * h}},
        {"up and right along a slope", {h, h}, {0.0f, 0.0f}, slope, {40.0f, 40.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const BirdGroundMovement::Forces f = movement.forces(c.direction, c.velocity, c.normal);
        EXPECT_NEAR(f.walk.x, c.walk.x, 1e-4f) << c.what;
        EXPECT_NEAR(f.walk.y, c.walk.y, 1e-4f) << c.what;
        EXPECT_NEAR(f.takeOff.x, c.takeOff.x, 1e-4f) << c.what;
        EXPECT_NEAR(f.takeOff.y, c.takeOff.y, 1e-4f) << c.what;
        EXPECT_EQ(f.down, KRN::V2f(0.0f, -15.0f)) << c.what;
    }
    // Let go at rest on a slope, its weight's pull along the slope is held too.
    const BirdGroundMovement::Forces held = movement.forces({0.0f, 0.0f}, {0.0f, 0.0f}, slope, true, {0.0f, -10.0f});
    EXPECT_NEAR(held.walk.x, 12.5f, 1e-4f);
    EXPECT_NEAR(held.walk.y, 12.5f, 1e-4f);
    // Off the ground for a moment, let go, nothing holds it back.
    const BirdGroundMovement::Forces off = movement.forces({0.0f, 0.0f}, {3.0f, -1.0f}, up, false);
    EXPECT_EQ(off.walk, KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(off.takeOff, KRN::V2f(0.0f, 0.0f));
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
    EXPECT_EQ(body->velocity().x, 0.0f) << "a disabled pilot: only the weight";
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
