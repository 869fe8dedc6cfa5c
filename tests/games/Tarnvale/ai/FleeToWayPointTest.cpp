// Fleeing to the way points of a group: which way point the flee point
// selects, moving on to the farthest reachable neighbour once there, when a
// running flight is re-planned, way points that go away, and a bird whose
// body the world moves getting there.
#include "games/Tarnvale/ai/FlightBehavioursFixture.h"

#include "Tarnvale/behaviours/FleeToWayPointBehaviour.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "components/ai/PilotBase.h"
#include "components/ai/WayPoint.h"
#include "components/box2d/Box2dBody.h"

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::FleeToWayPointBehaviour;

namespace {

// Plans flights between way points for a creature that sees a fox and reads each result off the
// navigation's target. Most tests build the pair with hare(), which also enters the state, then
// call step() once for each planning pass they want. There nextSubTarget() stands for arriving, so
// no body has to travel. The last two tests build their own creatures and let the scene tick, to
// cover the real movement and the pace of the logic.
class FleeToWayPointTest : public FlightBehavioursTest {
protected:
    // Group "nest": A (52, 50) linked to B (80, 50) and C (20, 50); E (50, 35),
    // F (50, 62), G (57, 58) alone. X (60, 50) belongs to no group.
    void SetUp() override
    {
        FlightBehavioursTest::SetUp();
        // Neighbours are written from the root of this tree, as root.B, while the tests look the
        // same node up from outside as pts.B.
        node(R"(<node name="pts">
            <node name="A" position="52 50"><WayPoint groups="nest" neighbours="root.B,root.C"/></node>
            <node name="B" position="80 50"><WayPoint groups="nest" neighbours="root.A"/></node>
            <node name="C" position="20 50"><WayPoint groups="nest" neighbours="root.A"/></node>
            <node name="E" position="50 35"><WayPoint groups="nest"/></node>
            <node name="F" position="50 62"><WayPoint groups="nest"/></node>
            <node name="G" position="57 58"><WayPoint groups="nest"/></node>
            <node name="X" position="60 50"><WayPoint/></node>
            </node>)");
    }
    // A hare at (50, 50) fleeing in "alarm" from a fox at p.
    FleeToWayPointBehaviour* hare(V2f p, const std::string& attributes, const std::string& body = "<Box2dBody/>",
                                  const std::string& nav = R"(<Navigate usePathFinder="false" useRouter="false"/>)")
    {
        m_fox = node("<node name=\"fox\" position=\"" + at(p) + "\"/>");
        // The nest group is added only when the attributes bring no group, since XML allows an
        // attribute just once in an element.
        m_hare = node(R"(<node name="hare" position="50 50">)" + body + "<Brain/><WorldView/><PilotBase/>" + nav +
                      R"(<FleeToWayPointBehaviour state="alarm" )" +
                      (attributes.find("group=") == std::string::npos ? R"(group="nest" )" : "") + attributes +
                      "/></node>");
        // The fox has to be seen before the state is entered. Entering plans nothing yet, so a
        // test can still turn the body or move the fox before its first step().
        see(m_hare, m_fox);
        enter(m_hare, "alarm");
        return m_hare->getComponent<FleeToWayPointBehaviour>();
    }
    Navigate* nav() const { return m_hare->getComponent<Navigate>(); }
    // Calls the logic update directly, so one call is one planning pass and no tick has to come
    // due.
    static void step(FleeToWayPointBehaviour* f) { f->update(UpdateStage::TickLogic); }
    // The node is used without a check, so the name must belong to a way point that still exists.
    static V2f of(const char* wayPoint) { return NodeManager::getNode(Symbolize((std::string("pts.") + wayPoint).c_str()))->worldPosition(); }
    // Takes only the creature and the fox away. The way points stay for the next case, and both
    // pointers are stale until hare() sets them again.
    void clear()
    {
        for (Node* n : {m_hare, m_fox})
            NodeManager::destroy(n, false);
    }

    Node* m_hare = nullptr;
    Node* m_fox = nullptr;
};

} // namespace

