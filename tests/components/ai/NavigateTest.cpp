// The navigator: targets and when they rebuild, routes straight or through
// the router, legs straight or by the pathfinder, steering into the pilot,
// starting and stopping, and a creature walking a way-point route.
#include "components/ai/AiFixture.h"

#include "components/ai/Navigate.h"
#include "components/ai/PilotGround.h"
#include "components/ai/Router.h"
#include "components/ai/WayPoint.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "components/spatial/CollisionGrid.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

#include <glm/geometric.hpp>

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Most tests place a creature with creature(), give its navigator a target, and step it by hand
// with steer() or walk(), reading the route, the path, the pilot and the three recorded events.
// Grid tests call grid() first, because the creature's Pathfinder refers to that node by name. The
// recorders belong to the latest creature, so tests that build several in turn take their counts
// before building the next.
class NavigateTest : public AiTest {
protected:
    // grid() adds a camera, and it has to go before the base class tears down. Other tests may
    // never have had a RenderManager, hence the check.
    void TearDown() override
    {
        if (Singleton<RenderManager>::exists())
            Singleton<RenderManager>::instance()->unloadCameras();
        AiTest::TearDown();
    }

    // A creature at p with a ground pilot and a navigator, and more components.
    Navigate* creature(V2f p, const std::string& navigate = "", const std::string& more = "")
    {
        const std::string xml = "<node name=\"fox\" position=\"" + at(p) + "\"><PilotGround/><Navigate " + navigate +
                                "/>" + more + "</node>";
        Navigate* n = load(xml.c_str())->getComponent<Navigate>();
        // The recorders are attached after loading, so events sent during the load itself are
        // missed.
        routed = &listen(n->owner(), "routed");
        started = &listen(n->owner(), "startMoving");
        stopped = &listen(n->owner(), "stopMoving");
        return n;
    }
    // Asking for the base type finds the PilotGround from the XML.
    static PilotBase* pilotOf(Navigate* n) { return n->owner()->getComponent<PilotBase>(); }
    // One steering step.
    static void steer(Navigate* n) { n->update(UpdateStage::TickControl); }
    // The creature walks by its pilot at speed for one tick, then steers.
    static void walk(Navigate* n, float speed)
    {
        // The position is written directly with no physics in between, so the way covered in a
        // tick is exactly speed times TICK_DURATION.
        Node* node = n->owner();
        const float dt = float(Korrin::TICK_DURATION);
        node->setPosition(node->position() + pilotOf(n)->direction() * speed * dt);
        steer(n);
    }
    // Points can be present but inactive. By default those are left out, so the result is the way
    // still in force.
    static std::vector<V2f> positions(const Route::List& list, bool activeOnly = true)
    {
        std::vector<V2f> out;
        for (const Route::Point& p : list)
            if (p.active || !activeOnly)
                out.push_back(p.position);
        return out;
    }

    // The collision grid "grid" of 10-unit cells from the origin, all
    // passable, with an AStar of the given attributes.
    static AStar* grid(u32 width, u32 height, const std::string& astar = "")
    {
        RenderContext* window = Singleton<RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(V2u(100, 80));
        Camera2D* c = Singleton<RenderManager>::instance()->addCamera("camera1", true);
        // The frame covers the whole grid: 6 by 4 cells give 60 by 40 units, with the camera at
        // (30, 20).
        const V4f frame(0.0f, 0.0f, float(width) * 10.0f, float(height) * 10.0f);
        c->setWorldFrame(frame);
        c->setSize(V2f(100.0f, 80.0f));
        c->setPosition(V2f(frame.z * 0.5f, frame.w * 0.5f));
        Node* node = load(("<node name=\"grid\"><CollisionGrid cellSize=\"10\"/><AStar " + astar + "/></node>").c_str());
        // The vector must hold one value per cell, 24 for a 6 by 4 grid. The product is taken in
        // size_t, so it does not wrap in 32 bits.
        node->getComponent<CollisionGrid>()->setCells(width, height, std::vector<u8>(size_t(width) * height, 100));
        return node->getComponent<AStar>();
    }

