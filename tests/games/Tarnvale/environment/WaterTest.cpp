// Water: measuring the submerged part of circles and polygons, the lift one
// tick later, entering and leaving with tag, events, gravity scale and
// damping, and bodies that go between a step and the next tick.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/environment/Water.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

constexpr float kPi = 3.14159265358979f;

// Measuring and lifting are separate phases here: step() runs the physics and lets the water
// gather one entry per submerged body, and control() then turns those entries into forces and
// empties the lists. Tests that look at an entry must do so between the two calls, and forces
// applied by control() show up as velocity only after another step().
class WaterTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // Set after the base SetUp. With gravity 10 and the default water density 1, the lift in
        // newtons is ten times the submerged area, which keeps the expected numbers below easy to
        // follow.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, -10.0f));
    }

    // A static pond from x -10 to 10 and y -10 up to its surface at 0, with a
    // trigger over its solid fixture and the water's attributes.
    static KRN::Node* pond(const std::string& waterAttributes = "", const std::string& extra = "")
    {
        // The attribute text is pasted inside the Water tag and the extra text inside the node, so
        // callers pass ready XML such as density="0" with its quotes.
        return load(R"(<node name="pond"><Box2dBody bodyType="static" usePreSolveEvent="true"/>
            <Path points="-10 -10, 10 -10, 10 0, -10 0"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/>
            <Trigger sensorizeFixture="false"/><Water )" +
                    waterAttributes + "/>" + extra + "</node>");
    }
    // A dynamic body far away without shapes; tests give it b2 shapes.
    static KRN::Node* thing(const char* name, const std::string& bodyAttributes = "", const std::string& extra = "")
    {
        // The pond ends at x 10 and y 0, so a body starting at (100, 100) cannot touch the water
        // before place() moves it there.
        return load(std::string("<node name=\"") + name + "\" position=\"100 100\"><Box2dBody " + bodyAttributes +
                    "/>" + extra + "</node>");
    }
    // Takes half extents, as Box2D does: 0.5 by 0.5 gives a square of area 1, and so a mass of 1
    // at the default density.
    static b2Fixture* addBox(KRN::Node* node, float halfWidth, float halfHeight, float density = 1.0f)
    {
        b2PolygonShape shape;
        shape.SetAsBox(halfWidth, halfHeight);
        return addShape(node, shape, density);
    }
    static b2Fixture* addShape(KRN::Node* node, const b2Shape& shape, float density = 1.0f)
    {
        // CreateFixture clones the shape, so the definition may point at a caller's local shape
        // that goes out of scope afterwards.
        b2FixtureDef def;
        def.shape = &shape;
        def.density = density;
        def.filter.categoryBits = 32; // dynamic
        def.filter.maskBits = 2;      // environment
        b2Fixture* f = bodyOf(node)->body()->CreateFixture(&def);
        bodyOf(node)->resetMassData();
        return f;
    }
    // Moves the node and its body together so that the two agree, and zeroes the velocity so that
    // each measurement starts from rest, whatever the body did before.
    static void place(KRN::Node* node, KRN::V2f p, float angle = 0.0f)
    {
        node->setPosition(p);
        KRN::Box2dBody* body = bodyOf(node);
        body->setPosition(p);
        body->setAngle(angle);
        body->setVelocity(KRN::V2f(0.0f, 0.0f));
    }
    static Water* waterOf(KRN::Node* node) { return node->getComponent<Water>(); }
    // The gathered entry of a node's body after a step; null when none.
    static const Water::BodyArea* entryOf(Water* water, KRN::Node* node)
    {
        // The map is keyed by the body's handle, not by its b2Body pointer. The returned pointer
        // leads into the water's own map and dangles once control() has emptied it, so copy the
        // entry if it is needed later.
        const auto& areas = water->bodyAreas();
        const auto it = areas.find(bodyOf(node)->handle);
        return it == areas.end() ? nullptr : &it->second;
    }
};

