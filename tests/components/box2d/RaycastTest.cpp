// Ray casts, box queries and trajectories in the physics world.
#include "components/box2d/PhysicsFixture.h"

#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Raycast.h"

#include <cmath>
#include <limits>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Places 2 x 2 squares along the x axis and checks which of them a ray or box query reports.
// Results are compared by fixture pointer, since the squares share one node name. The squares
// ignore gravity and the query tests run no world step, so positions stay exact. The trajectory
// tests compare the prediction with worked numbers and with a body really flown through the world.
class RaycastTest : public PhysicsTest {
protected:
    // A 2 x 2 square at x with the given body type and fixture attributes.
    static Box2dFixture* square(float x, const char* bodyType, const char* attributes = "")
    {
        char text[512];
        // The finished XML must fit in 511 characters, as snprintf cuts off anything longer and
        // the node would be malformed.
        std::snprintf(text, sizeof text, R"(<node name="sq" position="%g 0"><Box2dBody bodyType="%s" gravityScale="0"/>
            <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture collisionCategory="dynamic" %s/></node>)",
                      double(x), bodyType, attributes);
        return load(text)->getComponent<Box2dFixture>();
    }
    // Sets all 16 bits of a Box2D category mask, so no fixture is refused for its category.
    static u16 all() { return 0xffff; }
};

TEST_F(RaycastTest, ARayOfNoLengthOrBrokenEndsHitsNothing)
{
    square(0.0f, "static");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The square covers x from -1 to 1, so the first ray lies inside it and the others start or
    // end beyond it. A miss is therefore due to the ends themselves.
    const V2f ends[][2] = {{{0, 0}, {0, 0}}, {{-5, 0}, {nan, 0}}, {{-5, 0}, {inf, 0}}, {{-inf, 0}, {5, 0}}};
    for (const auto& e : ends) {
        RaycastCallback r = Raycast::cast(e[0], e[1], false, all(), 0);
        EXPECT_EQ(r.fixture, nullptr);
    }
}

TEST_F(RaycastTest, TheNearestAcceptedFixtureIsHit)
{
    Box2dFixture* near = square(3.0f, "dynamic");
    Box2dFixture* far = square(8.0f, "dynamic");
    // From either side, whatever order the world reports them in.
    RaycastCallback r = Raycast::cast(V2f(0, 0), V2f(12, 0), false, all(), 0);
    EXPECT_EQ(r.fixture, near);
    EXPECT_NEAR(r.point.x, 2.0f, 1e-3f);
    EXPECT_NEAR(r.normal.x, -1.0f, 1e-5f);
    r = Raycast::cast(V2f(12, 0), V2f(0, 0), false, all(), 0);
    EXPECT_EQ(r.fixture, far);
    EXPECT_NEAR(r.point.x, 9.0f, 1e-3f);
    // Categories the fixtures lack see nothing; names work as bits.
    EXPECT_EQ(Raycast::cast(V2f(0, 0), V2f(12, 0), false, "environment", 0).fixture, nullptr);
    EXPECT_EQ(Raycast::cast(V2f(0, 0), V2f(12, 0), false, "dynamic", 0).fixture, near);
    // Several names combine their bits: player 1 and dynamic 32 give 33, which shares a bit with
    // the fixtures' 32.
    EXPECT_EQ(Raycast::cast(V2f(0, 0), V2f(12, 0), false, std::vector<Symbol>{Symbolize("player"), Symbolize("dynamic")}, 0)
                  .fixture,
              near);
    // An unknown name matches nothing rather than everything.
    EXPECT_EQ(Raycast::cast(V2f(0, 0), V2f(12, 0), false, "noSuchCategory", 0).fixture, nullptr);
}

TEST_F(RaycastTest, SensorsOwnGroupAndMovingBodiesArePassedOver)
{
    square(2.0f, "dynamic", "sensor=\"true\"");
    Box2dFixture* own = square(5.0f, "dynamic");
    own->setCollisionGroup(7);
    Box2dFixture* mover = square(8.0f, "dynamic");
    Box2dFixture* wall = square(11.0f, "static");
    // Group 7 skips the caller's own fixture, whereas 0 in the next cast skips no group. The
    // sensor at 2 is nearest on all three rays and is never hit.
    EXPECT_EQ(Raycast::cast(V2f(0, 0), V2f(20, 0), false, all(), 7).fixture, mover);
    EXPECT_EQ(Raycast::cast(V2f(0, 0), V2f(20, 0), false, all(), 0).fixture, own);
    EXPECT_EQ(Raycast::cast(V2f(0, 0), V2f(20, 0), true, all(), 0).fixture, wall);
}