TEST_F(FleeToWayPointTest, TheFleePointSelectsTheNearestWayPointOfTheGroup)
{
    struct Case {
        const char* what;
        V2f fox;
        const char* attributes;
        const char* body;
        float angle; // of the body
        const char* chosen;
    };
    // With the hare at (50, 50) and a flee distance of 10, the unprojected second case flees to
    // (50, 40), where E is 5 away and A about 10.2. In the third the sideways direction (1, 0) is
    // turned a quarter to (0, 1), giving (50, 60), 2 from F. A fox at (40, 40) drives the hare
    // diagonally to about (57, 57), next to G, unless projection drops the height, which leaves A
    // nearest.
    const Case cases[] = {
        {"straight above, projected: no direction, the way point nearest the hare", V2f(50.0f, 60.0f), "",
         "<Box2dBody/>", 0.0f, "A"},
        {"straight above, not projected: 10 below", V2f(50.0f, 60.0f), R"(projectToLookDirection="false")",
         "<Box2dBody/>", 0.0f, "E"},
        {"projected and turned with the body", V2f(40.0f, 50.0f), "", "<Box2dBody/>", 1.5707964f, "F"},
        {"projected: only the horizontal counts", V2f(40.0f, 40.0f), "", "<Box2dBody/>", 0.0f, "A"},
        {"projected without a body: straight away", V2f(40.0f, 40.0f), "", "", 0.0f, "G"},
        {"the empty group: way points without groups", V2f(40.0f, 50.0f), R"(group="")", "<Box2dBody/>", 0.0f, "X"},
    };
    for (const Case& c : cases) {
        FleeToWayPointBehaviour* f = hare(c.fox, c.attributes, c.body);
        // The angle is set after entering the state and still counts, because the look direction
        // is read while planning. One case has no body at all.
        if (Box2dBody* b = m_hare->getComponent<Box2dBody>())
            b->setAngle(c.angle);
        step(f);
        ASSERT_NE(f->selectedWayPoint(), nullptr) << c.what;
        EXPECT_STREQ(f->selectedWayPoint()->owner()->name().c_str(), c.chosen) << c.what;
        EXPECT_EQ(nav()->target(), of(c.chosen)) << c.what;
        EXPECT_EQ(f->lastIntruderPosition(), c.fox) << c.what;
        clear();
    }
}

TEST_F(FleeToWayPointTest, OnceThereItMovesOnToTheFarthestNeighbourAndAWayPointWithoutOneStays)
{
    // The fox stands up and to the left, so the projected flee point lies to the right of the hare
    // at its own height, and A is the nearest.
    FleeToWayPointBehaviour* f = hare(V2f(45.0f, 60.0f), "");
    step(f);
    EXPECT_EQ(nav()->target(), of("A"));
    // Ends the flight without moving the hare. The fox stays put, so only the arrival can cause
    // the next choice.
    nav()->nextSubTarget(); // arrived
    ASSERT_TRUE(nav()->targetReached());
    step(f);
    // From the fox at (45, 60), B is about 36.4 away and C about 26.9.
    EXPECT_EQ(nav()->target(), of("B")) << "B lies farther from the fox than C";
    clear();

    f = hare(V2f(50.0f, 60.0f), R"(projectToLookDirection="false")");
    step(f);
    EXPECT_EQ(nav()->target(), of("E"));
    nav()->nextSubTarget();
    step(f);
    EXPECT_EQ(nav()->target(), of("E")) << "no neighbour: the same way point again";
    // Directly: a neighbour standing on the point is never the farthest.
    auto* a = NodeManager::getNode(Symbolize("pts.A"))->getComponent<WayPoint>();
    // Measured from B itself, B is 0 away and C is 60, so C wins; from C it is the other way
    // round.
    EXPECT_EQ(f->getFarthestNeighbour(a, of("B"))->owner()->name(), Symbolize("C"));
    EXPECT_EQ(f->getFarthestNeighbour(a, of("C"))->owner()->name(), Symbolize("B"));
}