TEST_F(WaterTest, RegistersFourSavedPropertiesWithTheirDefaults)
{
    const std::vector<std::string> expected{"density", "angularDamping", "linearDamping", "debugDraw"};
    // Comparing vectors checks the order as well as the names, so reordering the properties fails
    // here too.
    EXPECT_EQ(classPropertyNames("Water"), expected);
    EXPECT_EQ(classPropertyNames("Water::Def"), expected);
    const Water::Def def;
    EXPECT_EQ(def.density, 1.0f);
    EXPECT_EQ(def.angularDamping, 10.0f);
    EXPECT_EQ(def.linearDamping, 10.0f);
    EXPECT_FALSE(def.debugDraw);
    // Bit 35, beyond what a 32-bit integer holds: tags have to stay 64 bits wide wherever they are
    // stored or passed.
    EXPECT_EQ(Water::UnderwaterTag, 0x800000000ull);
}

TEST_F(WaterTest, CircleAreasBelowTheSurface)
{
    struct Case {
        const char* what;
        float centreY;
        float expected;
    };
    // For radius 1 and a centre 0.5 from the line, the smaller segment is acos(0.5) - 0.5 *
    // sqrt(0.75) = 0.6142. Centre below: pi - 0.6142 = 2.5274. Centre above: 0.6142 itself. The
    // last row fixes a precondition: a circle clear of the line counts whole even when it is
    // above, so the function is meant for circles already known to touch the water.
    const Case cases[] = {
        {"wholly below", -3.0f, kPi},
        {"centre on the line", 0.0f, kPi / 2.0f},
        {"centre 0.5 below", -0.5f, 2.5274f},
        {"centre 0.5 above", 0.5f, kPi - 2.5274f},
        {"not reaching the line counts whole", 5.0f, kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Water::circleAreaBelow(c.centreY, 1.0f, 0.0f), c.expected, 1e-4f);
    }
}

TEST_F(WaterTest, ClippingKeepsPointsOnOrBelowTheLineAndAddsCrossings)
{
    struct Case {
        const char* what;
        std::vector<b2Vec2> points;
        int count;
        int crossings;
        float area;
    };
    // A regular 8-gon of radius 1 with one corner (the top) above the line
    // y = 0.9: the cap above is cut off.
    std::vector<b2Vec2> octagon;
    // Corners run counterclockwise from the bottom: i = 0 is at -90 degrees, i = 4 at +90. The
    // top's neighbours are at y 0.707, below the cut at 0.9, so seven corners stay and two
    // crossings join them, making nine points.
    for (int i = 0; i < 8; ++i) {
        const float a = -kPi / 2.0f + float(i) * kPi / 4.0f; // corner 4 at the top
        octagon.emplace_back(std::cos(a), std::sin(a));
    }
    // Eight triangles of 0.5 * sin(45 degrees) each, which sums to 2 * sqrt(2) = 2.8284.
    const float octagonArea = 2.0f * std::sqrt(2.0f);
    // The cap: the triangle from the top corner down to the chord at 0.9.
    const float topY = 1.0f, chordY = 0.9f;
    // Going 0.1 down from the top, each edge moves 0.1 * tan(67.5 degrees) = 0.2414 sideways. The
    // cap is then 0.2414 * 0.1 = 0.0241, leaving 2.8043 of the octagon.
    const float halfChordAtY = (topY - chordY) * std::tan(3.0f * kPi / 8.0f); // the edges fall at 22.5 degrees
    const float cap = halfChordAtY * (topY - chordY);
    const Case cases[] = {
        {"unit square half under", {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 4, 2, 0.5f},
        {"8-gon with one point above", octagon, 9, 2, octagonArea - cap},
        // Both side edges cross 2^-24 of their length from an end: only the
        // two points below stay.
        {"a crossing 2^-24 from an end adds no point",
         {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 5.96e-8f}, {-1.0f, 5.96e-8f}}, 2, 0, 0.0f},
        {"nothing below", {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}}, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Water::Clipped clipped;
        // The surface is picked by the start of the row's name, so the octagon's row must keep
        // beginning with "8-gon"; under another name it would be cut at 0 instead of 0.9.
        const float surface = std::string(c.what).find("8-gon") == 0 ? chordY : 0.0f;
        Water::clipBelow(c.points.data(), int(c.points.size()), surface, &clipped);
        EXPECT_EQ(clipped.count, c.count);
        int crossings = 0;
        for (int i = 0; i < clipped.count; ++i) {
            crossings += clipped.crossing[i] ? 1 : 0;
            // Compared without tolerance: a crossing that rounding put even slightly above the
            // surface would fail.
            EXPECT_LE(clipped.points[i].y, surface);
        }
        EXPECT_EQ(crossings, c.crossings);
        // Zero in the table means the area is not checked; those rows end with two points or none,
        // which enclose nothing.
        if (c.area > 0.0f) {
            EXPECT_NEAR(Water::polygonArea(clipped.points, clipped.count, nullptr), c.area, 1e-4f);
        }
    }
}

