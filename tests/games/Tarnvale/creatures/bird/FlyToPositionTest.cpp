// The flying navigation: straight legs in sight, the pilot command and its
// turning hard, the waiting distance, the reach test and the speed factor.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"

#include <glm/geometric.hpp>

#include <vector>

namespace KorrinGames::Test {

namespace {

// Collects the positions of the active points in order. Inactive ones are left out, so the result
// can be compared with the route that is to be flown.
std::vector<KRN::V2f> activeFlightPoints(const KRN::Route::List& list)
{
    std::vector<KRN::V2f> out;
    for (const KRN::Route::Point& p : list)
        if (p.active)
            out.push_back(p.position);
    return out;
}

// Most tests call directTo() or pointReached() with a vector from the bird rather than a world
// position, and then read the pilot's direction or the flags. plannedLeg() serves those that need
// a route.
class FlyToPositionTest : public AiBirdTest {
protected:
    // A bird at from whose pathfinder answers a leg to `to` with a bent path
    // through (to.x / 2, 20).
    FlyToPosition* plannedLeg(KRN::V2f from, KRN::V2f to, const std::string& fly = "")
    {
        KRN::Node* node = bird(from, "<Pathfinder/><FlyToPosition " + fly + "/>");
        FlyToPosition* f = flightOf(node);
        f->setTarget(to);
        KRN::Pathfinder* pf = node->getComponent<KRN::Pathfinder>();
        // The answer is written in by hand after the target is set, so no search has to find it.
        // The detour by way of height 20 lets a test tell this path from a straight one.
        pf->pointList() = {from, {to.x * 0.5f, 20.0f}, to};
        pf->setFoundPath(true);
        return f;
    }
};

} // namespace

// The sight distance is 60 and strict: a leg of exactly 60 takes the pathfinder's route, one of
// 59.9 goes straight unless a solid environment fixture is in the way. The leg under 0.001 is
// 0.0005 long and counts as free even across a wall's edge.
TEST_F(FlyToPositionTest, ShortLegsInSightAreFlownStraight)
{
    struct Case {
        const char* what;
        KRN::V2f from, to;
        const char* obstacle; // fixture attributes of a box across x 1 .. 2, or null
        bool straight;
    };
    const KRN::V2f o(0.0f, 0.0f);
    const Case cases[] = {
        {"exactly directSightDistance", o, {60.0f, 0.0f}, nullptr, false},
        {"just shorter", o, {59.9f, 0.0f}, nullptr, true},
        {"a solid environment fixture", o, {59.9f, 0.0f}, R"(collisionCategory="environment")", false},
        {"an environment sensor", o, {59.9f, 0.0f}, R"(collisionCategory="environment" sensor="true")", true},
        {"a creature's fixture", o, {59.9f, 0.0f}, R"(collisionCategory="creature")", true},
        // A cast across the box's edge at x 0 would hit it.
        {"a leg under 0.001", {-0.0003f, 0.0f}, {0.0002f, 0.0f}, R"(collisionCategory="environment")", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The wall is loaded before the leg is planned. For the tiny leg it runs from x 0 to 10,
        // so that its edge lies between the two ends; otherwise it spans x 1 to 2.
        if (c.obstacle)
            box("wall", c.to.x < 1.0f ? KRN::V2f(0.0f, -5.0f) : KRN::V2f(1.0f, -5.0f),
                c.to.x < 1.0f ? KRN::V2f(10.0f, 5.0f) : KRN::V2f(2.0f, 5.0f), c.obstacle);
        FlyToPosition* f = plannedLeg(c.from, c.to);
        EXPECT_EQ(f->directSight(), c.straight);
        const std::vector<KRN::V2f> expected =
            c.straight ? std::vector<KRN::V2f>{c.from, c.to}
                       : std::vector<KRN::V2f>{c.from, {c.to.x * 0.5f, 20.0f}, c.to};
        EXPECT_EQ(activeFlightPoints(f->path()), expected);
        // A new path starts at its first point, the bird's own position.
        EXPECT_EQ(f->currentPathPoint(), f->path().begin());
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

// The lengths include the speed factor of 2. Flying at 90 degrees to the course leaves 2 × 0.25 /
// 0.81, about 0.62, flying straight at the point leaves the full 2 and flying straight away leaves
// 0. Under the minimum speed the heading does not count, so -19.9 still gives 2.
TEST_F(FlyToPositionTest, ThePilotCommandShrinksWithTheAngleBetweenVelocityAndCourse)
{
    struct Case {
        const char* what;
        KRN::V2f velocity;
        bool takingOff;
        float length; // of the command, speed factor 2
        bool turningHard;
    };
    const Case cases[] = {
        {"across the course above minSpeed", {0.0f, 30.0f}, false, 2.0f * 0.25f / 0.81f, false},
        {"straight at the point", {30.0f, 0.0f}, false, 2.0f, false},
        {"slower than minSpeed, whatever its heading", {-19.9f, 0.0f}, false, 2.0f, false},
        {"straight away", {-30.0f, 0.0f}, false, 0.0f, true},
        {"straight away while taking off", {-30.0f, 0.0f}, true, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* node = bird({0.0f, 10.0f}, flyingRig() + R"(<FlyToPosition speedFactor="2"/>)");
        auto* machine = node->getComponent<BirdStateMachine>();
        // Going through idleAir into fly puts the machine into its take-off, during which the same
        // command of 0 must not count as turning hard.
        if (c.takingOff) {
            machine->changeState(KRN::Symbolize("idleAir"));
            machine->changeState(KRN::Symbolize("fly"));
        }
        setVelocity(node, c.velocity);
        // A vector from the bird, not a world position: the bird is at height 10 and the command
        // still has no vertical part.
        flightOf(node)->directTo({10.0f, 0.0f});
        const KRN::V2f command = pilotOf(node)->direction();
        EXPECT_NEAR(glm::length(command), c.length, 1e-5f);
        if (c.length > 0.0f) {
            EXPECT_NEAR(command.y, 0.0f, 1e-6f);
        }
        EXPECT_EQ(flightOf(node)->isTurningHard(), c.turningHard);
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(FlyToPositionTest, TurningHardIsClearedAtThePointAndKeptWithoutAFlyingMovement)
{
    KRN::Node* rigged = bird({0.0f, 10.0f}, flyingRig() + "<FlyToPosition/>");
    setVelocity(rigged, {-30.0f, 0.0f});
    flightOf(rigged)->directTo({10.0f, 0.0f});
    ASSERT_TRUE(flightOf(rigged)->isTurningHard());
    // Too short to have a useful direction, so it is handed on as it is instead of being brought
    // to length 1, and it clears the flag set above.
    flightOf(rigged)->directTo({5e-7f, 0.0f});
    EXPECT_FALSE(flightOf(rigged)->isTurningHard());
    EXPECT_EQ(pilotOf(rigged)->direction(), KRN::V2f(5e-7f, 0.0f)) << "a vector that short passes unchanged";

    // Without the rig the command still shrinks to 0, but the flag is not touched and keeps its
    // initial false.
    KRN::Node* bare = bird({0.0f, 30.0f}, "<FlyToPosition/>", "bare");
    setVelocity(bare, {-30.0f, 0.0f});
    flightOf(bare)->directTo({10.0f, 0.0f});
    EXPECT_FALSE(flightOf(bare)->isTurningHard()) << "no flying movement: the flag keeps its value";
    EXPECT_EQ(pilotOf(bare)->direction(), KRN::V2f(0.0f, 0.0f));
}

// Inside the waiting distance the command is reversed, so at 3 of 5 the bird backs away, while at
// exactly 5 it still goes forward. With a sight distance of 0 the leg is not straight and the
// waiting distance has no effect.
TEST_F(FlyToPositionTest, OnAStraightLegTheBirdKeepsItsWaitingDistanceFromTheEnd)
{
    struct Case {
        const char* what;
        const char* fly;
        float distance; // from the leg's end
        float directionX;
    };
    const Case cases[] = {
        {"inside the waiting distance", R"(waitingDistance="5")", 3.0f, -1.0f},
        {"at the waiting distance", R"(waitingDistance="5")", 5.0f, 1.0f},
        {"a leg that is not straight", R"(waitingDistance="5" directSightDistance="0")", 3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* node = bird({0.0f, 10.0f}, std::string(R"(<FlyToPosition usePathFinder="false" )") + c.fly + "/>");
        FlyToPosition* f = flightOf(node);
        f->setTarget({20.0f, 10.0f});
        // Moved only after the target was set, so the leg still begins at x 0 and the bird is the
        // given distance from its end.
        node->setPosition({20.0f - c.distance, 10.0f});
        f->directTo({c.distance, 0.0f});
        EXPECT_EQ(pilotOf(node)->direction(), KRN::V2f(c.directionX, 0.0f));
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

// The two limits differ at their edge: 2 is not reached at an intermediate point, whereas 3 is
// reached at the last one.
TEST_F(FlyToPositionTest, TheLastPointIsReachedAtTheTargetDistanceAnIntermediateOneOnlyInsideItsOwn)
{
    FlyToPosition* f = plannedLeg({0.0f, 0.0f}, {100.0f, 0.0f}, R"(targetReachedDistance="3" pointReachedDistance="2")");
    // The leg of 100 is over the sight distance, so the bent path with its intermediate point is
    // used.
    ASSERT_FALSE(f->directSight());
    // Being inactive it must not count as the last point, or the one at x 100 would be tested with
    // the intermediate distance.
    f->path().push_back({{200.0f, 0.0f}, false, 0}); // an inactive point after the last active one
    ASSERT_EQ(f->currentPathPoint()->position, KRN::V2f(0.0f, 0.0f));
    EXPECT_FALSE(f->pointReached({2.0f, 0.0f}));
    EXPECT_TRUE(f->pointReached({1.99f, 0.0f}));
    f->targetNextPathPoint();
    EXPECT_FALSE(f->pointReached({2.0f, 0.0f})) << "intermediate";
    f->targetNextPathPoint();
    ASSERT_EQ(f->currentPathPoint()->position, KRN::V2f(100.0f, 0.0f));
    EXPECT_TRUE(f->pointReached({3.0f, 0.0f}));
    EXPECT_FALSE(f->pointReached({3.01f, 0.0f}));
}

TEST_F(FlyToPositionTest, OverridesAndSavesOfTheSpeedFactorAndWaitingDistance)
{
    KRN::Node* node = bird({0.0f, 0.0f}, R"(<FlyToPosition speedFactor="1.5" waitingDistance="4"/>)");
    FlyToPosition* f = flightOf(node);
    EXPECT_FLOAT_EQ(f->waitingDistance(), 4.0f) << "read from the scene";
    const float two = 2.0f;
    ASSERT_TRUE(node->setPropertyValue("FlyToPosition", "overrideSpeedFactor", &two));
    EXPECT_FLOAT_EQ(f->speedFactor(), 2.0f);
    // Returns to the 1.5 from the scene, not to a built-in default.
    ASSERT_TRUE(node->triggerPropertyCallback("FlyToPosition", "resetSpeedFactor"));
    EXPECT_FLOAT_EQ(f->speedFactor(), 1.5f);

    f->setSpeedFactor(3.0f);
    f->setWaitingDistance(0.0f);
    f->setTargetReachedDistance(9.0f);
    // The event drops the values set at run time: speed factor and waiting distance go back to the
    // scene's 1.5 and 4, and the reached distance, which the scene does not give, to 0.
    the<KRN::EventManager>()->getEvent(KRN::Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_FLOAT_EQ(f->speedFactor(), 1.5f);
    EXPECT_FLOAT_EQ(f->waitingDistance(), 4.0f);
    EXPECT_FLOAT_EQ(f->targetReachedDistance(), 0.0f);

    auto* def = static_cast<FlyToPosition::Def*>(f->createDef());
    EXPECT_FLOAT_EQ(def->speedFactor, 1.5f);
    // The caller owns the definition that createDef() returns.
    delete def;
    const KRN::PropertyBase* waiting =
        KRN::ComponentManager::getComponentProperty(KRN::FixedSymbolize("FlyToPosition"), "waitingDistance");
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->saved()) << "never written to scenes";
}

TEST_F(FlyToPositionTest, LeavingTheStunStopsTheBirdWhereItIs)
{
    KRN::Node* node = bird({0.0f, 0.0f}, R"(<FlyToPosition usePathFinder="false"/>)");
    FlyToPosition* f = flightOf(node);
    f->setTarget({30.0f, 0.0f});
    // Off the leg on purpose: after the event the target must be this position, neither the old
    // target nor the start of the leg.
    node->setPosition({7.0f, 2.0f});
    send(node, "exitStunned", nullptr);
    EXPECT_EQ(f->target(), KRN::V2f(7.0f, 2.0f));
}

TEST_F(FlyToPositionTest, WithoutABodyTheSpeedReadsZeroAndIsReportedOnce)
{
    KRN::Node* node = load(R"(<node name="ghost"><Pilot/><FlyToPosition/></node>)");
    // Called twice so that a report made on each call would show up as two.
    for (int i = 0; i < 2; ++i)
        flightOf(node)->directTo({0.0f, 10.0f});
    EXPECT_EQ(pilotOf(node)->direction(), KRN::V2f(0.0f, 1.0f)) << "speed 0: the full command";
    int reports = 0;
    for (const auto& n : notifications())
        reports += (n.text.find("no Box2dBody") != std::string::npos) ? n.count : 0;
    EXPECT_EQ(reports, 1);
}

} // namespace KorrinGames::Test
