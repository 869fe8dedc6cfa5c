// Roaming and zig-zag legs: where each target lies for seeded draws, when
// the flight's speed factor is written, and that nothing reacts after the
// state.
#include "games/Tarnvale/ai/FlightBehavioursFixture.h"

#include "Tarnvale/behaviours/FlyToTargetBehaviour.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "components/box2d/Box2dBody.h"

#include <glm/geometric.hpp>

#include <cmath>

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::FlyToPosition;
using KorrinGames::FlyToRandomPositionBehaviour;
using KorrinGames::ZigZagFromTargetBehaviour;

namespace {

// Pi / 180, in single precision.
constexpr float kLegTestDegToRad = 0.0174532924f;

// Checks where legs end by working out the same draws as the behaviour. A leg is drawn the moment
// the state is entered, or when a stopMoving event arrives in it, so velocity, intruder and seed
// must be in place before that. The tests then compare the flight's target with the bird's fixed
// place at (40, 30); nothing ticks, so the bird never leaves it.
class FlightTargetsTest : public FlightBehavioursTest {
protected:
    // A bird at (40, 30) with a body, a flight and the behaviour in "alarm".
    Node* bird(const std::string& behaviour, const std::string& flight = R"(usePathFinder="false")",
               const std::string& more = "")
    {
        // The state is not entered here, which leaves the caller time to set the velocity, the
        // intruder and the seed. Extra components such as a path finder go in ahead of the
        // behaviour.
        m_bird = node(R"(<node name="bird" position="40 30"><Box2dBody gravityScale="0"/><Brain/><PilotBase/>
            <WorldView/><FlyToPosition useRouter="false" )" +
                      flight + "/>" + more + behaviour + "</node>");
        return m_bird;
    }
    FlyToPosition* flight() const { return m_bird->getComponent<FlyToPosition>(); }

    Node* m_bird = nullptr;
};

// Turns counter-clockwise for positive degrees: (0.6, -0.8) turned by 90 becomes (0.8, 0.6).
V2f legTestTurned(V2f d, float degrees)
{
    const float t = degrees * kLegTestDegToRad;
    return V2f(d.x * std::cos(t) - d.y * std::sin(t), d.x * std::sin(t) + d.y * std::cos(t));
}

} // namespace

TEST_F(FlightTargetsTest, ARoamingLegTurnsOffTheFlightDirectionByTheDrawnAngleAndDistance)
{
    struct Case {
        const char* what;
        V2f velocity;
        const char* ranges;
        V2f direction; // the flight direction the leg turns off
    };
    // In the quarter turn the velocity (3, -4) has the direction (0.6, -0.8); turned left and 5
    // long the leg is (4, 3), so the target is (44, 33).
    const Case cases[] = {
        {"at rest: +x, within 90 degrees, 5 to 20 away", V2f(0.0f), "", V2f(1.0f, 0.0f)},
        {"the smallest speed still counts as rest", V2f(1e-7f, 0.0f), "", V2f(1.0f, 0.0f)},
        {"straight on", V2f(0.0f, 5.0f), R"(curveAngleRange="0 0" targetDistanceRange="7 7")", V2f(0.0f, 1.0f)},
        {"a quarter turn left", V2f(3.0f, -4.0f), R"(curveAngleRange="90 90" targetDistanceRange="5 5")",
         V2f(0.6f, -0.8f)},
        {"a range given high to low", V2f(0.0f), R"(curveAngleRange="40 -40" targetDistanceRange="12 6")",
         V2f(1.0f, 0.0f)},
    };
    for (unsigned seed : {1u, 7u, 4242u}) {
        for (const Case& c : cases) {
            bird(std::string(R"(<FlyToRandomPositionBehaviour state="alarm" )") + c.ranges + "/>");
            auto* roam = m_bird->getComponent<FlyToRandomPositionBehaviour>();
            m_bird->getComponent<Box2dBody>()->setVelocity(c.velocity);
            // The first draw decides the angle and the second the distance. Both are worked out
            // beforehand because uniformAfter() reseeds the generator and uses it up.
            const double u1 = uniformAfter(seed, 0), u2 = uniformAfter(seed, 1);
            // The range is run through from its first value to its second without sorting. For "12
            // 6" a draw of 0.25 gives 12 + (6 - 12) * 0.25 = 10.5. Reading the bounds from the
            // component lets the cases with default ranges share this formula.
            const float turn = float(roam->curveAngleRange.x + (roam->curveAngleRange.y - roam->curveAngleRange.x) * u1);
            const float r = float(roam->targetDistanceRange.x +
                                  (roam->targetDistanceRange.y - roam->targetDistanceRange.x) * u2);
            // Seeded again directly before entering, so that the behaviour's first two draws are
            // the ones computed above.
            std::srand(seed);
            enter(m_bird, "alarm");
            const V2f leg = flight()->target() - V2f(40.0f, 30.0f);
            expectAt(leg, r * legTestTurned(c.direction, turn), c.what);
            // The formula above would follow any defaults, so these fixed bounds pin them down: 5
            // to 20 long, and no more than 90 degrees off +x, which means never to the left.
            if (c.ranges[0] == '\0') {
                EXPECT_GE(glm::length(leg), 5.0f - 1e-4f) << c.what;
                EXPECT_LE(glm::length(leg), 20.0f + 1e-4f) << c.what;
                EXPECT_GE(leg.x, -1e-4f) << c.what;
            }
            NodeManager::destroy(m_bird, false);
        }
    }
}