    AiHeard* routed = nullptr;
    AiHeard* started = nullptr;
    AiHeard* stopped = nullptr;
};

TEST_F(NavigateTest, WithoutRouterAndPathfinderOneStraightLegLeadsToTheTarget)
{
    // Neither a Router nor a Pathfinder is on the node, so the route and its single leg come out
    // the same: the creature's position and the target.
    Navigate* n = creature(V2f(0.0f, 0.0f));
    n->setTarget(V2f(10.0f, 0.0f));
    EXPECT_EQ(positions(n->route()), (std::vector<V2f>{{0.0f, 0.0f}, {10.0f, 0.0f}}));
    EXPECT_EQ(positions(n->path()), (std::vector<V2f>{{0.0f, 0.0f}, {10.0f, 0.0f}}));
    EXPECT_EQ(routed->count(), 1u);
    // The event carries the navigator itself as its payload.
    EXPECT_EQ(routed->payloads[0], n);
    EXPECT_TRUE(n->targetReachable());
    EXPECT_FALSE(n->done());
    // The first path point is the creature's own: passed on the first step.
    steer(n);
    EXPECT_EQ(n->currentPathPoint()->position, V2f(10.0f, 0.0f));
    EXPECT_EQ(pilotOf(n)->direction(), V2f(1.0f, 0.0f));
    EXPECT_TRUE(pilotOf(n)->enabled());
}

TEST_F(NavigateTest, ATargetGivenWhileLoadingIsBuiltWhenTheLevelStarts)
{
    // The scene state has to be set before the creature is built, since it decides whether a
    // target is built at once or kept.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
    Navigate* n = creature(V2f(0.0f, 0.0f), "target=\"7 7\"");
    EXPECT_FALSE(n->targetPending()) << "a target from the file comes at Allocated";
    n->setTarget(V2f(4.0f, 0.0f));
    EXPECT_TRUE(n->targetPending());
    EXPECT_TRUE(n->route().empty());
    // A waiting target is already reported by target(), although no route exists for it yet.
    EXPECT_EQ(n->target(), V2f(4.0f, 0.0f));

    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    // SceneLoaded is not enough to release the waiting target; it takes LevelStarted. The single
    // "routed" afterwards belongs to (4, 0), not to the (7, 7) from the file.
    n->owner()->callInit(nullptr, InitStage::SceneLoaded, true);
    EXPECT_TRUE(n->route().empty());
    n->owner()->callInit(nullptr, InitStage::LevelStarted, true);
    EXPECT_FALSE(n->targetPending());
    EXPECT_EQ(positions(n->route()), (std::vector<V2f>{{0.0f, 0.0f}, {4.0f, 0.0f}}));
    EXPECT_EQ(routed->count(), 1u);
}

TEST_F(NavigateTest, ANewTargetRebuildsOnlyWhenItOrTheCreatureMovedFarEnough)
{
    struct Case {
        const char* offset;
        V2f second;      // the second target
        bool finishLeg;  // the route is run out first
        V2f moved;       // where the creature is then
        bool rebuilds;
    };
    const V2f t(10.0f, 0.0f), o(0.0f, 0.0f);
    // While a route is followed, the new target is measured against the old one: 11.9 is 1.9 away
    // and refused, 12 is exactly 2 away and accepted. Once the route has run out, the creature's
    // own move counts instead: 1 is refused, 2 accepted. An offset of 0 rebuilds even for the same
    // target, because a distance of 0 already reaches it.
    for (const Case& c : {Case{"2", t, false, o, false}, Case{"2", {11.9f, 0.0f}, false, o, false},
                          Case{"2", {12.0f, 0.0f}, false, o, true}, Case{"2", t, true, {1.0f, 0.0f}, false},
                          Case{"2", t, true, {2.0f, 0.0f}, true}, Case{"0", t, false, o, true},
                          Case{"0", t, true, o, true}}) {
        SCOPED_TRACE(::testing::Message() << c.offset << " " << c.second.x << " " << c.finishLeg << " " << c.moved.x);
        Navigate* n = creature(o, std::string("newTargetMinOffset=\"") + c.offset + "\"");
        n->setTarget(t);
        if (c.finishLeg)
            n->nextSubTarget(); // no route point left: not following
        n->owner()->setPosition(c.moved);
        // The first target has already sent a "routed", so only the difference counts.
        const size_t before = routed->count();
        n->setTarget(c.second);
        EXPECT_EQ(routed->count() - before, c.rebuilds ? 1u : 0u);
        // Each row gets a fresh set of components, so nothing from the last creature carries over.
        releaseComponents();
        startComponents(512);
    }
}