TEST_F(RaycastTest, QueriesReportEveryAcceptedFixtureInTheBox)
{
    Box2dFixture* wall = square(0.0f, "static");
    Box2dFixture* mover = square(3.0f, "dynamic");
    square(6.0f, "dynamic", "sensor=\"true\"");
    const AxisAlignedBox2<float> box{V2f(-2, -2), V2f(8, 2)};
    QueryCallback q = Raycast::query(box, false, all());
    EXPECT_EQ(q.fixtures.size(), 2u);
    // True here leaves out the static wall, the reverse of the flag in cast(), which leaves out
    // moving bodies.
    q = Raycast::query(box, true, all());
    ASSERT_EQ(q.fixtures.size(), 1u);
    EXPECT_EQ(q.fixtures[0], mover);
    // The box ends at x = 0.5, short of the mover's edge at 2. The wall matches because "dynamic"
    // is its collision category, not its body type.
    q = Raycast::query(AxisAlignedBox2<float>{V2f(-2, -2), V2f(0.5f, 2)}, false, "dynamic");
    ASSERT_EQ(q.fixtures.size(), 1u);
    EXPECT_EQ(q.fixtures[0], wall);
    EXPECT_TRUE(Raycast::query(box, false, "environment").fixtures.empty());
}

TEST_F(RaycastTest, TrajectoriesFollowTheStepAndTheParabola)
{
    Box2dManager::setGravity(V2f(0.0f, -32.7f));
    const V2f s(3, 4);
    EXPECT_EQ(Raycast::getTrajectoryPoint(s, V2f(60, 0), 0.0f), s);
    const V2f p = Raycast::getTrajectoryPoint(s, V2f(60, 0), 60.0f);
    EXPECT_NEAR(p.x - s.x, 60.0f, 1e-3f);
    // The time argument counts steps of 1/60 s, and each step adds gravity before moving: 32.7 /
    // 3600 * (60 * 61 / 2) = 16.62. The smooth parabola would give 16.35.
    EXPECT_NEAR(p.y - s.y, -16.62f, 5e-3f);
    const V2f v = Raycast::getTrajectoryForce(V2f(10, 0), 1.0f);
    EXPECT_NEAR(v.x, 10.0f, 1e-4f);
    // Here time is in seconds and the smooth parabola applies: 0.5 * 32.7 * 1 = 16.35 upwards
    // cancels the fall.
    EXPECT_NEAR(v.y, 16.35f, 1e-3f);
    EXPECT_EQ(Raycast::getTrajectoryForce(V2f(10, 0), 0.0f), V2f(0, 0));
    EXPECT_EQ(Raycast::getTrajectoryForce(V2f(10, 0), -1.0f), V2f(0, 0));
}

TEST_F(RaycastTest, TheTrajectoryPointMatchesAFlightInTheWorld)
{
    Box2dManager::setGravity(V2f(0.0f, -32.7f));
    Node* ball = load(R"(<node name="ball"><Box2dBody bullet="true"/></node>)");
    box(bodyOf(ball), V2f(0.2f, 0.2f));
    bodyOf(ball)->setVelocity(V2f(6, 12));
    // One world step per 1/60 s of flight.
    for (int i = 0; i < 30; ++i)
        Box2dManager::update(1.0f / 60.0f);
    // 30 steps predict x = 3 and y = 6 - 4.22 = 1.78. The smooth parabola would give 1.91, outside
    // the tolerance.
    const V2f predicted = Raycast::getTrajectoryPoint(V2f(0, 0), V2f(6, 12), 30.0f);
    EXPECT_NEAR(bodyOf(ball)->position().x, predicted.x, 1e-2f);
    EXPECT_NEAR(bodyOf(ball)->position().y, predicted.y, 1e-2f);
}

} // namespace
