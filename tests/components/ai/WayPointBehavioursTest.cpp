// Roaming over way points: the group's list, random picks with their
// retries and scatter, and hopping from neighbour to neighbour.
#include "components/ai/BehavioursFixture.h"

#include "components/ai/Navigate.h"
#include "components/ai/WayPointBehaviour.h"

#include <cstdlib>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Exercises two behaviours that give a fox's navigator its target: one picks a random way point of
// a group, the other walks from a way point to one of its neighbours. SetUp() loads the way points
// first, then a test calls fox() to load a fox with the behaviour, enters "alert" to start it and
// reads the result from nav()->target(). The fox is kept in m_fox, which nav() reads, so fox() has
// to run before nav(). Random picks are checked by seeding rand() and comparing the sequence
// afterwards.
class WayPointBehavioursTest : public BehavioursTest {
protected:
    // Way points a (10, 0) and b (20, 0) in group "g", c (30, 0) in none;
    // h1 (0, 0) links to h2 (10, 0) and h3 (0, 10) of group "hop", both back.
    void SetUp() override
    {
        BehavioursTest::SetUp();
        // The neighbour paths start at "root", while the hopper reports its way points under
        // "pts", such as pts.h1, so the expectations use the second form.
        node(R"(<node name="pts">
            <node name="a" position="10 0"><WayPoint groups="g"/></node>
            <node name="b" position="20 0"><WayPoint groups="g"/></node>
            <node name="c" position="30 0"><WayPoint/></node>
            <node name="h1" position="0 0"><WayPoint groups="hop" neighbours="root.h2,root.h3"/></node>
            <node name="h2" position="10 0"><WayPoint groups="hop" neighbours="root.h1"/></node>
            <node name="h3" position="0 10"><WayPoint groups="hop" neighbours="root.h1"/></node>
            </node>)");
    }
    // A fox at (1, 1) with the behaviour in "alert".
    Node* fox(const std::string& behaviour, const std::string& more = "")
    {
        // The extra components go ahead of the behaviour in the node. Path finding starts switched
        // off, so a test that needs it has to turn it on itself.
        m_fox = node(R"(<node name="fox" position="1 1"><Brain/><PilotBase/><Navigate usePathFinder="false"/>)" + more +
                     behaviour + "</node>");
        return m_fox;
    }
    Navigate* nav() const { return m_fox->getComponent<Navigate>(); }
    // The value rand() gives after `draws` draws from the seed.
    static int randAfter(unsigned seed, int draws)
    {
        // This reseeds the generator that the behaviours share, so work out the expected values
        // before the action under test, or seed again after it.
        std::srand(seed);
        for (int i = 0; i < draws; ++i)
            std::rand();
        return std::rand();
    }

    Node* m_fox = nullptr;
};

} // namespace

TEST_F(WayPointBehavioursTest, AGroupCollectsItsWayPointsAndTheEmptyGroupThoseWithout)
{
    struct Case {
        const char* group;
        size_t count;
    };
    // The six way points split into 2, 1 and 3: the empty group holds c alone, not all six.
    for (const Case& c : {Case{"g", 2u}, Case{"", 1u}, Case{"hop", 3u}, Case{"none", 0u}}) {
        fox(std::string(R"(<PickRandomWayPointBehaviour state="alert" group=")") + c.group + "\"/>");
        EXPECT_EQ(m_fox->getComponent<PickRandomWayPointBehaviour>()->wayPointCount(), c.count) << c.group;
        // After this m_fox must not be used until the next fox() call sets it again.
        NodeManager::destroy(m_fox, false);
    }
    fox(R"(<PickRandomWayPointBehaviour state="alert" group="none"/>)");
    auto* pick = m_fox->getComponent<PickRandomWayPointBehaviour>();
    // No way point lies at (-5, -5), so finding the target still there shows that nothing was
    // picked.
    nav()->setTarget(V2f(-5.0f, -5.0f));
    enter(m_fox, "alert");
    EXPECT_EQ(nav()->target(), V2f(-5.0f, -5.0f)) << "no way points, no target";
    // Writing the group collects its way points again on the loaded component, so the count goes
    // from 0 to 2 without a reload.
    write(pick, "group", Symbolize("g"));
    EXPECT_EQ(pick->wayPointCount(), 2u);
}

