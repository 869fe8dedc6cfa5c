// Random flight: targets drawn ahead of the flight, their hold times, the
// way back into the area, and the pauses while grabbed or following.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/bird/RandomFlight.h"
#include "core/NodeManager.h"

#include <cmath>
#include <cstdlib>

namespace KorrinGames::Test {

namespace {

// World place of the area's pivot: the node's position (30, 30) plus its local pivot (10, 0). A
// flyer heading back is given exactly this point, so the tests compare with EXPECT_EQ.
const KRN::V2f kRandomFlightPivot(40.0f, 30.0f);

// Holds one roaming bird and the area it is kept in. The base fixture's endFrame moves time on,
// which lets target holds run out without the bird having to fly anywhere.
class RandomFlightTest : public AiBirdTest {
protected:
    // The area "area" whose pivot is at (40, 30), then the roaming bird at p.
    KRN::Node* roamer(KRN::V2f p, const std::string& flight = "<FlyToPosition/>",
                      const std::string& random = R"(keepInsideTrigger="area")")
    {
        // Loaded once and kept, so a test that calls roamer again for a fresh bird does not add a
        // second node named "area". A test that destroys the area must also null m_area.
        if (!m_area)
            m_area = load(R"(<node name="area" position="30 30" pivot="10 0"/>)");
        m_node = bird(p, flight + "<RandomFlight " + random + "/>");
        return m_node;
    }
    RandomFlight* roaming() const { return m_node->getComponent<RandomFlight>(); }
    KRN::V2f target() const { return flightOf(m_node)->target(); }
    // Repeats the component's uniform draw so that a test can predict it: one rand() call, scaled
    // to 0..1, then stretched over the range. A quarter of the way through {5, 20} gives 5 + 15 *
    // 0.25 = 8.75. Each call uses up one random number, so the order of the calls matters.
    static float draw(KRN::V2f range)
    {
        const double r = double(std::rand()) / 2147483647.0;
        return float(double(range.x) + double(range.y - range.x) * r);
    }
    // Later targets are found straight (no pathfinding).
    void reachable() { write(flightOf(m_node), "overrideUsePathFinder", false); }
    // Sets a property by its name, passing the address of the local copy. V is deduced from the
    // argument, so the literal false arrives as a bool.
    template <class V>
    static void write(KRN::Component* c, const char* property, V value)
    {
        c->getProperty(property)->setValue(c, &value);
    }