// Nine points are one more than Box2D's usual limit of eight per polygon, so the area sum must
// handle a list longer than a b2PolygonShape can hold. Cutting the polygon along the chord from
// its fourth point back to its first gives two parts whose areas and centroids must add up to the
// whole.
TEST_F(WaterTest, ANineCornerListSumsLikeItsTwoHalves)
{
    std::vector<b2Vec2> octagon;
    for (int i = 0; i < 8; ++i) {
        const float a = -kPi / 2.0f + float(i) * kPi / 4.0f;
        // The same octagon moved to (3, -2), and cut at -1.1, again 0.9 above its centre. Being
        // away from the origin, it would expose a centroid that is right only for shapes around
        // (0, 0).
        octagon.emplace_back(std::cos(a) + 3.0f, std::sin(a) - 2.0f);
    }
    Water::Clipped clipped;
    Water::clipBelow(octagon.data(), 8, -1.1f, &clipped);
    ASSERT_EQ(clipped.count, 9);
    b2Vec2 whole, first, second;
    const float all = Water::polygonArea(clipped.points, 9, &whole);
    // The first four points, and the fourth to the ninth followed by the first.
    const float a = Water::polygonArea(clipped.points, 4, &first);
    // Points 3 to 8 and then point 0: seven points, sharing points 3 and 0 with the first part so
    // that no gap or overlap is left between them.
    std::vector<b2Vec2> rest(clipped.points + 3, clipped.points + 9);
    rest.push_back(clipped.points[0]);
    const float b = Water::polygonArea(rest.data(), int(rest.size()), &second);
    EXPECT_NEAR(all, a + b, 1e-5f);
    // Centroids combine weighted by area; a plain average would be wrong because the parts differ
    // in size.
    const b2Vec2 joined = (1.0f / (a + b)) * (a * first + b * second);
    EXPECT_NEAR(whole.x, joined.x, 1e-5f);
    EXPECT_NEAR(whole.y, joined.y, 1e-5f);
}

TEST_F(WaterTest, ACrossingWithinTheWeldOfTheFirstIsNotAppended)
{
    // A sliver triangle whose two crossings lie 2^-24 apart.
    const float tiny = 5.96e-8f;
    // The first edge meets y 0 halfway along, at x 2.98e-8, and the last edge meets it at x 0.
    // Only the first of these is kept, next to the corner at y -1.
    const b2Vec2 points[] = {{0.0f, -1.0f}, {tiny, 1.0f}, {0.0f, 1.0f}};
    Water::Clipped clipped;
    Water::clipBelow(points, 3, 0.0f, &clipped);
    EXPECT_EQ(clipped.count, 2) << "the point below and one crossing";
}