TEST_F(FlightTargetsTest, AZigZagLegPointsAwayFromTheIntruderTurnedByTheDrawnAngle)
{
    struct Case {
        const char* what;
        V2f intruder;
        const char* ranges;
        V2f away;
    };
    // From (37, 26) to the bird is (3, 4), 5 long, so the direction is (0.6, 0.8) and the target
    // (43, 34). An intruder in the same place leaves no direction to normalise, hence the fixed
    // +x.
    const Case cases[] = {
        {"an intruder on the creature: along +x", V2f(40.0f, 30.0f), R"(curveAngleRange="0 0" targetDistanceRange="10 10")",
         V2f(1.0f, 0.0f)},
        {"straight away", V2f(37.0f, 26.0f), R"(curveAngleRange="0 0" targetDistanceRange="5 5")", V2f(0.6f, 0.8f)},
        {"the default turn of up to 30 degrees", V2f(43.0f, 30.0f), "", V2f(-1.0f, 0.0f)},
    };
    for (unsigned seed : {3u, 99u}) {
        for (const Case& c : cases) {
            bird(std::string(R"(<ZigZagFromTargetBehaviour state="alarm" speed="0.5" )") + c.ranges + "/>");
            Node* cat = node("<node name=\"cat\" position=\"" + at(c.intruder) + "\"/>");
            // Without an intruder at the moment of entering there would be no leg to check.
            see(m_bird, cat);
            auto* zig = m_bird->getComponent<ZigZagFromTargetBehaviour>();
            const double u1 = uniformAfter(seed, 0), u2 = uniformAfter(seed, 1);
            const float turn = float(zig->curveAngleRange.x + (zig->curveAngleRange.y - zig->curveAngleRange.x) * u1);
            const float r = float(zig->targetDistanceRange.x + (zig->targetDistanceRange.y - zig->targetDistanceRange.x) * u2);
            std::srand(seed);
            enter(m_bird, "alarm");
            expectAt(flight()->target() - V2f(40.0f, 30.0f), r * legTestTurned(c.away, turn), c.what);
            // Holds for the fixed ranges of 0 as well, but matters for the case with the default
            // range.
            EXPECT_LE(std::fabs(turn), 30.0f);
            NodeManager::destroy(m_bird, false);
            NodeManager::destroy(cat, false);
        }
    }
}