    KRN::Node* m_node = nullptr;
    KRN::Node* m_area = nullptr;
};

} // namespace

TEST_F(RandomFlightTest, AtRestTargetsAreTheDrawnTurnOfOneZeroAtTheDrawnDistance)
{
    roamer({3.0f, 4.0f});
    // The first target was drawn while the bird was loading, before any seed was set here, so only
    // its bounds can be checked.
    const KRN::V2f start = target() - KRN::V2f(3.0f, 4.0f);
    const float first = std::sqrt(start.x * start.x + start.y * start.y);
    EXPECT_GE(first, 5.0f - 1e-4f) << "the level start's target";
    EXPECT_LE(first, 20.0f + 1e-4f);
    // Turns stay within -90 to 90 degrees of (1, 0), where the cosine is not negative.
    EXPECT_GE(start.x, -1e-4f) << "never behind (1, 0)";
    for (const unsigned seed : {1u, 7u, 12345u}) {
        // Seeding twice with the same value makes newTarget draw the very numbers the test has
        // just drawn. The turn comes first and the distance second; swapping them in the test or
        // the component would break the match.
        std::srand(seed);
        const float turn = draw({-90.0f, 90.0f}) * float(M_PI) / 180.0f;
        const float distance = draw({5.0f, 20.0f});
        std::srand(seed);
        roaming()->newTarget();
        const KRN::V2f offset = target() - KRN::V2f(3.0f, 4.0f);
        EXPECT_NEAR(offset.x, distance * std::cos(turn), 1e-4f) << seed;
        EXPECT_NEAR(offset.y, distance * std::sin(turn), 1e-4f) << seed;
    }
}

TEST_F(RandomFlightTest, ANoTurnRangeAndOneDistanceGoStraightAheadAlongTheVelocity)
{
    // With both ranges closed to a single value nothing is left to chance, so no seed is needed.
    roamer({0.0f, 0.0f}, "<FlyToPosition/>", R"(curveAngleRange="0 0" targetDistanceRange="10 10")");
    setVelocity(m_node, {3.0f, 4.0f});
    roaming()->newTarget();
    // The velocity (3, 4) has length 5 and direction (0.6, 0.8); ten units along it is (6, 8).
    EXPECT_NEAR(target().x, 6.0f, 1e-4f);
    EXPECT_NEAR(target().y, 8.0f, 1e-4f);
    // A slow velocity still gives the full ten units: only its direction counts, not its length.
    setVelocity(m_node, {0.0f, -0.5f});
    roaming()->newTarget();
    EXPECT_NEAR(target().x, 0.0f, 1e-4f);
    EXPECT_NEAR(target().y, -10.0f, 1e-4f);
}

TEST_F(RandomFlightTest, AnUnreachableTargetIsHeldForTheShortestTimeAndFiveSecondsLaterTheFlyerHeadsBack)
{
    std::srand(3);
    roamer({0.0f, 0.0f}, "<Pathfinder/><FlyToPosition/>"); // nothing found: unreachable
    ASSERT_FALSE(flightOf(m_node)->targetReachable());
    // Called only after the first target was found unreachable. The targets drawn from here on
    // count as reachable, so the five-second count from the first one is not disturbed.
    reachable();
    const KRN::V2f first = target();
    // The two steps sit on either side of a hold of 0.3 s: 0.2999 is just short of it and 0.3001
    // just past it.
    endFrame(0.2999);
    EXPECT_EQ(target(), first);
    endFrame(0.0002);
    const KRN::V2f second = target();
    EXPECT_NE(second, first) << "the hold of an unreachable target is the range's minimum";
    ASSERT_TRUE(flightOf(m_node)->targetReachable());
    endFrame(4.69); // t = 4.9901: the reachable targets come and go
    EXPECT_NE(target(), kRandomFlightPivot);
    // Brings the time to 5.0001 s, just past the five seconds. The check before it, at 4.9901 s,
    // shows that the way back does not start early.
    endFrame(0.01);
    EXPECT_EQ(target(), kRandomFlightPivot) << "5 s after the unreachable target";
    const KRN::V2f pivot = target();
    endFrame(10.0);
    EXPECT_EQ(target(), pivot) << "no new target until the pivot is reached";
}

TEST_F(RandomFlightTest, OnlyTheFlyerLeavingTheAreaSendsItBackUntilItReenters)
{
    KRN::Node* other = load(R"(<node name="other"/>)");
    roamer({0.0f, 0.0f});
    const KRN::V2f first = target();
    // The area's events carry the node that left or entered, and the component has to compare it
    // with its own node.
    send(m_area, "onExit", other);
    EXPECT_EQ(target(), first);
    EXPECT_FALSE(roaming()->goingBack());
    send(m_area, "onExit", m_node);
    EXPECT_TRUE(roaming()->goingBack());
    EXPECT_EQ(target(), kRandomFlightPivot);
    // Long enough for the hold of the first target to run out. Had that task survived, a random
    // target would have replaced the pivot.
    endFrame(5.0);
    EXPECT_EQ(target(), kRandomFlightPivot) << "the pending target was cancelled";
    roaming()->disable(nullptr);
    // Moves the target off the pivot by hand, so that the enable has something visible to put
    // right.
    flightOf(m_node)->setTarget({0.0f, 0.0f});
    roaming()->enable(nullptr);
    EXPECT_EQ(target(), kRandomFlightPivot) << "an enable while going back goes back again";
    send(m_area, "onEnter", other);
    EXPECT_TRUE(roaming()->goingBack());
    send(m_area, "onEnter", m_node);
    EXPECT_FALSE(roaming()->goingBack());
    EXPECT_EQ(target(), kRandomFlightPivot) << "the next target comes when the pivot is reached";
}

TEST_F(RandomFlightTest, GrabbedUntilAStunEndsFollowingUntilItEnds)
{
    // One way of pausing the flight: the event that stops it, one that must leave it stopped, and
    // the one that resumes it.
    struct Case {
        const char* off;
        const char* ignored; // an event between that must not resume it
        const char* on;
    };
    // A grabbed bird stays paused after the grab ends and resumes at the end of the stun that
    // follows. A following bird resumes when the following ends, whatever happens to a grab
    // meanwhile.
    for (const Case c : {Case{"enterGrabbed", "exitGrabbed", "exitStunned"},
                         Case{"enterFollow", "exitGrabbed", "exitFollow"}}) {
        roamer({0.0f, 0.0f});
        const KRN::V2f first = target();
        send(m_node, c.off, nullptr);
        EXPECT_FALSE(roaming()->enabled()) << c.off;
        endFrame(5.0);
        // Called directly, past the tasks and events, to show that both do nothing while the
        // component is disabled.
        roaming()->newTarget();
        roaming()->update(KRN::UpdateStage::TickLogic);
        EXPECT_EQ(target(), first) << c.off;
        send(m_node, c.ignored, nullptr);
        endFrame(5.0);
        EXPECT_EQ(target(), first) << c.ignored;
        send(m_node, c.on, nullptr);
        EXPECT_TRUE(roaming()->enabled()) << c.on;
        // The flight's own stop at the end of a stun comes after the enable; the
        // enable's new target is then replaced when its hold runs out.
        const KRN::V2f resumed = target();
        endFrame(2.01);
        EXPECT_NE(target(), first) << c.on;
        EXPECT_NE(target(), resumed) << c.on;
        // Only the bird goes; the next pass loads a new one into the area that m_area still holds.
        KRN::NodeManager::destroy(m_node, false);
    }
}

TEST_F(RandomFlightTest, AGoneAreaAndAMissingFlightAreNoTrouble)
{
    roamer({0.0f, 0.0f});
    KRN::NodeManager::destroy(m_area, false);
    // The node is gone, so the fixture must not keep pointing at it.
    m_area = nullptr;
    EXPECT_EQ(roaming()->areaNode(), nullptr);
    const KRN::V2f before = target();
    // With no area there is no pivot to head for, and the current target stays.
    roaming()->goBack();
    EXPECT_EQ(target(), before);
    KRN::NodeManager::destroy(m_node, false);

    const size_t notices = noticeMark();
    // No FlyToPosition and a trigger name that matches no node. Drawing a target, the resume event
    // and five seconds of tasks must all get by without a flight. The test does not call target()
    // here, since that reads the flight.
    m_node = bird({0.0f, 0.0f}, R"(<RandomFlight keepInsideTrigger="nowhere"/>)");
    roaming()->newTarget();
    send(m_node, "exitStunned", nullptr);
    endFrame(5.0);
    EXPECT_EQ(noticeMark(), notices + 1) << "reported once";
}

} // namespace KorrinGames::Test