TEST_F(WaterTest, AStepGathersTheSubmergedMassAndCentroidOfEachBody)
{
    Water* water = waterOf(pond());
    KRN::Node* square = thing("square");
    addBox(square, 0.5f, 0.5f);
    place(square, KRN::V2f(0.0f, 0.0f));
    KRN::Node* ball = thing("ball");
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    addShape(ball, circle);
    place(ball, KRN::V2f(5.0f, -0.5f));
    step();
    const Water::BodyArea* s = entryOf(water, square);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->mass, 0.5f, 1e-4f);
    // The entry's center is a sum of positions weighted by mass, so it becomes a position only
    // after dividing by the mass. Here the lower half of the square reaches from -0.5 to 0, with
    // its middle at -0.25.
    EXPECT_NEAR(s->center.y / s->mass, -0.25f, 1e-4f);
    EXPECT_NEAR(s->center.x / s->mass, 0.0f, 1e-4f);
    const Water::BodyArea* b = entryOf(water, ball);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->mass, 2.5274f, 1e-3f);
    EXPECT_NEAR(b->center.y / b->mass, -0.5f, 1e-4f) << "the circle's centre stands for its part below";
    EXPECT_EQ(water->processedFixtures().size(), 2u);
    // The next tick applies and forgets.
    control();
    EXPECT_TRUE(water->bodyAreas().empty());
    EXPECT_TRUE(water->processedFixtures().empty());
}

TEST_F(WaterTest, NothingCollidesWithTheWater)
{
    pond();
    KRN::Node* stone = thing("stone");
    addBox(stone, 0.5f, 0.5f, 100.0f);
    place(stone, KRN::V2f(0.0f, -3.0f));
    bodyOf(stone)->setVelocity(KRN::V2f(0.0f, -5.0f));
    step();
    // The contacts still exist, since the water measures through them, but they must be disabled
    // so that the solver does not push back. An enabled one would brake the stone, which is
    // already wholly inside the pond.
    for (b2Contact* c = KRN::Box2dManager::world()->GetContactList(); c; c = c->GetNext())
        EXPECT_FALSE(c->IsEnabled());
    EXPECT_LT(bodyOf(stone)->velocity().y, -4.9f) << "the stone sinks on";
}

TEST_F(WaterTest, AFixtureOnTwoWaterFixturesCountsOnce)
{
    // Two solid fixtures side by side, the square over the seam.
    KRN::Node* water = load(R"(<node name="pond"><Box2dBody bodyType="static" usePreSolveEvent="true"/>
        <node name="left"><Path points="-10 -10, 0 -10, 0 0, -10 0"/></node>
        <node name="right"><Path points="0 -10, 10 -10, 10 0, 0 0"/></node>
        <Box2dFixture pathNode="left" collisionCategory="environment" collisionMask="dynamic"/>
        <Box2dFixture pathNode="right" collisionCategory="environment" collisionMask="dynamic"/>
        <Water/></node>)");
    KRN::Node* square = thing("square");
    addBox(square, 0.5f, 0.5f);
    place(square, KRN::V2f(0.0f, -3.0f));
    step();
    const Water::BodyArea* s = entryOf(waterOf(water), square);
    ASSERT_NE(s, nullptr);
    // The square touches both fixtures and so has two contacts, but its depth is measured against
    // the surface line, not against each fixture's outline. Counting it per contact would give 2
    // instead of its area of 1.
    EXPECT_NEAR(s->mass, 1.0f, 1e-4f);
}