TEST_F(FlightTargetsTest, RoamingSetsTheSpeedOnlyOnceAReachableRouteIsReportedAndNoMoreAfterTheState)
{
    // A path finder without a grid reaches nothing.
    bird(R"(<FlyToRandomPositionBehaviour state="alarm" speed="0.4"/>)", R"(usePathFinder="true")", "<Pathfinder/>");
    // Listening starts before the state is entered, as entering already plans the first leg and
    // its route.
    AiHeard& routed = listen(m_bird, "routed");
    enter(m_bird, "alarm");
    ASSERT_EQ(routed.count(), 1u);
    EXPECT_FALSE(flight()->targetReachable());
    EXPECT_FLOAT_EQ(flight()->speedFactor(), 1.0f) << "an unreachable route leaves the speed";
    // The next leg flies straight, so its route is reachable.
    flight()->setUsePathFinder(false);
    const V2f before = flight()->target();
    send(m_bird, "stopMoving");
    EXPECT_NE(flight()->target(), before) << "a stop starts the next leg";
    EXPECT_TRUE(flight()->targetReachable());
    // The same behaviour that left the speed at 1 now writes 0.4, so it is the reachable route
    // that makes the difference.
    EXPECT_FLOAT_EQ(flight()->speedFactor(), 0.4f);

    enter(m_bird, "routine");
    EXPECT_FLOAT_EQ(flight()->speedFactor(), 0.4f) << "the speed stays after the state";
    // Both values are ones the behaviour would overwrite. The two events are then sent by hand: a
    // stop would start a new leg and a reported route would set 0.4 again.
    flight()->setSpeedFactor(1.0f);
    flight()->setTarget(V2f(-5.0f, -5.0f));
    send(m_bird, "stopMoving");
    send(m_bird, "routed");
    EXPECT_EQ(flight()->target(), V2f(-5.0f, -5.0f));
    EXPECT_FLOAT_EQ(flight()->speedFactor(), 1.0f);
}

TEST_F(FlightTargetsTest, ZigZagSetsTheSpeedWithEveryLegAndSpendsItsDrawWithoutAnIntruder)
{
    // The path finder has no grid, so every leg of this test is unreachable.
    bird(R"(<ZigZagFromTargetBehaviour state="alarm" speed="2"/>)", R"(usePathFinder="true")", "<Pathfinder/>");
    Node* cat = node(R"(<node name="cat" position="30 30"/>)");
    see(m_bird, cat);
    enter(m_bird, "alarm");
    EXPECT_FALSE(flight()->targetReachable());
    EXPECT_FLOAT_EQ(flight()->speedFactor(), 2.0f) << "reachable or not";

    // Put back to 1 so that a speed written by the leg without an intruder would show.
    flight()->setSpeedFactor(1.0f);
    see(m_bird, nullptr);
    const V2f kept = flight()->target();
    // The number that follows one draw from this seed. If the stop spent none, the rand() below
    // would give the first number instead, and if it spent two, the third.
    const double second = uniformAfter(5, 1);
    std::srand(5);
    send(m_bird, "stopMoving");
    EXPECT_EQ(double(std::rand()) / 2147483647.0, second) << "one draw spent";
    EXPECT_EQ(flight()->target(), kept);
    EXPECT_FLOAT_EQ(flight()->speedFactor(), 1.0f);

    see(m_bird, cat);
    send(m_bird, "stopMoving");
    EXPECT_FLOAT_EQ(flight()->speedFactor(), 2.0f);
    // The cat is straight to the left and the turn is at most 30 degrees, so the leg keeps at
    // least 0.86 of its length along +x.
    EXPECT_GT(flight()->target().x, 40.0f) << "away from the cat";

    enter(m_bird, "routine");
    flight()->setTarget(V2f(-5.0f, -5.0f));
    send(m_bird, "stopMoving");
    EXPECT_EQ(flight()->target(), V2f(-5.0f, -5.0f)) << "no leg after the state";
}

TEST_F(FlightTargetsTest, WithoutAFlightTheBehavioursAreReportedOnceAndStayOff)
{
    // Both creatures have a plain Navigate, which is not enough: the behaviours need a
    // FlyToPosition.
    for (const char* behaviour : {"FlyToRandomPositionBehaviour", "ZigZagFromTargetBehaviour"}) {
        Node* b = node(std::string(R"(<node name="plain"><Brain/><WorldView/><Navigate/><)") + behaviour +
                       R"( state="alarm"/></node>)");
        // Looked up by name because the two types share this loop.
        Component* c = b->getComponentByType(ComponentManager::type(FixedSymbolize(behaviour)), true, Symbol());
        ASSERT_NE(c, nullptr) << behaviour;
        // Entered twice, so that a notice given on each entry would be counted twice.
        for (int i = 0; i < 2; ++i) {
            enter(b, "alarm");
            EXPECT_FALSE(c->active()) << behaviour;
            enter(b, "routine");
        }
        const std::vector<std::string> told = noticesAbout(behaviour);
        ASSERT_EQ(told.size(), 1u) << behaviour;
        EXPECT_NE(told[0].find("FlyToPosition"), std::string::npos) << told[0];
    }
}

