// Getting out by a sweep of growing circles on a real path grid with real
// fixtures in the way, and braking near the navigation target.
#include "games/Tarnvale/ai/FlightBehavioursFixture.h"

#include "Tarnvale/behaviours/EvacuateBehaviour.h"
#include "Tarnvale/behaviours/SlowDownAtTargetBehaviour.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "components/box2d/Box2dFixture.h"

#include <cmath>

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::BirdFlyingMovement;
using KorrinGames::EvacuateBehaviour;
using KorrinGames::SlowDownBirdAtTargetBehaviour;

namespace {

// Two behaviours are tested, each entered and left by switching the brain state between "alarm"
// and "routine" and updated by hand for single ticks. The evacuation cases put a mole in the
// middle of a real grid, let it search and compare the navigation target with a direction computed
// here. The braking cases give a bird known speeds, set a target distance and read the speeds
// back. Both fixtures keep their creature in a member that the helpers read, so mole() or bird()
// comes first.
class EvacuateTest : public FlightBehavioursTest {
protected:
    void SetUp() override
    {
        FlightBehavioursTest::SetUp();
        grid(10, 10); // 100 x 100 from the origin, reachable everywhere
    }
    // A mole at (50, 50) in the middle of the grid.
    EvacuateBehaviour* mole(const std::string& more = "", const std::string& attributes = "")
    {
        // The extra components stand before the behaviour in the node, and the attributes go into
        // the behaviour's own tag.
        m_mole = node(R"(<node name="mole" position="50 50"><Brain/><PilotBase/><Navigate/>
            <Pathfinder collisionGrid="grid"/>)" +
                      more + R"(<EvacuateBehaviour state="alarm" )" + attributes + "/></node>");
        return m_mole->getComponent<EvacuateBehaviour>();
    }
    Navigate* nav() const { return m_mole->getComponent<Navigate>(); }
    // One call is one logic tick, in which a sweep may try many directions.
    static void search(EvacuateBehaviour* e) { e->update(UpdateStage::TickLogic); }
    // The n-th direction of a sweep at the radius, from the mole.
    static V2f candidate(unsigned n, float radius)
    {
        // Odd directions lie right of up and even ones left, 0.1 rad further each time. At radius
        // 10 the first is 0.1 rad right, about (51.0, 59.95), and the second 0.2 rad left, about
        // (48.0, 59.8).
        const float angle = (n % 2 == 1 ? 0.1f : -0.1f) * float(n);
        return V2f(50.0f, 50.0f) + radius * V2f(std::sin(angle), std::cos(angle));
    }
    // A square of 1 x 1 at p in the physics world.
    static Node* block(const char* name, V2f p, const std::string& body, const std::string& fixture,
                       const std::string& more = "")
    {
        // The outline reaches 0.5 to each side of p, so a ray that passes p by less than that hits
        // the square.
        return node(std::string("<node name=\"") + name + "\" position=\"" + at(p) + "\"><Box2dBody " + body +
                    R"(/><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/><Box2dFixture )" + fixture + "/>" +
                    more + "</node>");
    }

    Node* m_mole = nullptr;
};

} // namespace

TEST_F(EvacuateTest, TheSweepAlternatesRightAndLeftOfUpAndGoesOnAfterTheLastDirectionTried)
{
    EvacuateBehaviour* e = mole();
    enter(m_mole, "alarm");
    search(e);
    expectAt(nav()->target(), candidate(1, 10.0f), "0.1 rad right of up, 10 away");
    EXPECT_TRUE(e->foundTarget());
    EXPECT_TRUE(read<bool>(e, "foundTarget"));
    EXPECT_FALSE(nav()->usePathFinder()) << "straight there";
    // Found: no more search, whatever the navigation does meanwhile.
    nav()->setTarget(V2f(1.0f, 1.0f));
    // The point (1, 1) is none that the sweep would pick, so a search that still ran would show by
    // replacing it.
    for (int i = 0; i < 3; ++i)
        search(e);
    EXPECT_EQ(nav()->target(), V2f(1.0f, 1.0f));
    EXPECT_EQ(e->candidateIndex(), 1u);

    // Leaving the state forgets that a target was found and gives the path finder switch back, but
    // keeps the place in the sweep, as the loop below shows.
    enter(m_mole, "routine");
    EXPECT_FALSE(e->foundTarget());
    EXPECT_TRUE(nav()->usePathFinder()) << "the saved switch is back";
    // Each entry goes on with the next direction: 0.2 left, 0.3 right ... 3.2 left.
    for (unsigned n = 2; n <= 32; ++n) {
        // Leaving and entering again is what allows another search, since a found target ends the
        // searching for that stay.
        enter(m_mole, "alarm");
        search(e);
        expectAt(nav()->target(), candidate(n, 10.0f), "direction " + std::to_string(n));
        enter(m_mole, "routine");
    }
    // The 33rd direction (3.3 rad) ends the circle: nothing this tick, the next circle 10 wider.
    enter(m_mole, "alarm");
    // The limit lies between 3.2 and 3.3 rad, just past half a turn, so left and right together
    // have covered the circle. This tick only resets the index and raises the radius from 10 to
    // 20.
    search(e);
    EXPECT_FALSE(e->foundTarget());
    EXPECT_EQ(e->candidateIndex(), 0u);
    EXPECT_FLOAT_EQ(read<float>(e, "distance"), 20.0f);
    // No new entry is needed: with nothing found yet, the next tick of the same stay goes on with
    // the wider circle.
    search(e);
    expectAt(nav()->target(), candidate(1, 20.0f), "the first direction of the wider circle");
}