TEST_F(WaterTest, TooLittleBelowAddsNothingButTheFixtureCountsAsMeasured)
{
    Water* water = waterOf(pond());
    struct Case {
        const char* what;
        float halfWidth;
        float y;
    };
    // Polygon skins touch from 0.02 away, so all of these touch the water.
    const Case cases[] = {
        {"all above", 0.5f, 0.505f},
        {"two points below, the crossings too close to them", 0.5f, 0.5f - 3e-8f},
        {"four points but an area of 0.5 x 1.8e-7", 0.25f, 0.5f - 1.8e-7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* square = thing("square");
        b2Fixture* f = addBox(square, c.halfWidth, 0.5f);
        place(square, KRN::V2f(0.0f, c.y));
        step();
        EXPECT_EQ(entryOf(water, square), nullptr);
        EXPECT_EQ(water->processedFixtures().count(f), 1u);
        control();
        // Each square goes before the next one is built, so that no earlier body is left in the
        // pond to affect the following row.
        KRN::NodeManager::destroy(square, false);
    }
}

TEST_F(WaterTest, TheLiftComesOneTickLateVerticallyAtTheCentreOfTheDisplacedArea)
{
    Water* water = waterOf(pond());
    // The horizontal 3 is there to be ignored: a lift taken along the whole gravity vector would
    // show up in dv.x. The square's gravity scale of 0 keeps gravity itself out of the measured
    // change.
    KRN::Box2dManager::setGravity(KRN::V2f(3.0f, -10.0f));
    KRN::Node* square = thing("square", R"(gravityScale="0")");
    addBox(square, 0.5f, 0.5f);
    // A line through a square's centre halves it at any angle, so the submerged mass stays 0.5.
    // The tilt moves the centroid of that half sideways from the body's centre, which gives the
    // lift a lever arm and makes the torque testable.
    place(square, KRN::V2f(0.3f, 0.0f), 0.3f);
    step();
    ASSERT_NE(entryOf(water, square), nullptr);
    b2Body* body = bodyOf(square)->body();
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0f) << "nothing yet in the measuring step";
    // Copied, because control() empties the map that the entry lives in.
    const Water::BodyArea entry = *entryOf(water, square);
    const b2Vec2 point = (1.0f / entry.mass) * entry.center;
    control();
    // The force sits in the body's accumulators until the next step.
    const b2Vec2 before = body->GetLinearVelocity();
    const float angularBefore = body->GetAngularVelocity();
    step();
    const float dt = float(KRN::Korrin::TICK_DURATION);
    const b2Vec2 dv = body->GetLinearVelocity() - before;
    EXPECT_NEAR(dv.x, 0.0f, 1e-5f) << "vertical only, whatever the gravity's horizontal part";
    // With a submerged mass of 0.5 and a body mass of 1, the lift accelerates the square by 0.5 *
    // 10 / 1 = 5.
    EXPECT_NEAR(dv.y, entry.mass * 10.0f / body->GetMass() * dt, 1e-3f);
    const b2Vec2 arm = point - body->GetWorldCenter();
    // The force is purely vertical, so the cross product of arm and force reduces to arm.x times
    // the force; arm.y plays no part.
    const float torque = arm.x * entry.mass * 10.0f;
    EXPECT_NEAR(body->GetAngularVelocity() - angularBefore, torque / body->GetInertia() * dt, 2e-3f);
}

TEST_F(WaterTest, ABoxOfHalfTheDensityFloatsHalfUnder)
{
    pond();
    KRN::Node* crate = load(R"(<node name="crate" position="0 3"><Box2dBody/>
        <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
        <Box2dFixture density="0.5" collisionCategory="dynamic" collisionMask="environment"/></node>)");
    // The crate weighs 0.5 * 10 = 5, and the lift equals that when half of its area of 1 is under,
    // with its centre at y 0. The 900 ticks give the fall from y 3 time to settle.
    for (int i = 0; i < 5 * 180; ++i)
        tick();
    EXPECT_NEAR(bodyOf(crate)->position().y, 0.0f, 0.05f);
    EXPECT_TRUE(crate->hasAnyTags(Water::UnderwaterTag));
}

