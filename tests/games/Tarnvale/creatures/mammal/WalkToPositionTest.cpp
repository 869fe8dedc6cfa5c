// The walking navigation: snapping a leg onto the ground, leap sources,
// apexes, leaps and the landing search behind an obstacle.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "components/spatial/CollisionGrid.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

#include <cmath>
#include <limits>
#include <string>

namespace KorrinGames::Test {

namespace {

using Kind = WalkToPosition::Kind;

class WalkToPositionTest : public MammalTest {
protected:
    // The fox with its navigation, settled on the ground the test made.
    void foxWithNavigation(const std::string& walk = "")
    {
        const std::string xml = foxXml(0.0f, 1.7f);
        const size_t at = xml.find("<MammalMovement");
        fox = load(xml.substr(0, at) + "<WalkToPosition " + walk + "/>" + xml.substr(at));
        mammalTicks(90);
        ASSERT_TRUE(movement()->nearGround());
    }
    void setJumpVelocity(float v) const { fox->setPropertyValue("MammalMovement", "jumpVelocity", &v); }
    // Walks right, for a target 40 ahead, until the walker sees an obstacle
    // ahead (at most `ticks`).
    void walkRightToAnObstacle(int ticks)
    {
        walk()->setTarget(fox->position() + KRN::V2f(40.0f, 0.0f));
        setState("walk");
        KRN::PilotGround* p = pilotOf();
        p->setEnabled(true);
        p->setDirection(KRN::V2f(1.0f, 0.0f));
        for (int i = 0; i < ticks && !movement()->hasObstacle(); ++i)
            mammalTick();
    }
    WalkToPosition* walk() const { return fox->getComponent<WalkToPosition>(); }
    // Replaces the leg's path by points at these positions and snaps it.
    void snap(std::initializer_list<KRN::V2f> points)
    {
        KRN::Route::List& path = walk()->path();
        path.clear();
        for (KRN::V2f p : points)
            path.push_back({p, true, 0});
        walk()->snapPath();
    }
    std::vector<int> kinds()
    {
        std::vector<int> out;
        for (const KRN::Route::Point& p : walk()->path())
            out.push_back(p.active ? p.kind : -1 - p.kind);
        return out;
    }
};

// Inactive kinds are written as -1 - kind.
constexpr int kInactiveSkipped = -1 - WalkToPosition::Skipped;
constexpr int kInactiveNoGround = -1 - WalkToPosition::NoGround;

} // namespace

TEST_F(WalkToPositionTest, ProbesRunFromFiveAboveToTenBelowEachPoint)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation();
    snap({{0.0f, 1.0f}, {2.0f, 1.0f}, {4.0f, 1.5f}});
    const auto& segments = walk()->castSegments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].first, KRN::V2f(2.0f, 6.0f));
    EXPECT_EQ(segments[0].second, KRN::V2f(2.0f, -9.0f));
    EXPECT_EQ(segments[1].first, KRN::V2f(4.0f, 6.5f));
    EXPECT_EQ(segments[1].second, KRN::V2f(4.0f, -8.5f));
}

TEST_F(WalkToPositionTest, FlatGroundKeepsEveryPointAWalkPointOnTheGround)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation();
    snap({{0.0f, 1.0f}, {2.0f, 1.0f}, {4.0f, 1.0f}, {6.0f, 3.0f}});
    EXPECT_EQ(kinds(), (std::vector<int>{Kind::Walk, Kind::Walk, Kind::Walk, Kind::Walk}));
    for (auto it = std::next(walk()->path().begin()); it != walk()->path().end(); ++it)
        EXPECT_NEAR(it->position.y, 0.0f, 1e-4f);
}

// A leg planned before the walker's first tick, as a target given at the
// level's start is, still starts on the ground the walker stands on: no
// point of a flat path becomes a leap source, and the walk there has no leap.
TEST_F(WalkToPositionTest, ALegPlannedBeforeTheFirstTickStartsOnTheGroundItStandsOn)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    const std::string xml = foxXml(0.0f, 1.7f);
    const size_t at = xml.find("<MammalMovement");
    fox = load(xml.substr(0, at) + R"(<WalkToPosition targetReachedDistance="1" pointReachedDistance="1"/>)" +
               xml.substr(at));
    snap({{0.0f, 1.7f}, {2.0f, 1.0f}, {4.0f, 1.0f}});
    EXPECT_EQ(kinds(), (std::vector<int>{Kind::Walk, Kind::Walk, Kind::Walk}));

    walk()->setTarget(fox->position() + KRN::V2f(4.0f, 0.0f));
    setState("walk");
    bool leapt = false;
    for (int i = 0; i < 240 && !walk()->targetReached(); ++i) {
        mammalTick();
        leapt |= pilotOf()->isJumping || walk()->leapLaunched();
    }
    EXPECT_FALSE(leapt);
    EXPECT_TRUE(walk()->targetReached());
}