TEST_F(EvacuateTest, ACircleWithNothingReachableWidensAndPast1000TheSweepStartsAgain)
{
    EvacuateBehaviour* e = mole("", R"(startDistance="10")");
    enter(m_mole, "alarm");
    // Written after the entry, because entering sets the distance back to the start radius.
    write(e, "distance", 1000.0f); // every point of that circle lies off the grid
    search(e);
    EXPECT_FALSE(e->foundTarget());
    // One tick goes through the whole circle when no direction is reachable, then adds 10.
    EXPECT_FLOAT_EQ(e->distance, 1010.0f) << "1000 itself is searched";
    // 1010 is past the limit, so this tick starts over at 10 and finds a target at once.
    search(e);
    expectAt(nav()->target(), candidate(1, 10.0f), "back at the start radius");
    // A fresh entry starts at the start radius too.
    write(e, "startDistance", 20.0f);
    enter(m_mole, "routine");
    enter(m_mole, "alarm");
    search(e);
    // The radius is the new start distance of 20, while the direction is the second, as the first
    // was used up before the exit.
    expectAt(nav()->target(), candidate(2, 20.0f));
}

TEST_F(EvacuateTest, OnlyGroundAndDynamicThingsOutsideTheOwnGroupBlockTheRayAndSoftBodiesLetItThrough)
{
    // The first direction's ray crosses (50.6, 56) and (50.4, 54), the second's passes them by.
    struct Case {
        const char* what;
        std::string wall; // body attributes, fixture attributes
        std::string fixture;
        std::string more;  // extra components of the wall
        i16 wallGroup;
        // Kept apart from group 0, because the rows tell a mole without a fixture from one that
        // has a group.
        int ownGroup; // -1: the mole has no fixture
        bool blocked;
        bool softInFront = false;
    };
    // The group rows belong together: wall 3 against mole 3 lets the ray through, 3 against 4
    // blocks it, and 3 against a mole without a fixture blocks it too.
    const std::vector<Case> cases = {
        {"ground", R"(bodyType="static")", R"(collisionCategory="environment")", "", 0, -1, true},
        {"a dynamic thing", R"(gravityScale="0")", R"(collisionCategory="dynamic")", "", 0, -1, true},
        {"a creature", R"(bodyType="static")", R"(collisionCategory="creature")", "", 0, -1, false},
        {"a sensor", R"(bodyType="static")", R"(collisionCategory="environment" sensor="true")", "", 0, -1, false},
        {"ground of the own group", R"(bodyType="static")", R"(collisionCategory="environment")", "", 3, 3, false},
        {"ground of another group", R"(bodyType="static")", R"(collisionCategory="environment")", "", 3, 4, true},
        {"no own fixture skips no group", R"(bodyType="static")", R"(collisionCategory="environment")", "", 3, -1,
         true},
        {"a soft body with ground behind it", R"(bodyType="static")", R"(collisionCategory="environment")", "", 0,
         -1, false, true},
    };
    for (const Case& c : cases) {
        const std::string own = c.ownGroup < 0 ? ""
                                               : R"(<Box2dBody gravityScale="0"/><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
                                                    <Box2dFixture collisionCategory="creature"/>)";
        EvacuateBehaviour* e = mole(own);
        // Only a mole built with the extra body and fixture has something to set the group on.
        if (c.ownGroup >= 0)
            m_mole->getComponent<Box2dFixture>()->setCollisionGroup(u16(c.ownGroup));
        // The square covers x 50.1 to 51.1 and y 55.5 to 56.5. The first ray is at x 50.6 when it
        // reaches y 56 and so hits it; the second leans left and is at about 48.8 there.
        Node* wall = block("wall", V2f(50.6f, 56.0f), c.wall, c.fixture, c.more);
        wall->getComponent<Box2dFixture>()->setCollisionGroup(u16(c.wallGroup));
        // This square is nearer, y 53.5 to 54.5, so the ray meets it before the ground. The row
        // expects the first direction to stay free, although the ground alone would block it.
        Node* soft = c.softInFront ? block("soft", V2f(50.4f, 54.0f), R"(bodyType="static")",
                                           R"(collisionCategory="environment")", "<SoftCollision/>")
                                   : nullptr;
        enter(m_mole, "alarm");
        search(e);
        // A blocked first ray makes the sweep go on within the same tick, so the target is then
        // the second direction.
        expectAt(nav()->target(), candidate(c.blocked ? 2 : 1, 10.0f), c.what);
        // Everything goes after each row, or an old wall would stand in the next mole's way;
        // `soft` is null in the rows without one.
        for (Node* n : {m_mole, wall, soft})
            if (n)
                NodeManager::destroy(n, false);
    }
}

