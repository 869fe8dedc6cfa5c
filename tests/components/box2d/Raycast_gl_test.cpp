// Debug drawing of casts, queries and trajectories, read back from the
// screen: camera1 sees 64 x 64 world units, world (0, 0) at pixel (32, 32).
#include "components/box2d/PhysicsDrawingGL.h"

#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUtils.h"
#include "components/box2d/Raycast.h"

using namespace KRN;
using KRN::Test::PhysicsDrawingGL;

namespace {

class RaycastDrawingTest : public PhysicsDrawingGL {
protected:
    static RaycastCallback castAlongX(bool hit)
    {
        RaycastCallback cast;
        cast.from = Box2dUtils::worldToPhysics(V2f(-20, 0));
        cast.to = Box2dUtils::worldToPhysics(V2f(20, 0));
        cast.point = V2f(0, 0);
        // Drawing asks only whether something was hit.
        static int someFixture = 0;
        cast.fixture = hit ? reinterpret_cast<Box2dFixture*>(&someFixture) : nullptr;
        return cast;
    }
};

} // namespace

TEST_F(RaycastDrawingTest, ACastDrawsItsRayAndTheStretchUpToTheHit)
{
    Raycast::draw(castAlongX(false));
    drawFrame();
    const int missedBefore = brightestNear(22, 32, 1);
    const int missedAfter = brightestNear(42, 32, 1);
    EXPECT_GT(missedBefore, 0);
    EXPECT_NEAR(missedBefore, missedAfter, 3);
    EXPECT_EQ(brightestNear(32, 45, 1), 0);

    Raycast::draw(castAlongX(true));
    drawFrame();
    // Before the hit the brighter hit line lies over the ray.
    EXPECT_GT(brightestNear(22, 32, 1), brightestNear(42, 32, 1) + 10);
    EXPECT_NEAR(brightestNear(42, 32, 1), missedAfter, 3);
}

TEST_F(RaycastDrawingTest, AQueryOutlinesItsBoxBrighterWhenItFoundSomething)
{
    QueryCallback query;
    query.box = AxisAlignedBox2<float>{V2f(-10, -10), V2f(10, 10)};
    Raycast::draw(query);
    drawFrame();
    const int empty = brightestNear(42, 32, 0);
    EXPECT_GT(empty, 0);
    EXPECT_EQ(at(32, 32)[0], 0); // an outline only

    query.fixtures.push_back(nullptr);
    Raycast::draw(query);
    drawFrame();
    EXPECT_GT(brightestNear(42, 32, 0), empty + 10);
}

TEST_F(RaycastDrawingTest, AnArcFollowsTheTrajectoryAndNoStepsDrawNothing)
{
    Box2dManager::setGravity(V2f(0.0f, -32.7f));
    const V4f red(1, 0, 0, 1);
    Raycast::drawArc(V2f(-20, 0), V2f(60, 0), 0.0f, red);
    drawFrame();
    EXPECT_EQ(brightestNear(32, 30, 0), 0);

    Raycast::drawArc(V2f(-20, 0), V2f(60, 0), 40.0f, red);
    drawFrame();
    // After 20 steps of 1/60 s: 20 units on, 1.9 down.
    const V2f p = Raycast::getTrajectoryPoint(V2f(-20, 0), V2f(60, 0), 20.0f);
    EXPECT_NEAR(p.y, -1.9f, 0.01f);
    EXPECT_GT(brightestNear(32, 30, 0), 100);
    EXPECT_EQ(brightestNear(32, 40, 0), 0);
}