TEST_F(FleeToWayPointTest, AnUnreachableNeighbourIsPassedOverAndAnUnreachableSelectionMovesOn)
{
    grid(10, 10, {V2u(8, 5)}); // B's cell
    // The fox is straight to the left, so a distance of 30 puts the flee point at (50 + 30, 50),
    // exactly on the blocked B.
    FleeToWayPointBehaviour* f =
        hare(V2f(40.0f, 50.0f), R"(targetDistance="30")", "<Box2dBody/>",
             R"(<Navigate useRouter="false"/><Pathfinder collisionGrid="grid" checkTargetSurrounding="false"/>)");
    nav()->setTarget(V2f(10.0f, 10.0f)); // the navigation meets its path finder
    auto* a = NodeManager::getNode(Symbolize("pts.A"))->getComponent<WayPoint>();
    // B would be farther from (45, 60), but its cell is blocked, which leaves C.
    EXPECT_EQ(f->getFarthestNeighbour(a, V2f(45.0f, 60.0f))->owner()->name(), Symbolize("C"));
    // The flee point (80, 50) selects B, which cannot be reached: its neighbour A instead.
    step(f);
    EXPECT_EQ(f->fleePoint(), V2f(80.0f, 50.0f));
    EXPECT_EQ(nav()->target(), of("A"));
}

TEST_F(FleeToWayPointTest, ARunningFlightIsReplannedOnlyWhenTheIntruderMovedMoreThanTwo)
{
    FleeToWayPointBehaviour* f = hare(V2f(45.0f, 60.0f), "");
    step(f);
    ASSERT_FALSE(nav()->done());
    // No way point lies at (1, 1), so this target survives only if the step plans nothing.
    nav()->setTarget(V2f(1.0f, 1.0f)); // a running flight of its own
    moveTo(m_fox, V2f(47.0f, 60.0f));
    step(f);
    EXPECT_EQ(nav()->target(), V2f(1.0f, 1.0f)) << "exactly 2";
    // The fox is now 2.5 from (45, 60), where the last plan saw it, though only 0.5 from its
    // previous place. A re-plan here shows that the skipped step did not move the reference point.
    moveTo(m_fox, V2f(47.5f, 60.0f));
    step(f);
    EXPECT_EQ(nav()->target(), of("A")) << "more than 2";
    EXPECT_EQ(f->lastIntruderPosition(), V2f(47.5f, 60.0f));
    // Not suspicious: nothing.
    nav()->setTarget(V2f(1.0f, 1.0f));
    // The fox then jumps 17.5, far beyond the limit, so only the missing suspicion can hold the
    // plan back.
    m_hare->getComponent<WorldView>()->setSuspicious(false);
    moveTo(m_fox, V2f(30.0f, 60.0f));
    step(f);
    EXPECT_EQ(nav()->target(), V2f(1.0f, 1.0f));
    // Entering again forgets the intruder's last place.
    enter(m_hare, "routine");
    // Checked before any step, as the next plan would record the fox's place again.
    enter(m_hare, "alarm");
    EXPECT_EQ(f->lastIntruderPosition(), V2f(0.0f, 0.0f));
}

TEST_F(FleeToWayPointTest, AWayPointThatIsGoneIsSkippedAndLeavesTheList)
{
    FleeToWayPointBehaviour* f = hare(V2f(50.0f, 60.0f), "");
    const size_t before = f->wayPointCount();
    step(f);
    ASSERT_EQ(nav()->target(), of("A"));
    NodeManager::destroy(NodeManager::getNode(Symbolize("pts.A")), false);
    EXPECT_EQ(f->selectedWayPoint(), nullptr);
    // The fox has not moved, so the running flight must end before the next step selects again.
    nav()->nextSubTarget();
    step(f);
    // There is no sideways direction, so distances count from the hare: G is about 10.6 away, F 12
    // and E 15.
    EXPECT_EQ(nav()->target(), of("G")) << "the nearest of those left";
    EXPECT_EQ(f->wayPointCount(), before - 1);
}

