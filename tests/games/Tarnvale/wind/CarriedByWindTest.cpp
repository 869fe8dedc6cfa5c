// Bodies carried by the wind of the grid: the force found in the nearest
// or the interpolated cells, published and applied four times over, not
// by mass; the bird publishes it for its own flight only.
#include "games/Tarnvale/wind/WindFixture.h"

#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/wind/CarriedByWind.h"
#include "core/NodeManager.h"

#include <vector>

namespace KorrinGames::Test {

namespace {

class CarriedByWindTest : public WindTest {
protected:
    // A box of mass 2 (2 x 1 at density 1) at p, carried by the wind.
    KRN::Node* carried(KRN::V2f p, const char* attributes = "", const char* name = "carried")
    {
        return load(std::string("<node name=\"") + name + "\" position=\"" + at(p) +
                    "\"><Box2dBody bodyType=\"dynamic\" gravityScale=\"0\" allowSleep=\"false\"/>" +
                    box(KRN::V2f(1.0f, 0.5f)) + "<CarriedByWind " + attributes + "/></node>");
    }
    static CarriedByWind* windOf(const KRN::Node* node) { return node->getComponent<CarriedByWind>(); }
    // The velocity one tick gave the body.
    static KRN::V2f tickVelocity(KRN::Node* node)
    {
        KRN::Box2dBody* body = bodyOf(node);
        const KRN::V2f before = body->velocity();
        control();
        step();
        return body->velocity() - before;
    }
};

void expectNear(KRN::V2f actual, KRN::V2f expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
}

} // namespace

TEST_F(CarriedByWindTest, TheNearestCellsWindIsPublishedAndPushesFourTimesOverNotByMass)
{
    struct Row {
        const char* name;
        KRN::V2f position;
        KRN::V2f staticForce;
        KRN::V2f dynamicForce;
        KRN::V2f published;
    };
    const float dt = float(KRN::Korrin::TICK_DURATION);
    const std::vector<Row> rows{
        {"static and dynamic add up", {12.0f, 6.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}, {1.5f, 0.5f}},
        {"a calm cell", {12.0f, 6.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"outside the grid", {-10.0f, 6.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"exactly the tolerance is wind", {12.0f, 6.0f}, {1e-6f, 0.0f}, {0.0f, 0.0f}, {1e-6f, 0.0f}},
        {"the nearest cell, not the one below", {13.0f, 8.9f}, {0.0f, 2.0f}, {0.0f, 0.0f}, {0.0f, 2.0f}},
    };
    for (const Row& row : rows) {
        wind.paintEverywhere(KRN::V2f(0.0f, 0.0f));
        wind.cell(12.0f, 6.0f).dynamicForce = KRN::V2f(0.0f, 0.0f);
        wind.paint(12.0f, 6.0f, row.staticForce);
        wind.cell(12.0f, 6.0f).dynamicForce = row.dynamicForce;
        KRN::Node* node = carried(row.position);
        ASSERT_FLOAT_EQ(bodyOf(node)->mass(), 2.0f);
        const KRN::V2f dv = tickVelocity(node);
        EXPECT_EQ(windOf(node)->appliedForce(), row.published) << row.name;
        expectNear(dv, row.published * 4.0f / 2.0f * dt, 1e-6f, row.name);
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(CarriedByWindTest, InterpolatedNearTheLastColumnsTheWindIsZero)
{
    wind.paintEverywhere(KRN::V2f(3.0f, 0.0f));
    // Column 3 of 5 is the second-last: no interpolation from there on.
    KRN::Node* node = carried(KRN::V2f(18.0f, 0.0f), "useInterpolatedForce=\"true\"");
    EXPECT_EQ(tickVelocity(node), KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(windOf(node)->appliedForce(), KRN::V2f(0.0f, 0.0f));
    // One column in, the wind is there.
    bodyOf(node)->setPosition(KRN::V2f(12.0f, 0.0f));
    tickVelocity(node);
    EXPECT_EQ(windOf(node)->appliedForce(), KRN::V2f(3.0f, 0.0f));
}

// Nearest-cell mode asks at the node's own position (relative to its
// parent), interpolated mode at the body's.
TEST_F(CarriedByWindTest, UnderAMovedParentTheModesSampleDifferentCells)
{
    wind.paint(0.0f, 0.0f, KRN::V2f(1.0f, 0.0f));
    wind.paint(12.0f, 0.0f, KRN::V2f(0.0f, 3.0f));
    for (const bool interpolated : {false, true}) {
        const std::string attributes = interpolated ? "useInterpolatedForce=\"true\"" : "";
        KRN::Node* parent = load("<node name=\"parent\" position=\"12 0\"><node name=\"child\">"
                                 "<Box2dBody bodyType=\"dynamic\" gravityScale=\"0\"/>" +
                                 box(KRN::V2f(1.0f, 0.5f)) + "<CarriedByWind " + attributes + "/></node></node>");
        KRN::Node* child = parent->getChild(KRN::Symbolize("child"), false);
        ASSERT_NE(child, nullptr);
        // In play a body node leaves its parent's transform; one made in the
        // editor over the paused game keeps it, at (0, 0) of the parent.
        child->setUseParentTransform(true);
        child->setPosition(KRN::V2f(0.0f, 0.0f));
        ASSERT_EQ(bodyOf(child)->position(), KRN::V2f(12.0f, 0.0f));
        control();
        EXPECT_EQ(windOf(child)->appliedForce(), interpolated ? KRN::V2f(0.0f, 3.0f) : KRN::V2f(1.0f, 0.0f))
            << (interpolated ? "interpolated" : "nearest");
        KRN::NodeManager::destroy(parent, false);
    }
}

TEST_F(CarriedByWindTest, WithoutItsGridOrWhileInactiveNothingNewIsRead)
{
    wind.paintEverywhere(KRN::V2f(2.0f, 1.0f));
    KRN::Node* node = carried(KRN::V2f(12.0f, 6.0f));
    tickVelocity(node);
    ASSERT_EQ(windOf(node)->appliedForce(), KRN::V2f(2.0f, 1.0f));

    // Switched off, it keeps what it read last.
    windOf(node)->setActive(false);
    wind.paintEverywhere(KRN::V2f(0.0f, 5.0f));
    EXPECT_EQ(tickVelocity(node), KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(windOf(node)->appliedForce(), KRN::V2f(2.0f, 1.0f));
    windOf(node)->setActive(true);

    // The grid removed: no wind, no push.
    KRN::NodeManager::destroy(wind.gridNode(), false);
    EXPECT_EQ(tickVelocity(node), KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(windOf(node)->appliedForce(), KRN::V2f(0.0f, 0.0f));
}

TEST_F(CarriedByWindTest, ALevelWithoutANodeForceGridHasNoWind)
{
    KRN::NodeManager::destroy(wind.gridNode(), false);
    KRN::Node* node = carried(KRN::V2f(12.0f, 6.0f));
    EXPECT_EQ(tickVelocity(node), KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(windOf(node)->appliedForce(), KRN::V2f(0.0f, 0.0f));
}

// The bird's own flight applies the wind: a counter-wind pushes it along
// the wind times counterWindFactor, already in the tick the wind is read.
TEST_F(CarriedByWindTest, ABirdPublishesTheWindForItsFlightWhichAppliesItInTheSameTick)
{
    wind.paintEverywhere(KRN::V2f(-12.0f, 0.0f));
    KRN::Node* bird = load(R"(<node name="bird" position="12 6"><Box2dBody gravityScale="0" allowSleep="false"/>
        <Path points="0.5 0, 0.35 0.35, 0 0.5, -0.35 0.35, -0.5 0, -0.35 -0.35, 0 -0.5, 0.35 -0.35"/>
        <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>
        <Pilot/><Health healthMax="10"/><Stunnable/><PhysicsAnimator/>
        <BirdFlyingMovement counterWindFactor="2"/><CarriedByWind/><BirdStateMachine/></node>)");
    ASSERT_TRUE(windOf(bird)->isBird());
    bird->getComponent<Pilot>()->setEnabled(false);
    KRN::Box2dBody* body = bodyOf(bird);
    const KRN::V2f force = tickVelocity(bird) * body->mass() / float(KRN::Korrin::TICK_DURATION);
    EXPECT_EQ(windOf(bird)->appliedForce(), KRN::V2f(-12.0f, 0.0f));
    // Twice the wind from the flight; four times more had it pushed too.
    expectNear(force, KRN::V2f(-24.0f, 0.0f), 0.05f, "the bird's force");
}

} // namespace KorrinGames::Test