TEST_F(EvacuateTest, WithoutNavigateOrPathfinderItIsReportedOnceAndStaysOff)
{
    // Navigate is there and the Pathfinder is not, so the notice has to name the Pathfinder.
    Node* n = node(R"(<node name="lost"><Brain/><PilotBase/><Navigate/><EvacuateBehaviour state="alarm"/></node>)");
    auto* e = n->getComponent<EvacuateBehaviour>();
    // The second entry is the point of the loop: the behaviour must switch itself off again
    // without a second notice.
    for (int i = 0; i < 2; ++i) {
        enter(n, "alarm");
        EXPECT_FALSE(e->active());
        enter(n, "routine");
    }
    const std::vector<std::string> told = noticesAbout("EvacuateBehaviour");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Pathfinder"), std::string::npos) << told[0];
}

namespace {

// The three speeds are set to 80, 60 and 40 so that a common factor can be read back from them,
// and brake() runs the single early tick in which the behaviour writes.
class SlowDownTest : public FlightBehavioursTest {
protected:
    // A bird at the origin whose saved speeds are 80, 60 and 40.
    SlowDownBirdAtTargetBehaviour* bird(const std::string& attributes)
    {
        m_bird = node(R"(<node name="bird"><Brain/><PilotBase/><Navigate usePathFinder="false"/>
            <BirdFlyingMovement maxVelocity="80" maxGlideVelocity="60" impulse="40"/>
            <SlowDownBirdAtTargetBehaviour state="alarm" )" +
                      attributes + "/></node>");
        return m_bird->getComponent<SlowDownBirdAtTargetBehaviour>();
    }
    BirdFlyingMovement* flight() const { return m_bird->getComponent<BirdFlyingMovement>(); }
    // The current speeds as a fraction of the saved ones; -1 when they differ.
    float scale() const
    {
        const BirdFlyingMovement* f = flight();
        const float s = f->maxVelocity() / 80.0f;
        // All three ratios have to agree: 48, 36 and 24 give 0.6, while a behaviour that changed
        // only one or two of them gives -1 and fails the comparison.
        const bool same = std::fabs(f->maxGlideVelocity() / 60.0f - s) < 1e-5f && std::fabs(f->impulse() / 40.0f - s) < 1e-5f;
        return same ? s : -1.0f;
    }
    void mark() const // current values nothing would write
    {
        // A tenth of each saved speed, lower than any factor in the table, so a tick that writes
        // something cannot leave these values by chance.
        flight()->overwriteMaxVelocity(8.0f);
        flight()->setMaxGlideVelocity(6.0f);
        flight()->setImpulse(4.0f);
    }
    static void brake(SlowDownBirdAtTargetBehaviour* s) { s->update(UpdateStage::TickEarly); }

    Node* m_bird = nullptr;
};

} // namespace

