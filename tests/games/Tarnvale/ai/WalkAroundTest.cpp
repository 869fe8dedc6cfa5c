// Strolling around home: the pause before each step, the side and length
// drawn, the raises on uneven ground, going home, and the ground pilot's
// walking flag.
#include "games/Tarnvale/ai/FlightBehavioursFixture.h"

#include "Tarnvale/behaviours/WalkAroundBehaviour.h"
#include "components/ai/PilotGround.h"

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::WalkAroundBehaviour;

namespace {

// Shared set-up for the strolling tests. vole() has to run first in a test, because nav() and
// walking() read the node it stores in m_vole and that pointer is null until then.
class WalkAroundTest : public FlightBehavioursTest {
protected:
    // A vole at p on a grid of 10 x 10 cells of 10 units with the blocked cells
    // given; it walks in "alarm" after pauses of exactly 1 s.
    WalkAroundBehaviour* vole(V2f p, const std::string& attributes, const std::vector<V2u>& blocked = {},
                              bool withGrid = true)
    {
        // The grid is made before the vole, whose Pathfinder looks it up by the name "grid".
        if (withGrid)
            grid(10, 10, blocked);
        // Equal ends in pauseRange take the chance out of the pause, so a test can check just
        // before and just after 1 s. With usePathFinder off, a target counts as reachable unless a
        // test turns the path finder on.
        m_vole = node("<node name=\"vole\" position=\"" + at(p) +
                      R"("><Brain/><PilotGround/><Navigate usePathFinder="false"/>
            <Pathfinder collisionGrid="grid" checkTargetSurrounding="false"/>
            <WalkAroundBehaviour state="alarm" pauseRange="1 1" )" +
                      attributes + "/></node>");
        return m_vole->getComponent<WalkAroundBehaviour>();
    }
    Navigate* nav() const { return m_vole->getComponent<Navigate>(); }
    bool walking() const { return m_vole->getComponent<PilotGround>()->isWalking; }

    Node* m_vole = nullptr;
};

} // namespace

TEST_F(WalkAroundTest, AfterAPauseItStepsToTheDrawnSideAndLength)
{
    WalkAroundBehaviour* w = vole(V2f(50.0f, 20.0f), R"(distanceRange="4 20")");
    // Kept so that the check at 0.99 s can tell an untouched target from a drawn one.
    const V2f none = nav()->target();
    enter(m_vole, "alarm");
    EXPECT_TRUE(walking());
    EXPECT_EQ(w->homePosition(), V2f(50.0f, 20.0f));
    const double t0 = now();
    runTo(t0 + 0.99);
    EXPECT_EQ(nav()->target(), none) << "nothing before the pause";
    // Reseeding just before walk() makes its draws predictable: the first picks the side, the
    // second the length. With draws of 0.7 and 0.25 the step goes right by 4 + 16 * 0.25 = 8, to x
    // 58. No time runs between the seeds, so each step is measured from x 50.
    for (unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u}) {
        const double u1 = uniformAfter(seed, 0), u2 = uniformAfter(seed, 1);
        std::srand(seed);
        w->walk();
        const float side = u1 > 0.5 ? 1.0f : -1.0f;
        expectAt(nav()->target(), V2f(50.0f + side * float(4.0 + 16.0 * u2), 20.0f), "seed " + std::to_string(seed));
    }
    enter(m_vole, "routine");
    EXPECT_FALSE(walking());
}

TEST_F(WalkAroundTest, FartherThanMaxDistanceFromHomeItGoesHome)
{
    struct Case {
        V2f at;
        bool home;
    };
    WalkAroundBehaviour* w = vole(V2f(50.0f, 20.0f), R"(maxDistance="30" distanceRange="5 5")");
    enter(m_vole, "alarm");
    // Home is (50, 20), fixed on entering the state. Exactly 30 units away still gives a step, and
    // 30.01 sends it home. The last case is 30.5 units straight up, so height counts towards the
    // distance too.
    for (const Case& c : {Case{V2f(80.0f, 20.0f), false}, Case{V2f(80.01f, 20.0f), true},
                          Case{V2f(50.0f, 50.5f), true}}) {
        moveTo(m_vole, c.at);
        w->walk();
        if (c.home)
            EXPECT_EQ(nav()->target(), V2f(50.0f, 20.0f)) << at(c.at);
        else
            EXPECT_NEAR(std::fabs(nav()->target().x - c.at.x), 5.0f, 1e-4f) << at(c.at) << ": a step";
    }
}