TEST_F(WalkToPositionTest, AGapMakesTheLastPointBeforeItALeapSourceAndDropsThePointsOverIt)
{
    ground = box("ground", -200.0f, -2.0f, 5.0f, 0.0f);
    box("far", 9.0f, -2.0f, 40.0f, 0.0f);
    foxWithNavigation();
    snap({{0.0f, 1.0f}, {2.0f, 1.0f}, {4.0f, 1.0f}, {6.0f, 1.0f}, {8.0f, 1.0f}, {10.0f, 1.0f}, {12.0f, 1.0f}});
    EXPECT_EQ(kinds(), (std::vector<int>{Kind::Walk, Kind::Walk, Kind::LeapSource, kInactiveNoGround,
                                         kInactiveNoGround, Kind::Walk, Kind::Walk}));
}

// Leaping from the foot of the ledge would be steeper than 70 degrees; the
// point before it comes closer.
TEST_F(WalkToPositionTest, AHighLedgeMovesTheLeapSourceBackTowardsTheOptimalAngle)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    load(R"(<node name="ledge"><Box2dBody bodyType="static"/><Path points="8.5 0, 30 0, 30 10.6, 8.5 10"/>
        <Box2dFixture collisionCategory="environment" collisionMask="creature,dynamic"/></node>)");
    foxWithNavigation();
    snap({{0.0f, 1.0f}, {2.0f, 1.0f}, {4.0f, 1.0f}, {6.0f, 1.0f}, {8.0f, 1.0f}, {10.0f, 11.0f}, {12.0f, 11.0f}});
    EXPECT_EQ(kinds(), (std::vector<int>{Kind::Walk, Kind::Walk, Kind::Walk, Kind::LeapSource, kInactiveSkipped,
                                         Kind::Walk, Kind::Walk}));
}

TEST_F(WalkToPositionTest, TheApexLiesBetweenSourceAndTargetAboveTheHigherEnd)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation();
    const KRN::V2f n = fox->position();
    const struct {
        KRN::V2f target, apex;
    } cases[] = {{{20.0f, 0.0f}, {10.0f, 10.0f}}, {{20.0f, 20.0f}, {18.0f, 22.5f}}, {{-20.0f, 0.0f}, {-10.0f, 10.0f}}};
    for (const auto& c : cases) {
        const KRN::V2f apex = walk()->jumpApex(n + c.target) - n;
        EXPECT_NEAR(apex.x, c.apex.x, 1e-4f);
        EXPECT_NEAR(apex.y, c.apex.y, 1e-4f);
    }
}

TEST_F(WalkToPositionTest, LeapsHandTheLaunchVelocityToThePilotUnlessTheyGoDownAndAreIgnored)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation(R"(ignoreDownJumps="true")");
    setJumpVelocity(50.0f);
    KRN::PilotGround* p = pilotOf();
    const KRN::V2f n = fox->position();
    EXPECT_TRUE(walk()->leapTo(n + KRN::V2f(6.0f, -10.0f), false, false));
    EXPECT_FALSE(p->isJumping);
    EXPECT_EQ(p->jumpVector, KRN::V2f(0.0f, 0.0f));
    EXPECT_FALSE(walk()->leapLaunched());
    EXPECT_TRUE(walk()->leapTo(n + KRN::V2f(6.0f, 0.0f), false, false));
    EXPECT_TRUE(p->isJumping);
    EXPECT_GT(p->jumpVector.x, 0.0f);
    EXPECT_GT(p->jumpVector.y, 0.0f);
    EXPECT_TRUE(walk()->leapLaunched());
}

TEST_F(WalkToPositionTest, AShortLaunchIsNotHandedOnButTheLeapIsAwaited)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation(R"(minJumpVectorLength="1000")");
    setJumpVelocity(50.0f);
    EXPECT_TRUE(walk()->leapTo(fox->position() + KRN::V2f(6.0f, 0.0f), false, false));
    EXPECT_FALSE(pilotOf()->isJumping);
    EXPECT_TRUE(walk()->leapLaunched());
}