TEST_F(NavigateTest, NeverGoBackDropsPointsBehindTheLegsStartAndTheLastPointIsTheRoutePoint)
{
    for (bool never : {false, true}) {
        SCOPED_TRACE(never);
        // This Pathfinder has no grid and finds nothing by itself. The test writes the answer in
        // its place, which keeps the points under its control.
        Navigate* n = creature(V2f(10.0f, 0.0f), never ? "neverGoBack=\"true\"" : "", "<Pathfinder/>");
        n->setTarget(V2f(40.0f, 3.0f));
        Pathfinder* pf = n->owner()->getComponent<Pathfinder>();
        ASSERT_EQ(n->pathfinder(), pf);
        EXPECT_FALSE(n->targetReachable()) << "no grid: not found at once";
        // The answer of a search, cell centres from the start cell on.
        pf->pointList() = {{15.0f, 5.0f}, {5.0f, 5.0f}, {10.0f, 5.0f}, {25.0f, 5.0f}, {35.0f, 5.0f}};
        pf->setFoundPath(true);
        // The leg runs from (10, 0) along (30, 3). For (5, 5) the dot product with that direction
        // is -5 * 30 + 5 * 3 = -135, so it lies behind the start and goes. (10, 5) gives 15 and
        // stays. In both variants (15, 5) is dropped as the start cell and (35, 5) becomes (40,
        // 3).
        const std::vector<V2f> expected =
            never ? std::vector<V2f>{{10.0f, 0.0f}, {10.0f, 5.0f}, {25.0f, 5.0f}, {40.0f, 3.0f}}
                  : std::vector<V2f>{{10.0f, 0.0f}, {5.0f, 5.0f}, {10.0f, 5.0f}, {25.0f, 5.0f}, {40.0f, 3.0f}};
        EXPECT_EQ(positions(n->path()), expected) << "the start cell skipped, the last point moved to the target";
        EXPECT_TRUE(n->targetReachable());
        releaseComponents();
        startComponents(512);
    }
}

TEST_F(NavigateTest, OnAGridTheLegsLastPointIsExactlyTheRoutePoint)
{
    grid(6, 4);
    // Start and target are both off the cell centres, which would be (15, 15) and (45, 25), so a
    // path left on the centres would fail at either end.
    Navigate* n = creature(V2f(12.0f, 13.0f), "", "<Pathfinder collisionGrid=\"grid\"/>");
    n->setTarget(V2f(43.0f, 27.0f));
    ASSERT_TRUE(n->targetReachable());
    // With fewer than three points the loop below would have nothing to look at.
    ASSERT_GE(n->path().size(), 3u);
    EXPECT_EQ(n->path().front().position, V2f(12.0f, 13.0f));
    EXPECT_EQ(n->path().back().position, V2f(43.0f, 27.0f));
    for (auto it = std::next(n->path().begin()); it != std::prev(n->path().end()); ++it)
        EXPECT_EQ(std::fmod(it->position.x, 10.0f), 5.0f) << "cell centres in between";
}

