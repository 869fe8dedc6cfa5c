// Drawing a node between the last two tick poses.
#include "components/spatial/TickInterpolator.h"

#include "Korrin/Korrin.h"
#include "base/Initializer.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <box2d/b2_math.h>
#include <gtest/gtest.h>

using namespace KRN;

namespace {

// Holds one node with one interpolator. A test feeds poses with jumpTo and setCurTickValues, then
// calls frame, which is the step that moves the node.
class TickInterpolatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::recreatePools();
        NodeManager::initScene(16);
        node = NodeManager::create("crate", FixedSymbolize("level"));
        interpolator = static_cast<TickInterpolator*>(node->addComponent(TickInterpolator::_info.type));
        // The component is added before callInit, so the init pass covers it.
        node->callInit(nullptr);
    }
    void TearDown() override
    {
        NodeManager::deleteAll();
        Singleton<Korrin>::destroyInstance();
    }

    // One FrameInterpolate stage at the fraction a.
    void frame(double a)
    {
        // The fraction has to be set before the stage runs, because the blend is computed during
        // the update. 0 shows the previous tick's pose and 1 the current one.
        Singleton<Korrin>::instance()->setTickFraction(a);
        ComponentManager::updateComponents(UpdateStage::FrameInterpolate);
    }

    Node* node = nullptr;
    TickInterpolator* interpolator = nullptr;
};

} // namespace

TEST_F(TickInterpolatorTest, TheNodeLiesBetweenThePreviousAndTheCurrentTick)
{
    interpolator->jumpTo(V2f(0.0f, 0.0f), 0.0f);
    // A new tick value pushes the pose from the jump into the previous place. At 0.25 the node is
    // a quarter of the way: x = 0.25 * 10 = 2.5, y = 0.25 * -4 = -1.
    interpolator->setCurTickValues(V2f(10.0f, -4.0f), 1.0f);
    frame(0.0);
    EXPECT_EQ(node->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(node->rotation(), 0.0f);
    frame(0.25);
    EXPECT_EQ(node->position(), V2f(2.5f, -1.0f));
    EXPECT_FLOAT_EQ(node->rotation(), 0.25f);
    // 0.999 of the way is x = 9.99 and an angle of 0.999, so the tolerances are just wider than
    // the 0.01 and 0.001 still missing.
    frame(0.999);
    EXPECT_NEAR(node->position().x, 10.0f, 0.011f);
    EXPECT_NEAR(node->rotation(), 1.0f, 0.0011f);
    // The node's world transform follows.
    EXPECT_NEAR(node->worldPosition().x, 9.99f, 1e-4f);
}

TEST_F(TickInterpolatorTest, AnglesBlendTheShortWayAcrossPi)
{
    interpolator->jumpTo(V2f(0.0f, 0.0f), 3.0f);
    // Box2D vectors are accepted as well as V2f. A plain average of the angles would be 0; half of
    // the short arc, 0.1416, added to 3.0 gives the expected 3.1416.
    interpolator->setCurTickValues(b2Vec2(1.0f, 2.0f), -3.0f);
    EXPECT_EQ(interpolator->currentPosition(), V2f(1.0f, 2.0f));
    frame(0.5);
    // 3.0 and -3.0 are 0.283 apart through pi, not 6 through 0.
    EXPECT_NEAR(node->rotation(), 3.1416f, 1e-3f);
    EXPECT_EQ(node->position(), V2f(0.5f, 1.0f));
}

TEST_F(TickInterpolatorTest, AJumpShowsExactlyItsPoseAtEveryFraction)
{
    interpolator->setCurTickValues(V2f(3.0f, 3.0f), 0.5f);
    // The jump has to replace both stored poses. If it set the current one alone, each fraction
    // below 1 would still blend from an older pose.
    interpolator->jumpTo(V2f(-7.0f, 2.0f), -1.0f);
    for (double a : {0.0, 0.3, 0.99}) {
        frame(a);
        EXPECT_EQ(node->position(), V2f(-7.0f, 2.0f));
        EXPECT_EQ(node->rotation(), -1.0f);
    }
}

TEST_F(TickInterpolatorTest, OnlyTheLastTwoTicksCount)
{
    // The first value is pushed out by the third: 2 is then the previous pose and 4 the current
    // one, with 3 halfway. Any trace of the 100 would show in the result.
    interpolator->setCurTickValues(V2f(100.0f, 0.0f), 0.0f);
    interpolator->setCurTickValues(V2f(2.0f, 0.0f), 0.0f);
    interpolator->setCurTickValues(V2f(4.0f, 0.0f), 0.0f);
    EXPECT_EQ(interpolator->previousPosition(), V2f(2.0f, 0.0f));
    frame(0.5);
    EXPECT_EQ(node->position(), V2f(3.0f, 0.0f));
}

TEST_F(TickInterpolatorTest, NothingIsWrittenWhilePausedOrInactive)
{
    // The position is set directly on the node as a marker. It differs from every pose on the way
    // to (1, 1), so a single write by the interpolator would be noticed.
    node->setPosition(V2f(9.0f, 9.0f));
    interpolator->setCurTickValues(V2f(1.0f, 1.0f), 0.0f);
    Singleton<Korrin>::instance()->setPaused(true);
    frame(0.5);
    EXPECT_EQ(node->position(), V2f(9.0f, 9.0f));
    Singleton<Korrin>::instance()->setPaused(false);
    interpolator->setActive(false);
    frame(0.5);
    EXPECT_EQ(node->position(), V2f(9.0f, 9.0f));
    interpolator->setActive(true);
    // At fraction 1 the node lands on the current pose whatever the previous one was, which shows
    // that the tick value survived the pause and the inactive time.
    frame(1.0);
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));
}

TEST_F(TickInterpolatorTest, AllocationStartsTheCurrentPoseAtTheOrigin)
{
    interpolator->jumpTo(V2f(5.0f, 5.0f), 2.0f);
    // The pose of the destroyed component must not show up in the next one, even if the pool hands
    // out the same storage again. callInit is left out for the new node, so the zero pose comes
    // from the allocation and not from an init stage.
    NodeManager::destroy(node, false);
    node = NodeManager::create("again", FixedSymbolize("level"));
    interpolator = static_cast<TickInterpolator*>(node->addComponent(TickInterpolator::_info.type));
    EXPECT_EQ(interpolator->currentPosition(), V2f(0.0f, 0.0f));
    EXPECT_EQ(interpolator->currentAngle(), 0.0f);
}