TEST_F(WaterTest, ASleeperGetsNoLiftAndABodyNoLongerDynamicNoForce)
{
    Water* water = waterOf(pond());
    KRN::Node* sleeper = thing("sleeper");
    addBox(sleeper, 0.5f, 0.5f);
    place(sleeper, KRN::V2f(-5.0f, -3.0f));
    KRN::Node* lift = thing("lift");
    addBox(lift, 0.5f, 0.5f);
    place(lift, KRN::V2f(5.0f, -3.0f));
    step();
    ASSERT_NE(entryOf(water, sleeper), nullptr);
    ASSERT_NE(entryOf(water, lift), nullptr);
    // Both bodies change after being measured, so their entries are still waiting when control()
    // runs. It has to look at each body's present state rather than trust what held during the
    // step.
    bodyOf(sleeper)->setAwake(false);
    bodyOf(lift)->setBodyType(b2_kinematicBody);
    bodyOf(lift)->setVelocity(KRN::V2f(0.0f, 0.5f));
    control();
    EXPECT_FALSE(bodyOf(sleeper)->body()->IsAwake()) << "applying would have woken it";
    step();
    EXPECT_EQ(bodyOf(sleeper)->body()->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(entryOf(water, sleeper), nullptr) << "asleep: not measured";
    EXPECT_NEAR(bodyOf(lift)->body()->GetLinearVelocity().y, 0.5f, 1e-6f);
}

TEST_F(WaterTest, WaterOfDensityZeroPushesNothing)
{
    Water* water = waterOf(pond(R"(density="0")"));
    KRN::Node* square = thing("square", R"(gravityScale="0")");
    addBox(square, 0.5f, 0.5f);
    place(square, KRN::V2f(0.0f, -3.0f));
    step();
    ASSERT_NE(entryOf(water, square), nullptr);
    // The entry exists but has no mass, so dividing its center by the mass would give 0/0. The
    // checks for finite values below catch a NaN that reached the body, which a velocity check
    // alone might not explain.
    EXPECT_EQ(entryOf(water, square)->mass, 0.0f);
    control();
    step();
    const b2Body* body = bodyOf(square)->body();
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0f);
    EXPECT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y));
    EXPECT_TRUE(std::isfinite(body->GetAngle()));
}

TEST_F(WaterTest, ABodyDestroyedBetweenTheStepAndTheNextTickIsSkipped)
{
    Water* water = waterOf(pond());
    KRN::Node* square = thing("square");
    addBox(square, 0.5f, 0.5f);
    place(square, KRN::V2f(0.0f, -3.0f));
    step();
    ASSERT_NE(entryOf(water, square), nullptr);
    // The entry now outlives its body. Its handle must no longer resolve, and control() has to
    // drop the entry rather than keep it for a later tick.
    KRN::NodeManager::destroy(square, false);
    // Another body takes the freed slots before the lift is applied.
    KRN::Node* other = thing("other", R"(gravityScale="0")");
    addBox(other, 0.5f, 0.5f);
    // Keyed by the raw Box2D body, the lift would land on whatever Box2D
    // builds in the freed body's memory.
    control();
    EXPECT_TRUE(water->bodyAreas().empty());
    step();
    EXPECT_EQ(bodyOf(other)->body()->GetLinearVelocity().y, 0.0f) << "the lift was not the newcomer's";
}

// These bodies carry their own path and fixture and are moved straight through the trigger. Their
// damping and gravity scale differ from the water's values, so a restored value cannot be mistaken
// for one left unchanged.
class WaterEnterLeaveTest : public WaterTest {
protected:
    // The diver's body: configured damping 0.5 / 0.25 and gravity scale 0.3.
    KRN::Node* diver(const char* name)
    {
        KRN::Node* node = load(std::string("<node name=\"") + name + R"(" position="0 5"><Box2dBody linearDamping="0.5" angularDamping="0.25" gravityScale="0.3"/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture collisionCategory="dynamic" collisionMask="environment"/></node>)");
        return node;
    }
    // Dives in, then jumps out, a tick each.
    void dive(KRN::Node* node)
    {
        // At y -3 the box spans -3.5 to -2.5, wholly under; surface() puts its lower edge at 4.5,
        // well clear. The callers check tag and damping right afterwards, so one tick has to be
        // enough for the trigger to report the change.
        place(node, KRN::V2f(0.0f, -3.0f));
        tick();
    }
    void surface(KRN::Node* node)
    {
        place(node, KRN::V2f(0.0f, 5.0f));
        tick();
    }
};