// Where the root's ballistic arc from `from` with `launch` passes x, under
// the physics world's gravity.
float arcHeightAt(KRN::V2f from, KRN::V2f launch, float x)
{
    const float t = (x - from.x) / launch.x;
    return from.y + launch.y * t + 0.5f * KRN::Box2dManager::gravity().y * t * t;
}

// The rig's root stands 1.7 above its feet: wheels of radius 0.5 hung 1.2
// below it.
constexpr float kFoxStand = 1.7f;

// A leap to a ground point (a landing probe's hit, a path point snapped onto
// the ground) brings the walker's feet there: the root's arc passes the
// point's x a stand height above it. Aimed at the point itself, a level leap
// was planned as one downwards and its feet came down 1.7 below the far
// side. At the game's physics scale, where the stand height is measured in
// physics units.
TEST_F(WalkToPositionTest, ALeapToAGroundPointBringsTheFeetThere)
{
    const GamePhysicsScale scale;
    const struct {
        const char* name;
        float farTop;
    } cases[] = {{"level, across a gap", 0.0f}, {"down, onto lower ground", -1.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ground = box("ground", -200.0f, -2.0f, 2.0f, 0.0f);
        KRN::Node* far = box("far", 4.0f, -4.0f, 200.0f, c.farTop);
        foxWithNavigation();
        setJumpVelocity(20.0f);
        EXPECT_NEAR(movement()->standHeight(), kFoxStand, 0.02f);
        const KRN::V2f from = fox->position();
        const KRN::V2f spot(6.0f, c.farTop);
        ASSERT_TRUE(walk()->leapToGround(spot, true, true));
        ASSERT_TRUE(pilotOf()->isJumping);
        const float feet = arcHeightAt(from, pilotOf()->jumpVector, spot.x) - kFoxStand;
        EXPECT_NEAR(feet, spot.y, 0.05f);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(far, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// The walk's own leap from the last point before a gap: to the first point
// beyond it, snapped onto the far ground, the feet arrive on that ground;
// to a last point with no ground under it (nothing for its probe to find),
// the root itself goes there.
TEST_F(WalkToPositionTest, TheWalksLeapAcrossAGapBringsTheFeetToTheFarPointOnlyWhenItIsOnTheGround)
{
    const GamePhysicsScale scale;
    for (bool farGround : {true, false}) {
        SCOPED_TRACE(farGround ? "far ground" : "a void beyond");
        ground = box("ground", -200.0f, -2.0f, 2.0f, 0.0f);
        KRN::Node* far = farGround ? box("far", 4.5f, -2.0f, 200.0f, 0.0f) : nullptr;
        foxWithNavigation(R"(pointReachedDistance="0.5")");
        setJumpVelocity(20.0f);
        const KRN::V2f target(7.0f, 1.0f);
        walk()->setTarget(target);
        // Points over the gap drop out; the one before it becomes the leap source.
        KRN::Route::List& path = walk()->path();
        ASSERT_EQ(path.size(), 2u);
        path.insert(std::prev(path.end()), {{1.0f, 1.0f}, true, 0});
        path.insert(std::prev(path.end()), {{3.5f, 1.0f}, true, 0});
        walk()->snapPath();
        ASSERT_EQ(kinds(), (std::vector<int>{Kind::Walk, Kind::LeapSource, kInactiveNoGround, Kind::Walk}));
        const KRN::V2f aim = path.back().position;
        ASSERT_LT(glm::length(aim - (farGround ? KRN::V2f(7.0f, 0.0f) : target)), 1e-4f)
            << "snapped onto the far ground, or left where it was";
        setState("walk");
        KRN::V2f from = fox->position();
        for (int i = 0; i < 300 && !pilotOf()->isJumping; ++i) {
            from = fox->position();
            mammalTick();
        }
        ASSERT_TRUE(pilotOf()->isJumping) << "it leapt";
        const float root = arcHeightAt(from, pilotOf()->jumpVector, aim.x);
        EXPECT_NEAR(root, aim.y + (farGround ? kFoxStand : 0.0f), 0.1f);
        KRN::NodeManager::destroy(fox, false);
        if (far)
            KRN::NodeManager::destroy(far, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// An intermediate point counts within a box; the last one within a radius.
TEST_F(WalkToPositionTest, PointsAreReachedInABoxAndTheLastWithinTheTargetDistance)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation(R"(targetReachedDistance="1" pointReachedDistance="1")");
    walk()->setTarget(fox->position() + KRN::V2f(20.0f, 0.0f));
    ASSERT_TRUE(walk()->hasCurrentPathPoint());
    const struct {
        KRN::V2f v;
        bool reached;
    } intermediate[] = {{{0.5f, 4.0f}, true}, {{0.5f, -4.0f}, true}, {{0.5f, 5.0f}, false}, {{1.0f, 0.0f}, false}};
    for (const auto& c : intermediate)
        EXPECT_EQ(walk()->pointReached(c.v), c.reached) << c.v.x << " " << c.v.y;
    walk()->targetNextPathPoint();
    ASSERT_TRUE(walk()->hasCurrentPathPoint());
    const struct {
        KRN::V2f v;
        bool reached;
    } last[] = {{{0.5f, 0.5f}, true}, {{0.5f, 4.0f}, false}, {{1.0f, 0.0f}, false}};
    for (const auto& c : last)
        EXPECT_EQ(walk()->pointReached(c.v), c.reached) << c.v.x << " " << c.v.y;
}

// On a path grid of unit cells the leg runs through cell centres, yet its
// end is the target itself: a target off its cell's centre is walked to and
// the walker stops there.
TEST_F(WalkToPositionTest, OnAPathGridTheWalkerStopsAtItsTargetNotAtTheTargetCellsCentre)
{
    KRN::RenderContext* window = the<KRN::RenderContext>();
    window->setHeadless(true);
    window->setWindowSize(KRN::V2u(100, 80));
    KRN::Camera2D* camera = the<KRN::RenderManager>()->addCamera("camera1", true);
    const KRN::V4f frame(-10.0f, -2.0f, 40.0f, 10.0f);
    camera->setWorldFrame(frame);
    camera->setSize(KRN::V2f(100.0f, 80.0f));
    camera->setPosition(KRN::V2f(frame.x + frame.z * 0.5f, frame.y + frame.w * 0.5f));
    KRN::Node* grid = load(R"(<node name="walkGrid"><CollisionGrid cellSize="1"/><AStar/></node>)");
    // The two rows under y = 0 are rock, the rest open.
    std::vector<u8> cells(40 * 10, 100);
    std::fill(cells.begin(), cells.begin() + 2 * 40, u8(255));
    grid->getComponent<KRN::CollisionGrid>()->setCells(40, 10, cells);

    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation(R"(targetReachedDistance="0.6" pointReachedDistance="0.5"/><Pathfinder collisionGrid="walkGrid")");
    const KRN::V2f target = fox->position() + KRN::V2f(5.3f, 0.0f);
    walk()->setTarget(target);
    ASSERT_TRUE(walk()->targetReachable());
    ASSERT_GT(walk()->path().size(), 3u) << "cells in between";
    EXPECT_FLOAT_EQ(walk()->path().back().position.x, target.x);
    setState("walk");
    for (int i = 0; i < 600 && !walk()->targetReached(); ++i)
        mammalTick();
    ASSERT_TRUE(walk()->targetReached());
    EXPECT_FALSE(pilotOf()->enabled()) << "it stops";
    EXPECT_LT(std::fabs(movement()->groundPosition().x - target.x), 0.6f);
}

// Without gravity the highest jump is infinite: the eleven probes are
// refused by the caster and the search gives up.
TEST_F(WalkToPositionTest, ALandingSearchWithoutGravityCastsNothingAndStalls)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation();
    walk()->setTarget(fox->position() + KRN::V2f(30.0f, 0.0f));
    walk()->targetNextPathPoint();
    root()->setGravityScale(0.0f);
    walk()->landingSearch();
    const auto& probes = walk()->landingProbes();
    ASSERT_EQ(probes.size(), 11u);
    for (const auto& probe : probes)
        EXPECT_FALSE(std::isfinite(probe.second.y));
    EXPECT_TRUE(walk()->stalled());
    EXPECT_FALSE(pilotOf()->isJumping);
}

// With gravity the search finds the top of the wall ahead and leaps there.
TEST_F(WalkToPositionTest, ALandingSearchBehindAWallLeapsOntoIt)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    box("wall", 4.0f, 0.0f, 30.0f, 3.0f);
    foxWithNavigation();
    setJumpVelocity(40.0f);
    walkRightToAnObstacle(200);
    ASSERT_TRUE(movement()->hasObstacle());
    walk()->landingSearch();
    EXPECT_FALSE(walk()->stalled());
    EXPECT_TRUE(pilotOf()->isJumping);
    EXPECT_GE(walk()->landingProbes().size(), 1u);
}

// The landing spot a landing search leaps to (its last probe, where the
// leap aims the feet) has the whole rig on the ground behind the obstacle:
// with the root over it, every wheel (radius 0.5, 1.2 either side of the
// root) is over that ground. Taken at the obstacle's edge, the spot left the
// back wheel over what the leap was to clear, and the rig fell back into the
// pit. At the game's physics scale, where the wheels are measured in
// physics units.
TEST_F(WalkToPositionTest, ALandingSearchSetsEveryWheelDownOnTheGroundBehindTheObstacle)
{
    const GamePhysicsScale scale;
    constexpr float kWheelX = 1.2f;
    constexpr float kWheelRadius = 0.5f;
    const struct {
        const char* name;
        float nearX1; // the near ground ends here; a pit 1.5 deep lies between it and the far ground
        float farX0, farTop;
    } cases[] = {{"a wall ahead", 4.0f, 4.0f, 3.0f}, {"a pit's far side", 2.0f, 4.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ground = box("ground", -200.0f, -2.0f, c.nearX1, 0.0f);
        KRN::Node* floor = c.nearX1 < c.farX0 ? box("floor", c.nearX1, -2.0f, c.farX0, -1.5f) : nullptr;
        KRN::Node* far = box("far", c.farX0, -2.0f, 200.0f, c.farTop);
        foxWithNavigation();
        setJumpVelocity(c.farTop > 0.0f ? 40.0f : 20.0f);
        walkRightToAnObstacle(300);
        ASSERT_TRUE(movement()->hasObstacle());
        walk()->landingSearch();
        ASSERT_FALSE(walk()->stalled());
        ASSERT_TRUE(pilotOf()->isJumping);
        ASSERT_FALSE(walk()->landingProbes().empty());
        const float spot = walk()->landingProbes().back().first.x;
        for (float side : {-1.0f, 1.0f})
            EXPECT_GE(spot + side * kWheelX - kWheelRadius, c.farX0) << "wheel " << side << " over the landing ground";
        EXPECT_LT(spot - kWheelX - kWheelRadius, c.farX0 + 0.05f) << "and no further than that takes";
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(far, false);
        if (floor)
            KRN::NodeManager::destroy(floor, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// Without its walker or its ground pilot the navigation does nothing and
// reports nothing; without the walker no leap can be planned.
TEST_F(WalkToPositionTest, AMissingWalkerOrPilotLeavesItInert)
{
    for (const char* removed : {"<MammalMovement", "<PilotGround"}) {
        SCOPED_TRACE(removed);
        ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
        std::string xml = foxXml(0.0f, 1.7f);
        const size_t at = xml.find("<MammalMovement");
        xml = xml.substr(0, at) + "<WalkToPosition/>" + xml.substr(at);
        const size_t cut = xml.find(removed);
        xml.erase(cut, xml.find('>', cut) + 1 - cut);
        fox = load(xml);
        ASSERT_NE(fox, nullptr);
        const size_t notices = noticeMark();
        walk()->setTarget(fox->position() + KRN::V2f(10.0f, 0.0f));
        mammalTicks(60);
        EXPECT_TRUE(walk()->stalled() == false && walk()->leapLaunched() == false);
        if (KRN::PilotGround* p = pilotOf()) {
            // No walker: nothing to plan a leap with.
            EXPECT_FALSE(walk()->leapTo(fox->position() + KRN::V2f(6.0f, 0.0f), false, false));
            EXPECT_FALSE(p->isJumping);
        }
        EXPECT_EQ(noticeMark(), notices);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}


// A walker told to stop where it stands comes to rest without leaping at
// its own feet, whether it was walking or standing when told.
TEST_F(WalkToPositionTest, StoppingWhereItStandsNeverLeaps)
{
    for (int walkTicks : {0, 30}) {
        SCOPED_TRACE(walkTicks);
        ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
        foxWithNavigation(R"(targetReachedDistance="1")");
        setJumpVelocity(40.0f);
        setState("walk");
        walk()->setTarget(fox->position() + KRN::V2f(40.0f, 0.0f));
        mammalTicks(walkTicks);
        const float stoppedAt = fox->position().x;
        walk()->stop();
        bool leapt = false;
        for (int i = 0; i < 120; ++i) {
            mammalTick();
            leapt |= pilotOf()->isJumping || walk()->leapLaunched();
        }
        EXPECT_FALSE(leapt);
        EXPECT_FALSE(pilotOf()->enabled()) << "the pilot is switched off";
        EXPECT_TRUE(walk()->targetReached());
        EXPECT_LT(std::fabs(fox->position().x - stoppedAt), 1.5f);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// The progress watch: a walker that gets no nearer to its current point
// than it was for attemptJumpTimeout (0.1 s) asks for permeability when it
// stands above the point. Here the fox cannot walk (walkSpeed 0, idle), so
// no tick brings it nearer.
class ProgressWatchTest : public WalkToPositionTest {
protected:
    // The fox settled on the ground the case made, unable to walk, told to
    // go to `target`; the events it sends counted from here on.
    void standStillAndGoTo(KRN::V2f target, const std::string& settings = "")
    {
        foxWithNavigation(settings);
        const float still = 0.0f;
        fox->setPropertyValue("MammalMovement", "walkSpeed", &still);
        // Idle, its wheels hold it where it stands.
        setState("idle");
        KRN::EventManager* events = the<KRN::EventManager>();
        events->getEvent(fox, "needPermeability")->connectMethod<Heard, &Heard::on>(&permeability);
        events->getEvent(fox, "routed")->connectMethod<Heard, &Heard::on>(&routed);
        walk()->setTarget(target);
    }
    // Ticks until `done` or `most` ticks; returns the ticks played.
    template <class Done>
    static int ticksUntil(int most, Done done)
    {
        int n = 0;
        for (; n < most && !done(); ++n)
            mammalTick();
        return n;
    }
    struct Heard {
        int count = 0;
        void on(void*) { ++count; }
    };
    Heard permeability;
    // New legs planned, the first with the target.
    Heard routed;
    // A tick is 1/180 s: 0.1 s is 18 ticks.
    static constexpr int kJumpTicks = 18;
    // 0.6 s, routeLostTimeout.
    static constexpr int kRouteLostTicks = 108;
};

// Above its point (on a shelf over the lower ground the point is on):
// permeability is asked for in every update from 0.1 s on, and no leap
// comes due.
TEST_F(ProgressWatchTest, StuckAboveItsPointItAsksForPermeabilityInEveryUpdate)
{
    ground = box("shelf", -200.0f, -2.0f, 3.0f, 0.0f);
    box("lower", 3.0f, -8.0f, 200.0f, -6.0f);
    standStillAndGoTo(KRN::V2f(8.0f, -5.0f), R"(ignoreDownJumps="true")");
    const int ticks = ticksUntil(60, [&] { return permeability.count > 0; });
    EXPECT_GE(ticks, kJumpTicks);
    EXPECT_LE(ticks, kJumpTicks + 4);
    mammalTicks(10);
    EXPECT_EQ(permeability.count, 11) << "once in every update";
    EXPECT_FALSE(walk()->leapDue());
    EXPECT_FALSE(walk()->leapLaunched());
}

// Below its point (on a ledge ahead, higher than its wheels): from 0.1 s on
// a leap at the point comes due and goes to the pilot; nothing asks for
// permeability.
TEST_F(ProgressWatchTest, StuckBelowItsPointItLeapsAtIt)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    box("ledge", 6.0f, 0.0f, 200.0f, 3.0f);
    standStillAndGoTo(KRN::V2f(10.0f, 3.0f));
    setJumpVelocity(40.0f);
    ASSERT_FALSE(pilotOf()->isJumping);
    const int ticks = ticksUntil(60, [&] { return pilotOf()->isJumping; });
    EXPECT_GE(ticks, kJumpTicks);
    EXPECT_LE(ticks, kJumpTicks + 4);
    EXPECT_TRUE(walk()->leapLaunched());
    EXPECT_GT(pilotOf()->jumpVector.x, 0.0f);
    EXPECT_GT(pilotOf()->jumpVector.y, 0.0f);
    EXPECT_EQ(permeability.count, 0);
}

// A leap it cannot make (too high for its jump): the navigation gives up in
// the update after, stops steering and stays stopped; no new route.
TEST_F(ProgressWatchTest, ALeapItCannotMakeEndsInGivingUp)
{
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    box("ledge", 6.0f, 0.0f, 200.0f, 3.0f);
    standStillAndGoTo(KRN::V2f(10.0f, 3.0f));
    setJumpVelocity(1.0f);
    const int ticks = ticksUntil(60, [&] { return walk()->done(); });
    EXPECT_GE(ticks, kJumpTicks + 1);
    EXPECT_LE(ticks, kJumpTicks + 5);
    EXPECT_TRUE(walk()->stalled());
    EXPECT_FALSE(walk()->targetReached());
    EXPECT_EQ(pilotOf()->direction(), KRN::V2f(0.0f, 0.0f));
    mammalTicks(2 * kRouteLostTicks);
    EXPECT_TRUE(walk()->done());
    EXPECT_FALSE(pilotOf()->enabled());
    EXPECT_FALSE(pilotOf()->isJumping);
    EXPECT_EQ(routed.count, 1) << "given up, it plans nothing more";
}

// After routeLostTimeout (0.6 s) without progress the route is planned
// anew, even when the navigation ignores a target that near its last
// (newTargetMinOffset); then the watch starts afresh: no permeability for
// 0.1 s, the next new route 0.6 s later.
TEST_F(ProgressWatchTest, StuckForRouteLostTimeoutItPlansANewRoute)
{
    ground = box("shelf", -200.0f, -2.0f, 3.0f, 0.0f);
    box("lower", 3.0f, -8.0f, 200.0f, -6.0f);
    standStillAndGoTo(KRN::V2f(8.0f, -5.0f), R"(ignoreDownJumps="true" newTargetMinOffset="1.5")");
    ASSERT_EQ(routed.count, 1);
    const int first = ticksUntil(2 * kRouteLostTicks, [&] { return routed.count > 1; });
    EXPECT_GE(first, kRouteLostTicks);
    EXPECT_LE(first, kRouteLostTicks + 4);
    ASSERT_EQ(routed.count, 2);
    EXPECT_EQ(walk()->target(), KRN::V2f(8.0f, -5.0f));
    EXPECT_TRUE(walk()->targetReachable());
    const int asked = permeability.count;
    mammalTicks(kJumpTicks - 2);
    EXPECT_EQ(permeability.count, asked) << "the watch started afresh";
    const int second = ticksUntil(2 * kRouteLostTicks, [&] { return routed.count > 2; });
    EXPECT_GE(second + kJumpTicks - 2, kRouteLostTicks);
    EXPECT_LE(second + kJumpTicks - 2, kRouteLostTicks + 4);
}

// Walking over a slot narrower than its wheelbase, the walker's measured
// position (between its standing wheels) jumps back as a wheel loses the
// ground, by more than it walks in 0.1 s: that is no lack of progress, and
// it walks on to its target without a leap or a call for permeability.
TEST_F(ProgressWatchTest, AWheelLosingTheGroundIsNoLackOfProgress)
{
    ground = box("ground", -200.0f, -2.0f, 6.0f, 0.0f);
    box("beyond", 7.0f, -2.0f, 200.0f, 0.0f);
    foxWithNavigation(R"(targetReachedDistance="1")");
    the<KRN::EventManager>()->getEvent(fox, "needPermeability")->connectMethod<Heard, &Heard::on>(&permeability);
    setState("walk");
    walk()->setTarget(KRN::V2f(14.0f, 0.0f));
    float before = movement()->groundPosition().x;
    float jumpedBack = 0.0f;
    bool leapt = false;
    for (int i = 0; i < 600 && !walk()->targetReached(); ++i) {
        mammalTick();
        const float x = movement()->groundPosition().x;
        jumpedBack = std::max(jumpedBack, before - x);
        before = x;
        leapt |= walk()->leapDue() || walk()->leapLaunched() || pilotOf()->isJumping;
    }
    ASSERT_GT(jumpedBack, 1.0f) << "a wheel lost the ground over the slot";
    EXPECT_TRUE(walk()->targetReached());
    EXPECT_FALSE(leapt);
    EXPECT_EQ(permeability.count, 0);
}

// A walker pressed against a wall that stands clear of its wheels and of the
// ray ahead of them (no obstacle to search behind; only its torso's nose
// touches it): the plank under its front wheel drops away and comes back
// every 6 ticks, faster than attemptJumpTimeout, so the wheel's contact
// flickers and its measured position jumps to and fro. That is no progress.
class FlickeringWallTest : public ProgressWatchTest {
protected:
    // The ground behind, the plank under the front wheel, and the wall from
    // y 1.1 up to `wallTop`.
    void wallWithPlank(float wallTop)
    {
        ground = box("rear", -200.0f, -2.0f, 0.2f, 0.0f);
        plank = box("plank", 0.2f, -2.0f, 3.0f, 0.0f);
        box("wall", 1.5f, 1.1f, 200.0f, wallTop);
    }
    // The walker told to go to `target` walks into the wall.
    void walkIntoTheWall(KRN::V2f target, const std::string& settings = "")
    {
        standStillAndGoTo(target, settings);
        const float pace = 10.0f;
        fox->setPropertyValue("MammalMovement", "walkSpeed", &pace);
        setState("walk");
    }
    int standingWheels() const
    {
        return int(movement()->nearGroundFront()) | int(movement()->nearGroundRear()) << 1;
    }
    // Ticks with the plank flickering until `done` or 2 × routeLostTimeout;
    // returns the ticks from the first change of contact to `done`, or -1.
    template <class Done>
    int flickerUntil(Done done)
    {
        KRN::Box2dBody* plankBody = bodyOf(plank);
        const KRN::V2f up = plankBody->position();
        int standing = standingWheels();
        int firstChange = -1;
        for (int i = 0; i < 2 * kRouteLostTicks; ++i) {
            plankBody->setModelPosition(up - KRN::V2f(0.0f, (i / 6) % 2 ? 0.8f : 0.0f));
            mammalTick();
            const int now = standingWheels();
            if (now != standing && firstChange < 0)
                firstChange = i;
            changes += now != standing;
            standing = now;
            sinceChange = firstChange < 0 ? -1 : i - firstChange;
            if (done())
                return sinceChange;
        }
        return -1;
    }
    KRN::Node* plank = nullptr;
    int changes = 0;
    // Ticks since the first change of contact, -1 before it.
    int sinceChange = -1;
};

// Its point on the ledge above the wall's foot: the leap at it comes due
// 0.1 s after the first change of contact and goes to the pilot.
TEST_F(FlickeringWallTest, BelowItsPointItStillLeaps)
{
    wallWithPlank(3.0f);
    walkIntoTheWall(KRN::V2f(8.0f, 3.0f));
    setJumpVelocity(40.0f);
    const int ticks = flickerUntil([&] { return pilotOf()->isJumping; });
    ASSERT_GE(changes, 3) << "the front wheel's contact flickered";
    ASSERT_GE(ticks, 0) << "it never leapt";
    EXPECT_GE(ticks, kJumpTicks);
    EXPECT_LE(ticks, kJumpTicks + 4);
    EXPECT_TRUE(walk()->leapLaunched());
    EXPECT_GT(pilotOf()->jumpVector.y, 0.0f);
    EXPECT_EQ(permeability.count, 0);
    EXPECT_EQ(routed.count, 1) << "no new route";
}

// Its point on lower ground beyond the wall: it asks for permeability 0.1 s
// after the first change of contact and plans a new route 0.6 s after it.
TEST_F(FlickeringWallTest, AboveItsPointItAsksForPermeabilityAndPlansANewRoute)
{
    wallWithPlank(30.0f);
    box("lower", 3.0f, -8.0f, 200.0f, -6.0f);
    walkIntoTheWall(KRN::V2f(8.0f, -5.0f), R"(ignoreDownJumps="true")");
    int asked = -1;
    const int rerouted = flickerUntil([&] {
        if (asked < 0 && permeability.count > 0)
            asked = sinceChange;
        return routed.count > 1;
    });
    ASSERT_GE(changes, 3) << "the front wheel's contact flickered";
    ASSERT_GE(asked, 0) << "it never asked";
    EXPECT_GE(asked, kJumpTicks);
    EXPECT_LE(asked, kJumpTicks + 4);
    ASSERT_GE(rerouted, 0) << "it never planned anew";
    EXPECT_GE(rerouted, kRouteLostTicks);
    EXPECT_LE(rerouted, kRouteLostTicks + 4);
}

} // namespace KorrinGames::Test