TEST_F(FleeToWayPointTest, WithoutAWorldViewItIsReportedOnceAndStaysOff)
{
    Node* n = node(R"(<node name="lost"><Brain/><PilotBase/><Navigate/><FleeToWayPointBehaviour state="alarm"/></node>)");
    auto* f = n->getComponent<FleeToWayPointBehaviour>();
    // The second round would add a second notice if the report were repeated on each entry.
    for (int i = 0; i < 2; ++i) {
        enter(n, "alarm");
        EXPECT_FALSE(f->active());
        enter(n, "routine");
    }
    const std::vector<std::string> told = noticesAbout("FleeToWayPointBehaviour");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("WorldView"), std::string::npos) << told[0];
}

TEST_F(FleeToWayPointTest, ABirdMovedByTheWorldFleesToTheChosenWayPointAndArrivesThere)
{
    Node* fox = node(R"(<node name="fox" position="45 60"><Box2dBody bodyType="static"/></node>)");
    Node* bird = node(R"(<node name="bird" position="50 50"><Box2dBody gravityScale="0" fixedRotation="true"/>
        <Brain/><WorldView intruderAlwaysVisible="true"/><PilotBase/>
        <FlyToPosition usePathFinder="false" useRouter="false" targetReachedDistance="0.5"/>
        <FleeToWayPointBehaviour state="alarm" group="nest"/></node>)");
    see(bird, fox);
    enter(bird, "alarm");
    Box2dBody* body = bird->getComponent<Box2dBody>();
    const PilotBase* pilot = bird->getComponent<PilotBase>();
    const Navigate* flight = bird->getComponent<Navigate>();
    bool arrived = false;
    // A is only 2 away and the speed is 8, so about a quarter of a second is enough; the limit
    // keeps a failing flight from looping forever.
    const double end = now() + 3.0;
    while (now() < end && !arrived) {
        for (int i = 0; i < 3 && !arrived; ++i) {
            // The pilot only gives a direction, so the test turns it into velocity before each
            // tick. A disabled pilot means standing still, otherwise the bird would drift on past
            // its target.
            body->setVelocity(pilot->enabled() ? pilot->direction() * 8.0f : V2f(0.0f));
            tick();
            // Looked at after every tick, and together with the target, because the next planning
            // pass after arriving moves the target on from A to a neighbour.
            arrived = flight->targetReached() && flight->target() == of("A");
        }
        // One frame for every three ticks: 180 ticks and 60 frames a second.
        frameLogic();
    }
    EXPECT_TRUE(arrived);
    EXPECT_LT(glm::length(bird->position() - of("A")), 1.5f);
    EXPECT_STREQ(bird->getComponent<Brain>()->currentStateName().c_str(), "alarm");
}

TEST_F(FleeToWayPointTest, ItsLogicRunsAboutEveryFourSixtiethsOfASecond)
{
    Node* fox = node(R"(<node name="fox" position="45 60"/>)");
    Node* h = node(R"(<node name="hare" position="50 50"><Brain/><WorldView intruderAlwaysVisible="true"/><PilotBase/>
        <Navigate usePathFinder="false" useRouter="false"/><FleeToWayPointBehaviour state="alarm" group="nest"/></node>)");
    see(h, fox);
    enter(h, "alarm");
    auto* f = h->getComponent<FleeToWayPointBehaviour>();
    int replans = 0;
    // Still the reset value from entering the state, so the first plan counts as a re-plan too.
    V2f last = f->lastIntruderPosition();
    for (int i = 0; i < 180; ++i) { // one second
        // The fox climbs without ever returning to a height, so each plan records a new place and
        // none goes uncounted.
        moveTo(fox, fox->position() + V2f(0.0f, 3.0f)); // always far enough for a re-plan
        tick();
        if (f->lastIntruderPosition() != last) {
            ++replans;
            last = f->lastIntruderPosition();
        }
    }
    // Four sixtieths of a second are 12 ticks, and 180 / 12 gives 15; one either way allows for
    // where in the interval the count starts.
    EXPECT_GE(replans, 14);
    EXPECT_LE(replans, 16);
}