TEST_F(WalkAroundTest, AnUnreachableStepIsRaisedTwiceByTwoAndAHalfAndNeverLowered)
{
    // Steps of 10 from x 50 end in column 4 or 6; rows 1 (y 10..20) and 2 (y 20..30).
    struct Case {
        float y;
        std::vector<V2u> blocked;
        float target; // -1: home
    };
    // A raise adds 2.5 to y. From 17.6 one raise gives 20.1, which lies in the free row 2; from
    // 15.1 the first raise gives 17.6, still in the blocked row 1, and the second gives 20.1. With
    // row 2 blocked as well, the vole goes home. Both columns are blocked each time because the
    // side is random. The last case blocks only the row below, which changes nothing.
    const std::vector<Case> cases = {
        {17.6f, {}, 17.6f},
        {17.6f, {V2u(4, 1), V2u(6, 1)}, 20.1f},
        {15.1f, {V2u(4, 1), V2u(6, 1)}, 20.1f},
        {15.1f, {V2u(4, 1), V2u(6, 1), V2u(4, 2), V2u(6, 2)}, -1.0f},
        {15.1f, {V2u(4, 0), V2u(6, 0)}, 15.1f},
    };
    for (const Case& c : cases) {
        WalkAroundBehaviour* w = vole(V2f(50.0f, c.y), R"(distanceRange="10 10")", c.blocked);
        enter(m_vole, "alarm");
        w->walk();
        const V2f got = nav()->target();
        if (c.target < 0.0f) {
            EXPECT_EQ(got, V2f(50.0f, c.y)) << c.y << ": home";
        } else {
            EXPECT_NEAR(got.y, c.target, 1e-4f) << c.y;
            EXPECT_NEAR(std::fabs(got.x - 50.0f), 10.0f, 1e-4f) << c.y;
        }
        // The next case builds its own vole and grid under the same names, so the old ones have to
        // go first.
        NodeManager::destroy(m_vole, false);
        NodeManager::destroy(NodeManager::getNode(Symbolize("grid")), false);
        Singleton<RenderManager>::instance()->unloadCameras();
    }
}

TEST_F(WalkAroundTest, ANoughtRangeStepsOnTheSpotAndReEntryMovesHome)
{
    // With a length of nought the drawn side makes no difference, so the target is exactly the
    // vole's own position.
    WalkAroundBehaviour* w = vole(V2f(50.0f, 20.0f), R"(distanceRange="0 0")");
    enter(m_vole, "alarm");
    w->walk();
    EXPECT_EQ(nav()->target(), V2f(50.0f, 20.0f));
    enter(m_vole, "routine");
    moveTo(m_vole, V2f(62.0f, 20.0f));
    enter(m_vole, "alarm");
    EXPECT_EQ(w->homePosition(), V2f(62.0f, 20.0f));
}

TEST_F(WalkAroundTest, EveryStopAndEveryUnreachableRouteSchedulesTheNextStep)
{
    WalkAroundBehaviour* w = vole(V2f(50.0f, 20.0f), R"(distanceRange="5 5")");
    enter(m_vole, "alarm");
    runTo(now() + 1.0);
    const V2f first = nav()->target();
    ASSERT_NE(first.x, Navigate::NoTarget);
    // The move makes the two starting points distinguishable: the first target is x 45 or 55,
    // which is 6 or 4 away from 51, so only a newly drawn step can be 5 away.
    moveTo(m_vole, V2f(51.0f, 20.0f)); // stopped short of it
    send(m_vole, "stopMoving");
    runTo(now() + 0.99);
    EXPECT_EQ(nav()->target(), first);
    runTo(now() + 0.02);
    EXPECT_NEAR(std::fabs(nav()->target().x - 51.0f), 5.0f, 1e-4f) << "the next step from where it stopped";
    // A reachable route schedules nothing, an unreachable one a step after the pause.
    nav()->setTarget(V2f(0.0f, 0.0f));
    send(m_vole, "routed");
    runTo(now() + 2.0);
    EXPECT_EQ(nav()->target(), V2f(0.0f, 0.0f));
    // The grid covers 0 to 100 on both axes, so (500, 500) has no cell and no route can be found.
    nav()->setUsePathFinder(true); // off the grid: no path
    // Listening starts before the target is set, so an answer given at once is counted and
    // "routed" is not sent a second time by hand.
    AiHeard& routed = listen(m_vole, "routed");
    nav()->setTarget(V2f(500.0f, 500.0f));
    ASSERT_FALSE(nav()->targetReachable());
    if (routed.count() == 0) // the grid's search may answer in a later tick
        send(m_vole, "routed");
    runTo(now() + 1.01);
    EXPECT_NEAR(std::fabs(nav()->target().x - 51.0f), 5.0f, 1e-4f);
    // After the state no stop schedules anything.
    enter(m_vole, "routine");
    nav()->setTarget(V2f(0.0f, 0.0f));
    send(m_vole, "stopMoving");
    runTo(now() + 2.0);
    EXPECT_EQ(nav()->target(), V2f(0.0f, 0.0f));
    (void)w;
}

TEST_F(WalkAroundTest, WithoutAPathfinderItIsReportedOnceAndStaysOff)
{
    Node* n = node(R"(<node name="lost"><Brain/><PilotGround/><Navigate/><WalkAroundBehaviour state="alarm"/></node>)");
    auto* w = n->getComponent<WalkAroundBehaviour>();
    // The second entry shows that the state can be entered again without a second notice, while
    // the behaviour still stays off and the walking flag stays down.
    for (int i = 0; i < 2; ++i) {
        enter(n, "alarm");
        EXPECT_FALSE(w->active());
        EXPECT_FALSE(n->getComponent<PilotGround>()->isWalking);
        enter(n, "routine");
    }
    const std::vector<std::string> told = noticesAbout("WalkAroundBehaviour");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Pathfinder"), std::string::npos) << told[0];
}