TEST_F(WayPointBehavioursTest, AnUnreachableWayPointIsDrawnFourTimesAndTriedAgainEvery5Hundredths)
{
    // A pathfinder without a grid reaches nothing.
    fox(R"(<PickRandomWayPointBehaviour state="alert" group=""/>)", "<Pathfinder/>");
    nav()->setUsePathFinder(true);
    nav()->setTarget(V2f(-5.0f, -5.0f)); // the navigator meets its pathfinder
    const double t0 = now();
    const int afterFour = randAfter(11, 4), afterNone = randAfter(11, 0);
    // The draws an action makes show in the next value of the sequence.
    auto next = [](auto action) {
        // Seeding right before the action makes the draws countable: an action that draws four
        // times leaves the fifth value of the sequence, which is what randAfter(11, 4) returns.
        std::srand(11);
        action();
        return std::rand();
    };
    EXPECT_EQ(next([&] { enter(m_fox, "alert"); }), afterFour);
    EXPECT_EQ(next([&] { runTo(t0 + 0.04); }), afterNone) << "nothing drawn before 0.05 s";
    EXPECT_EQ(next([&] { runTo(t0 + 0.051); }), afterFour);
    // A further 0.051 s covers the second retry whether its 0.05 s count from the first one's due
    // time or from the update that ran it.
    EXPECT_EQ(next([&] { runTo(t0 + 0.102); }), afterFour);
    EXPECT_EQ(nav()->target(), V2f(-5.0f, -5.0f));
    // Leaving the state ends the retries.
    enter(m_fox, "routine");
    EXPECT_EQ(next([&] { runTo(t0 + 0.2); }), afterNone);
}

TEST_F(WayPointBehavioursTest, TargetVarianceScattersWithinItsRangeAndNegativeMeansNone)
{
    struct Case {
        const char* variance;
        float within;
    };
    for (const Case& c : {Case{"2", 2.0f}, Case{"-3", 0.0f}, Case{"0", 0.0f}}) {
        bool scattered = false;
        // A single seed might happen to give no offset, so five are tried and one scattered target
        // among them is enough.
        for (unsigned seed = 1; seed < 6; ++seed) {
            fox(std::string(R"(<PickRandomWayPointBehaviour state="alert" group="" targetVariance=")") + c.variance +
                "\"/>");
            std::srand(seed);
            enter(m_fox, "alert");
            // Way point c at (30, 0) is the sole member of the empty group, so what remains after
            // subtracting it is the scatter alone.
            const V2f d = nav()->target() - V2f(30.0f, 0.0f);
            EXPECT_LE(std::fabs(d.x), c.within) << c.variance;
            EXPECT_LE(std::fabs(d.y), c.within) << c.variance;
            scattered = scattered || d != V2f(0.0f);
            NodeManager::destroy(m_fox, false);
        }
        EXPECT_EQ(scattered, c.within > 0.0f) << c.variance;
    }
}

TEST_F(WayPointBehavioursTest, TheHopperStartsNearestAndHopsToNeighboursOnEveryStop)
{
    // From (1, 1) the squared distance to h1 is 2 and to h2 and h3 it is 82 each, so h1 is the
    // start.
    fox(R"(<WayPointHoppingBehaviour state="alert" group="hop"/>)");
    auto* hop = m_fox->getComponent<WayPointHoppingBehaviour>();
    EXPECT_STREQ(read<Symbol>(hop, "startWayPoint").c_str(), "pts.h1");
    for (int entry = 0; entry < 2; ++entry) {
        enter(m_fox, "alert");
        EXPECT_STREQ(hop->startWayPoint().c_str(), "pts.h1") << "the same start on each entry";
        const std::string target = hop->targetNode().c_str();
        EXPECT_TRUE(target == "pts.h2" || target == "pts.h3") << target;
        enter(m_fox, "routine");
    }
    enter(m_fox, "alert");
    const std::string first = hop->targetNode().c_str();
    the<EventManager>()->getEvent(m_fox, "stopMoving")->emit(nullptr);
    // The reached way point becomes the new start. Both h2 and h3 link back to h1 alone, so the
    // next target is certain whichever was drawn first.
    EXPECT_STREQ(hop->startWayPoint().c_str(), first.c_str());
    EXPECT_STREQ(hop->targetNode().c_str(), "pts.h1");
    EXPECT_EQ(nav()->target(), V2f(0.0f, 0.0f));

    fox(R"(<WayPointHoppingBehaviour name="lost" state="alert" group="none"/>)");
    EXPECT_TRUE(read<Symbol>(m_fox->getComponent<WayPointHoppingBehaviour>(), "startWayPoint").empty());
    nav()->setTarget(V2f(-5.0f, -5.0f));
    enter(m_fox, "alert");
    EXPECT_EQ(nav()->target(), V2f(-5.0f, -5.0f));
}