TEST_F(NavigateTest, ALegWhoseSearchEndsOnALaterTickKeepsTheNavigatorFollowing)
{
    // One iteration per tick forces the search to outlast setTarget(), unlike the grid test above,
    // where the path is there at once.
    AStar* astar = grid(6, 4, "iterationsPerTick=\"1\"");
    Navigate* n = creature(V2f(5.0f, 5.0f), "", "<Pathfinder collisionGrid=\"grid\"/>");
    Pathfinder* pf = n->owner()->getComponent<Pathfinder>();
    AiHeard& found = listen(n->owner(), "pathFound");
    n->setTarget(V2f(45.0f, 5.0f));
    ASSERT_TRUE(pf->searching());
    int ticks = 0;
    // The limit of 100 keeps a search that never ends from hanging the test; the count of
    // "pathFound" then fails instead.
    while (pf->searching() && ticks < 100) {
        steer(n);
        EXPECT_TRUE(n->hasCurrentRoutePoint()) << "the leg is not given up";
        EXPECT_EQ(pilotOf(n)->direction(), V2f(0.0f, 0.0f)) << "no path point yet";
        // "routed" waits for the leg's path, so it must not be sent while the search is still
        // running.
        EXPECT_EQ(routed->count(), 0u);
        GameClock* clock = the<GameClock>();
        // The tick count moves on before the update, so each pass is a new tick for a search that
        // is rationed by ticks.
        clock->setTickCount(clock->tickCount() + 1);
        ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
        ++ticks;
    }
    EXPECT_GT(ticks, 1);
    EXPECT_EQ(found.count(), 1u) << "the search ran once, never restarted";
    EXPECT_EQ(routed->count(), 1u);
    EXPECT_GT(astar->iterations(), 1u);
    steer(n);
    steer(n);
    EXPECT_TRUE(pilotOf(n)->enabled());
    // Start and target share y = 5 on an open grid, so the way runs straight along x.
    EXPECT_EQ(pilotOf(n)->direction(), V2f(1.0f, 0.0f));
}

TEST_F(NavigateTest, StopRunsOutWithThePilotOffAndOneStopMoving)
{
    Navigate* n = creature(V2f(0.0f, 0.0f));
    n->setTarget(V2f(10.0f, 0.0f));
    for (int i = 0; i < 30; ++i)
        walk(n, 10.0f);
    // Makes sure the creature is still on its way, otherwise stop() would have nothing to end.
    ASSERT_TRUE(pilotOf(n)->enabled());
    const size_t stopsBefore = stopped->count();
    n->stop();
    for (int i = 0; i < 5; ++i)
        walk(n, 10.0f);
    EXPECT_FALSE(pilotOf(n)->enabled());
    EXPECT_EQ(stopped->count() - stopsBefore, 1u);
    EXPECT_TRUE(n->done());
    // A stop counts as an arrival, although the creature never got to (10, 0).
    EXPECT_TRUE(n->targetReached());
}

TEST_F(NavigateTest, StopChangesNothingWhileTheTargetIsWithinTheOffset)
{
    Navigate* n = creature(V2f(0.0f, 0.0f), "newTargetMinOffset=\"2\"");
    n->setTarget(V2f(1.5f, 0.0f));
    steer(n);
    const size_t before = routed->count();
    // Stopping passes the same offset test as a new target. The creature's own position is 1.5
    // from the current target, less than 2, so the old target and route stay.
    n->stop();
    EXPECT_EQ(routed->count(), before);
    EXPECT_EQ(n->target(), V2f(1.5f, 0.0f));
}