TEST_F(WaterEnterLeaveTest, EnteringTagsAnnouncesAndDampsLeavingRestoresTheConfiguredValues)
{
    KRN::Node* water = pond(R"(linearDamping="3" angularDamping="4")");
    KRN::Node* node = diver("crate");
    KRN::Box2dBody* body = bodyOf(node);
    EnvironmentEars ears;
    std::vector<std::string> seen;
    ears.onHear = [&](const std::string& name, void* payload) {
        EXPECT_EQ(payload, waterOf(water));
        // Handlers see the values from before the change.
        seen.push_back(name + " " + std::to_string(body->linearDamping()) + " " +
                       (node->hasAnyTags(Water::UnderwaterTag) ? "wet" : "dry"));
    };
    ears.listen(node, {"waterEntered", "waterLeft"});
    dive(node);
    EXPECT_TRUE(node->hasAnyTags(Water::UnderwaterTag));
    EXPECT_FLOAT_EQ(body->linearDamping(), 3.0f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 4.0f);
    EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
    // Changed while inside: leaving brings the configured values, not these.
    body->setLinearDamping(7.0f);
    body->setGravityScale(2.0f);
    surface(node);
    EXPECT_FALSE(node->hasAnyTags(Water::UnderwaterTag));
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.25f);
    EXPECT_FLOAT_EQ(body->gravityScale(), 0.3f);
    // Each event is heard exactly once and before its change: on entering, the configured 0.5 and
    // no tag yet; on leaving, the 7 set under water and the tag still there. to_string writes six
    // decimals, hence the long form.
    EXPECT_EQ(seen, (std::vector<std::string>{"waterEntered 0.500000 dry", "waterLeft 7.000000 wet"}));
}

// What changes a body's gravity for a while (the bird idling in the air, or
// afloat) has the water give it back: inside, the water's; outside, its own.
TEST_F(WaterEnterLeaveTest, TheGravityGivenBackIsTheWatersInsideAndTheBodysOwnOutside)
{
    pond();
    KRN::Node* node = diver("crate");
    KRN::Box2dBody* body = bodyOf(node);
    dive(node);
    // 0.2 is neither the water's scale nor the body's own 0.3, so both checks show that
    // settleGravity really wrote a value.
    body->setGravityScale(0.2f);
    Water::settleGravity(*node);
    EXPECT_FLOAT_EQ(body->gravityScale(), Water::GravityScale) << "inside";
    surface(node);
    body->setGravityScale(0.2f);
    Water::settleGravity(*node);
    EXPECT_FLOAT_EQ(body->gravityScale(), 0.3f) << "outside";
}

TEST_F(WaterEnterLeaveTest, ThePlayerKeepsItsDampingButFallsNormally)
{
    pond();
    KRN::Node* node = diver("thePlayer");
    // Tagged before the dive, since the checks right after it already expect the damping to be
    // untouched; the pond's default of 10 would otherwise show.
    node->addTags(1, false); // "player"
    KRN::Box2dBody* body = bodyOf(node);
    dive(node);
    EXPECT_TRUE(node->hasAnyTags(Water::UnderwaterTag));
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.25f);
    EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
    // Set inside and kept after surfacing, unlike the crate above, whose 7 was replaced by its
    // configured 0.5. Gravity scale is still restored for the player.
    body->setLinearDamping(2.0f);
    surface(node);
    EXPECT_FLOAT_EQ(body->gravityScale(), 0.3f);
    EXPECT_FLOAT_EQ(body->linearDamping(), 2.0f) << "the player's damping is never the water's business";
}