TEST_F(SlowDownTest, TheSpeedsScaleBetweenTheTwoDistancesAndOnlyDownwards)
{
    struct Case {
        const char* attributes;
        float distance; // to the target; negative: no target yet
        float scale;    // 0.1: nothing written
    };
    // The rows without attributes fit a straight line from 0.2 at distance 3 to 1 at distance 10:
    // 6.5 is halfway, so 0.2 + 0.5 * 0.8 = 0.6. Nearer than 3 it stays 0.2, and from 10 on nothing
    // is written. With both distances 5 there is no range to scale over, and the factor 0.5 holds
    // at 100 and even without a target. Factors of 1 and 1.5 would not slow the bird, so they
    // write nothing.
    const Case cases[] = {
        {"", 20.0f, 0.1f},       {"", 10.0f, 0.1f},   {"", 6.5f, 0.6f},   {"", 3.0f, 0.2f},  {"", 0.5f, 0.2f},
        {"", -1.0f, 0.1f},       {R"(startDistance="5" targetDistance="5" factor="0.5")", 100.0f, 0.5f},
        {R"(startDistance="5" targetDistance="5" factor="0.5")", -1.0f, 0.5f},
        {R"(factor="1")", 3.0f, 0.1f}, {R"(factor="1.5")", 1.0f, 0.1f},
    };
    for (const Case& c : cases) {
        SlowDownBirdAtTargetBehaviour* s = bird(c.attributes);
        enter(m_bird, "alarm");
        // No target: the none point, the largest float on both axes.
        const float y = c.distance >= 0.0f ? c.distance : Navigate::NoTarget;
        m_bird->getComponent<Navigate>()->setTarget(V2f(c.distance >= 0.0f ? 0.0f : Navigate::NoTarget, y));
        // Marked after the entry, so that a change seen below comes from the one tick that
        // follows.
        mark();
        brake(s);
        const std::string what = std::string(c.attributes) + " at " + std::to_string(c.distance);
        // The table and this test use the same literal, so comparing floats for equality is exact
        // here.
        if (c.scale == 0.1f) {
            EXPECT_FLOAT_EQ(flight()->maxVelocity(), 8.0f) << what;
            EXPECT_FLOAT_EQ(flight()->maxGlideVelocity(), 6.0f) << what;
            EXPECT_FLOAT_EQ(flight()->impulse(), 4.0f) << what;
        } else {
            EXPECT_NEAR(scale(), c.scale, 1e-5f) << what;
        }
        NodeManager::destroy(m_bird, false);
    }
}

TEST_F(SlowDownTest, FartherAgainTheLastSpeedsStayAndTheExitRestoresTheSavedOnes)
{
    SlowDownBirdAtTargetBehaviour* s = bird("");
    enter(m_bird, "alarm");
    Navigate* nav = m_bird->getComponent<Navigate>();
    nav->setTarget(V2f(0.0f, 6.5f));
    brake(s);
    EXPECT_NEAR(scale(), 0.6f, 1e-5f);
    // At 30 the bird is beyond the braking range again. The speeds of 48, 36 and 24 stay, since
    // the tick does not raise them; only leaving the state does.
    nav->setTarget(V2f(0.0f, 30.0f));
    brake(s);
    EXPECT_NEAR(scale(), 0.6f, 1e-5f) << "beyond the start distance nothing is written";
    enter(m_bird, "routine");
    EXPECT_FLOAT_EQ(scale(), 1.0f);
    // scale() compares ratios, so this line adds the plain number: the exit brings back 80 itself.
    EXPECT_FLOAT_EQ(flight()->maxVelocity(), 80.0f);
}

TEST_F(SlowDownTest, WithoutAFlyingMovementItIsReportedOnceAndStaysOff)
{
    // A walker has the brain, pilot and navigation but no flying movement whose speeds could be
    // scaled.
    Node* n = node(R"(<node name="walker"><Brain/><PilotBase/><Navigate/>
        <SlowDownBirdAtTargetBehaviour state="alarm"/></node>)");
    auto* s = n->getComponent<SlowDownBirdAtTargetBehaviour>();
    // Entered twice for the same reason as in the evacuation case: off both times, told once.
    for (int i = 0; i < 2; ++i) {
        enter(n, "alarm");
        EXPECT_FALSE(s->active());
        enter(n, "routine");
    }
    const std::vector<std::string> told = noticesAbout("SlowDownBirdAtTargetBehaviour");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("BirdFlyingMovement"), std::string::npos) << told[0];
}