TEST_F(NavigateTest, MissedPathPointsAreSkippedWhenTheNextIsNearer)
{
    Navigate* n = creature(V2f(0.0f, 0.0f), "checkMissedPathPoints=\"true\"", "<Pathfinder/>");
    n->setTarget(V2f(30.0f, 0.0f));
    Pathfinder* pf = n->owner()->getComponent<Pathfinder>();
    pf->pointList() = {{0.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 0.0f}, {25.0f, 0.0f}};
    pf->setFoundPath(true);
    steer(n); // passes the creature's own point
    ASSERT_EQ(n->currentPathPoint()->position, V2f(10.0f, 0.0f));
    // Past (10, 0) without coming within reach, (20, 0) is nearer.
    n->owner()->setPosition(V2f(16.0f, 5.0f));
    // From (16, 5) the current point (10, 0) is about 7.8 away and (20, 0) about 6.4, so the
    // navigator moves on by one. On the next step the last point, moved to the target (30, 0), is
    // about 14.9 away, so (20, 0) is kept.
    steer(n);
    EXPECT_EQ(n->currentPathPoint()->position, V2f(20.0f, 0.0f));
    steer(n);
    EXPECT_EQ(n->currentPathPoint()->position, V2f(20.0f, 0.0f)) << "one point per step, and only when nearer";
}

TEST_F(NavigateTest, AFailedRouteStopsAtOnceAndAFailedLegIsSkipped)
{
    // A router with a way point that leads nowhere near the goal's way point.
    load("<node name=\"w1\" position=\"0 0\"><WayPoint/></node>");
    load("<node name=\"w2\" position=\"50 0\"><WayPoint/></node>");
    // The two way points name no neighbours, so the router has no link from w1 to w2 even though
    // w2 lies exactly on the target.
    Navigate* n = creature(V2f(0.0f, 0.0f), "", "<Router/>");
    n->setTarget(V2f(50.0f, 0.0f));
    EXPECT_TRUE(n->route().empty());
    steer(n);
    EXPECT_TRUE(n->done());
    // Done and reached are separate answers: a failed route ends the navigation without an
    // arrival.
    EXPECT_FALSE(n->targetReached());
    EXPECT_FALSE(pilotOf(n)->enabled());
    EXPECT_EQ(stopped->count(), 1u);
}

TEST_F(NavigateTest, SettingsOverrideAndASaveBringsTheSavedValuesBack)
{
    Navigate* n = creature(V2f(0.0f, 0.0f), "targetReachedDistance=\"3\" usePathFinder=\"false\"");
    // From here the live values (9, true, no router) differ from the saved ones (3, false, router
    // on).
    write(n, "overrideTargetReachedDistance", 9.0f);
    write(n, "overrideUsePathFinder", true);
    n->setUseRouter(false);
    EXPECT_EQ(read<float>(n, "targetReachedDistance"), 9.0f);
    // Resets the distance alone; the other two overrides last until the save event below.
    n->getProperty("resetTargetReachedDistance")->call(n);
    EXPECT_EQ(n->targetReachedDistance(), 3.0f);
    fireGlobal("userDataSaved");
    EXPECT_FALSE(n->usePathFinder());
    EXPECT_TRUE(n->useRouter());
    n->setTarget(V2f(2.5f, 0.0f));
    EXPECT_TRUE(read<bool>(n, "isNearTarget")) << "2.5 is nearer than 3";
    // The target is left out of what the property system saves.
    EXPECT_EQ(n->getProperty("target")->saved(), false);
    EXPECT_EQ(n->getProperty("overrideUsePathFinder")->description(), std::string("visible=false"));
}

TEST_F(NavigateTest, WithoutAPilotItIsReportedOnceAndNothingSteers)
{
    // Built without creature(), which would add a pilot.
    Node* node = load("<node name=\"ghost\"><Navigate/></node>");
    Navigate* n = node->getComponent<Navigate>();
    n->setTarget(V2f(5.0f, 0.0f));
    // The mark is taken after setTarget(), so the single new notice comes from the steering steps,
    // and the second step adds none.
    const size_t before = noticeMark();
    steer(n);
    steer(n);
    ASSERT_EQ(noticeMark(), before + 1);
    EXPECT_EQ(notifications().back().text, "Navigate: no PilotBase to steer; the node does not move");
}

