// Hopping along way-point neighbours away from the intruder: the choice,
// staying with the current way point, failed targets, the research timer
// and the one search per frame however many stops came.
#include "games/Tarnvale/ai/FlightBehavioursFixture.h"

#include "Tarnvale/behaviours/FleeToWayPointNeighbourBehaviour.h"
#include "components/ai/WayPoint.h"
#include "components/box2d/Box2dBody.h"

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::FleeToWayPointNeighbourBehaviour;

namespace {

class FleeToWayPointNeighbourTest : public FlightBehavioursTest {
protected:
    // Group "hop": H0 (0, 0) linked to H1 (20, 0), H2 (-20, 0), O (40, 0) of
    // group "other", H3 (0, 20) and H5 (5, 20); those link back; H4 (10, -10)
    // has no links.
    void SetUp() override
    {
        FlightBehavioursTest::SetUp();
        node(R"(<node name="pts">
            <node name="H0" position="0 0"><WayPoint groups="hop" neighbours="root.H1,root.H2,root.O,root.H3,root.H5"/></node>
            <node name="H1" position="20 0"><WayPoint groups="hop" neighbours="root.H0"/></node>
            <node name="H2" position="-20 0"><WayPoint groups="hop" neighbours="root.H0"/></node>
            <node name="O" position="40 0"><WayPoint groups="other" neighbours="root.H0"/></node>
            <node name="H3" position="0 20"><WayPoint groups="hop" neighbours="root.H0"/></node>
            <node name="H5" position="5 20"><WayPoint groups="hop" neighbours="root.H0"/></node>
            <node name="H4" position="10 -10"><WayPoint groups="hop"/></node>
            </node>)");
    }
    // A squirrel at (1, 1), so at H0, fleeing in "alarm" from a cat at p.
    FleeToWayPointNeighbourBehaviour* squirrel(V2f p, const std::string& attributes, const std::string& more = "")
    {
        m_cat = node("<node name=\"cat\" position=\"" + at(p) + "\"/>");
        m_squirrel = node(R"(<node name="squirrel" position="1 1"><Brain/><WorldView/><PilotBase/>
            <Navigate usePathFinder="false" useRouter="true"/>)" + more +
                          R"(<FleeToWayPointNeighbourBehaviour state="alarm" group="hop" )" + attributes +
                          "/></node>");
        see(m_squirrel, m_cat);
        return m_squirrel->getComponent<FleeToWayPointNeighbourBehaviour>();
    }
    Navigate* nav() const { return m_squirrel->getComponent<Navigate>(); }
    static V2f of(const char* wayPoint)
    {
        return NodeManager::getNode(Symbolize((std::string("pts.") + wayPoint).c_str()))->worldPosition();
    }
    static std::string name(const WayPoint* w) { return w ? w->owner()->name().c_str() : "none"; }
    void clear()
    {
        for (Node* n : {m_squirrel, m_cat})
            NodeManager::destroy(n, false);
    }
    static void frame(FleeToWayPointNeighbourBehaviour* f) { f->update(UpdateStage::FrameDraw); }

    Node* m_squirrel = nullptr;
    Node* m_cat = nullptr;
};

} // namespace

TEST_F(FleeToWayPointNeighbourTest, TheFarthestNeighbourOfTheGroupOrTheHighestWhenThatIsFartherThanHere)
{
    struct Case {
        V2f cat;
        bool preferHeight;
        const char* chosen;
    };
    const Case cases[] = {
        {V2f(-30.0f, 0.0f), false, "H1"},  // O lies farther but in another group
        {V2f(-30.0f, 0.0f), true, "H3"},   // the first of the two highest, farther than H0
        {V2f(10.0f, 30.0f), true, "H2"},   // the highest lies nearer than H0: the farthest
        {V2f(0.0f, -30.0f), false, "H5"},
        {V2f(0.0f, -30.0f), true, "H3"},
        {V2f(0.0f, 100.0f), false, "H1"},  // H1 and H2 equally far: the first
    };
    for (const Case& c : cases) {
        FleeToWayPointNeighbourBehaviour* f =
            squirrel(c.cat, c.preferHeight ? R"(preferHeight="true")" : "");
        enter(m_squirrel, "alarm");
        const std::string what = at(c.cat) + (c.preferHeight ? " preferring height" : "");
        EXPECT_EQ(name(f->currentWayPoint()), "H0") << what;
        EXPECT_EQ(name(f->targetWayPoint()), c.chosen) << what;
        EXPECT_EQ(nav()->target(), of(c.chosen)) << what;
        EXPECT_FALSE(nav()->useRouter()) << "no router while fleeing";
        enter(m_squirrel, "routine");
        EXPECT_TRUE(nav()->useRouter());
        EXPECT_EQ(name(f->currentWayPoint()), c.chosen) << "the target counts as where it is after the state";
        clear();
    }
}