TEST_F(WaterEnterLeaveTest, AnIntruderWithoutItsOwnBodyGetsTagAndEventOnly)
{
    Water* water = waterOf(pond());
    // A node without a body below one with a body, reported by hand.
    KRN::Node* raft = load(R"(<node name="raft"><Box2dBody linearDamping="0.5" gravityScale="0.3"/>
        <node name="flag"/></node>)");
    KRN::Node* flag = raft->getChild(KRN::Symbolize("flag"), false);
    ASSERT_NE(flag, nullptr);
    EnvironmentEars ears;
    ears.listen(flag, {"waterEntered", "waterLeft"});
    // Called directly, because a node without a body has nothing to set off the trigger. The water
    // must look for a body on this node alone and not climb to the raft's.
    water->onEnter(flag);
    EXPECT_TRUE(flag->hasAnyTags(Water::UnderwaterTag));
    EXPECT_FALSE(raft->hasAnyTags(Water::UnderwaterTag)) << "the node only";
    EXPECT_FLOAT_EQ(bodyOf(raft)->linearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(bodyOf(raft)->gravityScale(), 0.3f);
    water->onLeave(flag);
    // A null intruder has to be ignored: the list of names below still holds just one event of
    // each kind.
    water->onLeave(nullptr);
    EXPECT_FALSE(flag->hasAnyTags(Water::UnderwaterTag));
    EXPECT_EQ(ears.names, (std::vector<std::string>{"waterEntered", "waterLeft"}));
}

TEST_F(WaterEnterLeaveTest, ANodeDestroyedByAnEnterHandlerIsLeftAlone)
{
    Water* water = waterOf(pond());
    KRN::Node* node = diver("crate");
    EnvironmentEars ears;
    KRN::Node* victim = node;
    // The node dies while onEnter is still sending its event, so onEnter must check that the node
    // is alive before it goes on to set the tag, damping and gravity scale.
    ears.onHear = [victim](const std::string&, void*) { KRN::NodeManager::destroy(victim, false); };
    ears.listen(node, {"waterEntered"});
    water->onEnter(node); // under AddressSanitizer a write to the freed node fails here
    EXPECT_EQ(ears.names.size(), 1u);
}

// Lift and tagging arrive by separate paths: the measuring needs only the solid fixture and its
// pre-solve events, while the tag depends on the trigger. Removing the Trigger must therefore cost
// the second and not the first.
TEST_F(WaterEnterLeaveTest, AWaterWithoutTriggerStillLiftsButNeverTags)
{
    KRN::Node* water = load(R"(<node name="pond"><Box2dBody bodyType="static" usePreSolveEvent="true"/>
        <Path points="-10 -10, 10 -10, 10 0, -10 0"/>
        <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Water/></node>)");
    EXPECT_FLOAT_EQ(waterOf(water)->surfaceLevel(), 0.0f);
    KRN::Node* node = diver("crate");
    dive(node);
    step();
    EXPECT_NE(entryOf(waterOf(water), node), nullptr);
    EXPECT_FALSE(node->hasAnyTags(Water::UnderwaterTag));
}

TEST_F(WaterEnterLeaveTest, TheSurfaceLevelIsTakenOnce)
{
    KRN::Node* water = pond();
    Water* w = waterOf(water);
    EXPECT_FLOAT_EQ(w->surfaceLevel(), 0.0f);
    // Raising the pond by 2 leaves the level at 0, so once it has been read, water that moves does
    // not take its surface along.
    water->setPosition(KRN::V2f(0.0f, 2.0f));
    EXPECT_FLOAT_EQ(w->surfaceLevel(), 0.0f);
}

} // namespace

} // namespace KorrinGames::Test