// A leg stays in open air: it ends 1.5 short of the first solid of the world
// on its way (a wall, the ground, a ceiling) and 1.5 above the ground under
// its end; a leg through open air is left as drawn. Roaming and zig-zag
// legs alike.
TEST_F(FlightTargetsTest, ALegEndsInOpenAirShortOfTheSolidOnItsWayAndAboveTheGround)
{
    // A wall at x 46 and ground at y 25 (top), static, of the world's category.
    const std::string solid = R"(<Box2dBody bodyType="static"/><Box2dFixture collisionCategory="environment"/>)";
    // The path reaches 1 to each side of x 47 and from y 27 to 38, so the bird at height 30 meets
    // the left face at x 46.
    node(R"(<node name="wall" position="47 30"><Path points="-1 -3, 1 -3, 1 8, -1 8"/>)" + solid + "</node>");
    // The top lies at 24 + 1 = 25 and stretches from x 20 to 60, under every leg of the cases.
    node(R"(<node name="ground" position="40 24"><Path points="-20 -1, 20 -1, 20 1, -20 1"/>)" + solid + "</node>");
    struct Case {
        const char* what;
        V2f velocity;   // the flight direction of a roaming leg
        V2f intruder;   // a zig-zag leg's intruder, or none at (0, 0)
        V2f end;
    };
    // Every leg is drawn 7 long and without a turn. To the right it would end at x 47, inside the
    // wall, and is cut to 46 - 1.5 = 44.5. Downwards it would end at y 23 and is cut to 25 + 1.5 =
    // 26.5. The slanting one ends at about (34.0, 26.4), above the ground but by less than 1.5, so
    // only its height changes.
    const Case cases[] = {
        {"a roaming leg into the wall ends 1.5 short of it", V2f(1.0f, 0.0f), V2f(0.0f), V2f(44.5f, 30.0f)},
        {"a roaming leg down ends 1.5 above the ground", V2f(0.0f, -1.0f), V2f(0.0f), V2f(40.0f, 26.5f)},
        {"a roaming leg in open air as drawn", V2f(-1.0f, 0.0f), V2f(0.0f), V2f(33.0f, 30.0f)},
        {"a leg ending just over the ground lifted to 1.5 over it", V2f(-1.0f, -0.6f), V2f(0.0f),
         V2f(33.9975f, 26.5f)},
        {"a zig-zag leg into the wall ends 1.5 short of it", V2f(0.0f), V2f(37.0f, 30.0f), V2f(44.5f, 30.0f)},
        {"a zig-zag leg down ends 1.5 above the ground", V2f(0.0f), V2f(40.0f, 33.0f), V2f(40.0f, 26.5f)},
    };
    for (const Case& c : cases) {
        // (0, 0) marks a roaming case, so no zig-zag case can place its intruder there.
        const bool zigzag = c.intruder != V2f(0.0f);
        bird(zigzag ? R"(<ZigZagFromTargetBehaviour state="alarm" curveAngleRange="0 0" targetDistanceRange="7 7"/>)"
                    : R"(<FlyToRandomPositionBehaviour state="alarm" curveAngleRange="0 0" targetDistanceRange="7 7"/>)");
        // Matters for the roaming legs, which follow the velocity; the zig-zag cases give zero and
        // take their direction from the cat.
        m_bird->getComponent<Box2dBody>()->setVelocity(c.velocity);
        Node* cat = zigzag ? node("<node name=\"cat\" position=\"" + at(c.intruder) + "\"/>") : nullptr;
        if (cat)
            see(m_bird, cat);
        enter(m_bird, "alarm");
        expectAt(flight()->target(), c.end, c.what, 1e-2f);
        // The bird and the cat go after each case, while the wall and the ground serve them all.
        NodeManager::destroy(m_bird, false);
        if (cat)
            NodeManager::destroy(cat, false);
    }
}