TEST_F(NavigateTest, ACreatureWalksAThreeWayPointRouteInTheTimeItsSpeedGives)
{
    // From (0, 0) over (5, 4), (10, -4), (15, 4) to (20, 0).
    load("<node name=\"r3\" position=\"15 4\"><WayPoint/></node>");
    // The links run one way, r1 to r2 to r3, and each way point is loaded after the neighbour it
    // names.
    load("<node name=\"r2\" position=\"10 -4\"><WayPoint neighbours=\"r3\"/></node>");
    load("<node name=\"r1\" position=\"5 4\"><WayPoint neighbours=\"r2\"/></node>");
    Navigate* n = creature(V2f(0.0f, 0.0f), "pointReachedDistance=\"0.2\"", "<Router/>");
    n->setTarget(V2f(20.0f, 0.0f));
    // Five points: the creature's position, the three way points and the target.
    ASSERT_EQ(positions(n->route()).size(), 5u);
    const float speed = 5.0f;
    // Two legs of about 6.40 and two of about 9.43 make about 31.67 units, which takes about 6.3
    // seconds at speed 5.
    const float length = glm::length(V2f(5.0f, 4.0f)) * 2.0f + glm::length(V2f(5.0f, 8.0f)) * 2.0f;
    const int allowed = int(std::ceil(length / speed / float(Korrin::TICK_DURATION)));
    // Tolerance: each corner costs a step with direction (0, 0), so at most
    // 10 ticks more; a point counts within 0.2 of it, so the corners are cut
    // a little, never by a tenth of the way.
    int ticks = 0;
    while (!n->targetReached() && ticks < allowed + 10) {
        walk(n, speed);
        ++ticks;
    }
    EXPECT_TRUE(n->targetReached());
    // A lower bound as well: arriving in under nine tenths of the computed ticks would mean that
    // way points were skipped.
    EXPECT_GT(ticks, allowed * 9 / 10) << "not faster than its speed";
    EXPECT_LT(glm::length(n->owner()->position() - V2f(20.0f, 0.0f)), 0.2f);
    EXPECT_FALSE(pilotOf(n)->enabled());
    EXPECT_EQ(stopped->count(), 1u);
}

TEST_F(NavigateTest, DebugDrawingDoesNotChangeTheCreaturesPath)
{
    load("<node name=\"r3\" position=\"15 4\"><WayPoint/></node>");
    load("<node name=\"r2\" position=\"10 -4\"><WayPoint neighbours=\"r3\"/></node>");
    load("<node name=\"r1\" position=\"5 4\"><WayPoint neighbours=\"r2\"/></node>");
    std::vector<V2f> paths[2];
    // The flag doubles as the index into paths: the run without the debug stage fills 0, the run
    // with it fills 1. Both use the same way points and differ in nothing else.
    for (bool debugStage : {false, true}) {
        SCOPED_TRACE(debugStage);
        Navigate* n = creature(V2f(0.0f, 0.0f), "pointReachedDistance=\"0.2\"", "<Router/>");
        n->setTarget(V2f(20.0f, 0.0f));
        // Ten seconds of ticks, each followed by the debug stage when it is on.
        for (int tick = 0; tick < int(10.0 / Korrin::TICK_DURATION); ++tick) {
            walk(n, 5.0f);
            if (debugStage)
                n->update(UpdateStage::DebugDraw);
            // Recorded on each tick, also after arrival. The walk takes a little over 6 of the 10
            // seconds, so a creature set moving again by the drawing would show up too.
            paths[debugStage].push_back(n->owner()->position());
        }
        EXPECT_TRUE(n->targetReached());
        NodeManager::destroy(n->owner(), false);
    }
    // Exact float equality is intended: both runs do the same arithmetic, so any difference comes
    // from the debug stage.
    EXPECT_EQ(paths[0], paths[1]);
}

} // namespace