TEST_F(FleeToWayPointNeighbourTest, WithinSevenOnBothAxesItStaysWithItsWayPoint)
{
    struct Case {
        V2f at;
        const char* current;
        const char* target;
    };
    for (const Case& c : {Case{V2f(7.0f, -7.0f), "H0", "H1"}, Case{V2f(7.5f, -7.0f), "H4", "H4"},
                          Case{V2f(7.0f, -7.5f), "H4", "H4"}}) {
        FleeToWayPointNeighbourBehaviour* f = squirrel(V2f(-30.0f, 0.0f), "");
        moveTo(m_squirrel, c.at);
        enter(m_squirrel, "alarm");
        EXPECT_EQ(name(f->currentWayPoint()), c.current) << at(c.at);
        EXPECT_EQ(name(f->targetWayPoint()), c.target) << at(c.at) << ": no neighbours, its own way point";
        clear();
    }
}

TEST_F(FleeToWayPointNeighbourTest, StopsOnlyAskForOneSearchInTheNextFrameAndFailedTargetsAreSkipped)
{
    FleeToWayPointNeighbourBehaviour* f = squirrel(V2f(-30.0f, 0.0f), R"(researchDelay="-1")");
    enter(m_squirrel, "alarm");
    ASSERT_EQ(name(f->targetWayPoint()), "H1");
    for (int i = 0; i < 10; ++i)
        send(m_squirrel, "stopMoving"); // stopped short
    EXPECT_TRUE(f->fleeRequested());
    EXPECT_EQ(nav()->target(), of("H1")) << "a stop searches nothing itself";
    EXPECT_EQ(f->failedWayPoints().size(), 10u);
    frame(f);
    EXPECT_EQ(name(f->targetWayPoint()), "H5") << "H1 failed: the next farthest";
    nav()->setTarget(V2f(9.0f, 9.0f));
    frame(f);
    EXPECT_EQ(nav()->target(), V2f(9.0f, 9.0f)) << "one search for all ten stops";

    // Arriving makes the target the current way point and forgives the failures.
    f->flee();
    nav()->nextSubTarget();
    ASSERT_TRUE(nav()->targetReached());
    send(m_squirrel, "stopMoving");
    EXPECT_EQ(name(f->currentWayPoint()), "H5");
    EXPECT_TRUE(f->failedWayPoints().empty());
    moveTo(m_squirrel, of("H5"));
    frame(f);
    EXPECT_EQ(name(f->targetWayPoint()), "H0") << "H5's only neighbour";
}

TEST_F(FleeToWayPointNeighbourTest, TheResearchTimerFollowsTheDelayAndAFailedRouteReArmsItAtZero)
{
    struct Case {
        const char* delay;
        double wait;    // game time before the due tasks run
        bool searched;  // a new choice after that wait
    };
    const Case cases[] = {
        {"-1", 10.0, false}, {"0.5", 0.49, false}, {"0.5", 0.51, true}, {"0", 0.0, true},
    };
    for (const Case& c : cases) {
        FleeToWayPointNeighbourBehaviour* f = squirrel(V2f(-30.0f, 0.0f), std::string("researchDelay=\"") + c.delay + "\"");
        enter(m_squirrel, "alarm");
        ASSERT_EQ(name(f->targetWayPoint()), "H1");
        moveTo(m_cat, V2f(30.0f, 0.0f)); // H2 is the farthest now
        runTo(now() + c.wait);
        EXPECT_EQ(name(f->targetWayPoint()), c.searched ? "H2" : "H1") << c.delay << " after " << c.wait;
        if (std::string(c.delay) == "0") { // again at the next run of due tasks
            moveTo(m_cat, V2f(-30.0f, 0.0f));
            runTo(now());
            EXPECT_EQ(name(f->targetWayPoint()), "H1");
        }
        clear();
    }
    // A negative delay: a route the navigation finds unreachable still re-arms the timer, at 0.
    FleeToWayPointNeighbourBehaviour* f = squirrel(V2f(-30.0f, 0.0f), R"(researchDelay="-1")", "<Pathfinder/>");
    enter(m_squirrel, "alarm");
    ASSERT_EQ(name(f->targetWayPoint()), "H1");
    nav()->setUsePathFinder(true); // a path finder without a grid: nothing is reachable
    nav()->setTarget(V2f(3.0f, 3.0f));
    EXPECT_EQ(f->failedWayPoints().size(), 1u);
    runTo(now());
    EXPECT_EQ(name(f->targetWayPoint()), "H5") << "searched again, without H1";
    // Leaving the state forgets the failures and stops the timer.
    enter(m_squirrel, "routine");
    EXPECT_TRUE(f->failedWayPoints().empty());
}

TEST_F(FleeToWayPointNeighbourTest, ThePreviewFactorMovesOnlyTheDrawnTarget)
{
    for (const char* factor : {"0", "5"}) {
        m_cat = node(R"(<node name="cat" position="-30 0"><Box2dBody gravityScale="0"/></node>)");
        m_cat->getComponent<Box2dBody>()->setVelocity(V2f(2.0f, 1.0f));
        m_squirrel = node(R"(<node name="squirrel" position="1 1"><Brain/><WorldView/><PilotBase/>
            <Navigate usePathFinder="false"/><FleeToWayPointNeighbourBehaviour state="alarm" group="hop"
            targetPreviewFactor=")" + std::string(factor) + "\"/></node>");
        see(m_squirrel, m_cat);
        enter(m_squirrel, "alarm");
        auto* f = m_squirrel->getComponent<FleeToWayPointNeighbourBehaviour>();
        EXPECT_EQ(name(f->targetWayPoint()), "H1") << factor;
        expectAt(f->projectedTarget(), V2f(-30.0f, 0.0f) + V2f(2.0f, 1.0f) * std::stof(factor), factor);
        clear();
    }
}

TEST_F(FleeToWayPointNeighbourTest, GoneWayPointsAreSkippedAndLeaveTheLists)
{
    FleeToWayPointNeighbourBehaviour* f = squirrel(V2f(-30.0f, 0.0f), R"(researchDelay="-1")");
    enter(m_squirrel, "alarm");
    send(m_squirrel, "stopMoving");
    ASSERT_EQ(f->failedWayPoints().size(), 1u);
    NodeManager::destroy(NodeManager::getNode(Symbolize("pts.H1")), false);
    EXPECT_TRUE(f->failedWayPoints().empty());
    EXPECT_EQ(f->targetWayPoint(), nullptr);
    frame(f);
    EXPECT_EQ(name(f->targetWayPoint()), "H5");
    // With its own way point gone it takes the nearest one left.
    NodeManager::destroy(NodeManager::getNode(Symbolize("pts.H0")), false);
    f->flee();
    EXPECT_EQ(name(f->currentWayPoint()), "H4");
}

TEST_F(FleeToWayPointNeighbourTest, WithoutANavigationItIsReportedOnceAndStaysOff)
{
    Node* n = node(R"(<node name="lost"><Brain/><WorldView/><FleeToWayPointNeighbourBehaviour state="alarm"/></node>)");
    auto* f = n->getComponent<FleeToWayPointNeighbourBehaviour>();
    for (int i = 0; i < 2; ++i) {
        enter(n, "alarm");
        EXPECT_FALSE(f->active());
        enter(n, "routine");
    }
    const std::vector<std::string> told = noticesAbout("FleeToWayPointNeighbourBehaviour");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Navigate"), std::string::npos) << told[0];
}
