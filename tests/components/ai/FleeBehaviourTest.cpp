// Running from the intruder: the flee target, keeping a close target, the
// evacuation fan when the target is unreachable and its minimum time, and
// a creature with a real body getting away.
#include "components/ai/BehavioursFixture.h"

#include "components/ai/FleeIntruderBehaviour.h"
#include "components/ai/Navigate.h"
#include "components/ai/PilotBase.h"
#include "components/ai/WorldView.h"

#include <glm/geometric.hpp>

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The flee direction turned counter-clockwise by degrees.
V2f fleeTestTurned(V2f v, float degrees)
{
    // The usual rotation in the plane, after turning degrees into radians. For example (-1, 0)
    // turned by 5 degrees becomes about (-0.996, -0.087).
    const float r = degrees * 3.14159265358979f / 180.0f;
    return V2f(v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r));
}

class FleeBehaviourTest : public BehavioursTest {
protected:
    // A fox at (50, 50) fleeing in "alarm" from a hare at p, on a grid of
    // 10 x 10 cells of 10 units with the blocked cells given.
    FleeIntruderBehaviour* flee(V2f p, const std::string& attributes, const std::vector<V2u>& blocked = {})
    {
        // The grid comes before the fox, whose Pathfinder refers to it by name.
        grid(10, 10, blocked);
        m_hare = node("<node name=\"hare\" position=\"" + at(p) + "\"/>");
        m_fox = node(R"(<node name="fox" position="50 50"><Brain/><WorldView/><PilotBase/><Navigate/>
            <Pathfinder collisionGrid="grid" checkTargetSurrounding="false"/>
            <FleeIntruderBehaviour state="alarm" deviate="false" )" + attributes + "/></node>");
        // The intruder is set before the state is entered, so the behaviour has something to flee
        // from at its first update.
        m_fox->getComponent<WorldView>()->setIntruder(m_hare, nullptr);
        enter(m_fox, "alarm");
        return m_fox->getComponent<FleeIntruderBehaviour>();
    }
    Navigate* nav() const { return m_fox->getComponent<Navigate>(); }
    // Updates the behaviour alone, without an update of the brain that could change the state in
    // between.
    static void think(FleeIntruderBehaviour* f) { f->update(UpdateStage::TickLogic); }
    void moveHare(V2f p)
    {
        m_hare->setPosition(p);
        m_hare->setDirty();
    }
    static void expectAt(V2f got, V2f want)
    {
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.y, want.y, 1e-3f);
    }

    Node* m_fox = nullptr;
    Node* m_hare = nullptr;
};

} // namespace

TEST_F(FleeBehaviourTest, TheFirstTargetLiesFleeDistanceStraightAwayAndACloseOneIsKept)
{
    FleeIntruderBehaviour* f = flee(V2f(60.0f, 50.0f), R"(fleeDistance="40")");
    nav()->setTarget(V2f(48.0f, 50.0f)); // a target nearby already
    // Straight away from the hare at (60, 50) is (-1, 0), and 40 units of it from (50, 50) give
    // (10, 50). The nearby target set beforehand is not kept.
    think(f);
    expectAt(nav()->target(), V2f(10.0f, 50.0f));
    ASSERT_TRUE(nav()->targetReachable());
    moveHare(V2f(60.0f, 50.2f)); // the new target moves less than a tenth of the 10 units between them
    // The new target would be about (10.0, 49.2), only 0.8 from the present one and below the
    // limit of 1, so the old one stays.
    think(f);
    expectAt(nav()->target(), V2f(10.0f, 50.0f));
    // Now the new target lies near (11.7, 38.5), more than 11 units from the old one, so it is
    // taken.
    moveHare(V2f(60.0f, 53.0f));
    think(f);
    expectAt(nav()->target(), V2f(50.0f, 50.0f) + glm::normalize(V2f(-10.0f, -3.0f)) * 40.0f);
    // Right on top of it: away along +x.
    moveHare(V2f(50.0f, 50.0f));
    enter(m_fox, "routine");
    enter(m_fox, "alarm");
    think(f);
    // The vector between two equal positions has no direction and cannot be normalized, so a fixed
    // direction is needed: 50 + 40 = 90.
    expectAt(nav()->target(), V2f(90.0f, 50.0f));
}

TEST_F(FleeBehaviourTest, AnUnreachableTargetSendsItToTheFirstReachablePointOfTheFan)
{
    struct Case {
        float fleeDistance;
        V2u blocked; // the cell of the flee target
        float radius;
    };
    // With cells of 10 units, the targets (40, 50) and (10, 50) fall into the blocked cells (4, 5)
    // and (1, 5).
    for (const Case& c : {Case{10.0f, V2u(4, 5), 10.0f}, Case{40.0f, V2u(1, 5), 20.0f}}) {
        FleeIntruderBehaviour* f = flee(V2f(60.0f, 50.0f), "fleeDistance=\"" + std::to_string(c.fleeDistance) + "\"",
                                        {c.blocked});
        // The first update only sets the flee target. The second finds it unreachable and starts
        // the fan.
        think(f);
        ASSERT_FALSE(nav()->targetReachable()) << c.fleeDistance;
        think(f);
        EXPECT_EQ(f->evacuationStep(), 1);
        // For radius 10 this is about (40.04, 49.13), just below the blocked cell, so the first
        // direction of the fan is already reachable.
        const V2f expected = V2f(50.0f, 50.0f) + fleeTestTurned(V2f(-1.0f, 0.0f), 5.0f) * c.radius;
        expectAt(f->evacuationPoint(), expected);
        expectAt(nav()->target(), expected);
        EXPECT_TRUE(nav()->targetReachable());
        // Each round builds its own grid, hare and fox under the same names, so those of this
        // round are removed first.
        NodeManager::destroy(m_fox, false);
        NodeManager::destroy(m_hare, false);
        NodeManager::destroy(NodeManager::getNode(Symbolize("grid")), false);
        Singleton<RenderManager>::instance()->unloadCameras();
    }
}

TEST_F(FleeBehaviourTest, TheFanGoesOnWhereItStoppedAndTheEvacuationHoldsForItsMinimumTime)
{
    FleeIntruderBehaviour* f = flee(V2f(60.0f, 50.0f), R"(fleeDistance="40" minimumEvacuateTime="1")", {V2u(1, 5)});
    // The target is set at 9 and found unreachable at 10. The evacuation thus starts at 10, and
    // its minimum of one second ends at 11.
    runTo(9.0);
    think(f);
    runTo(10.0);
    think(f);
    ASSERT_EQ(f->evacuationStep(), 1);
    // Unreachable again: the next direction, -10 degrees.
    nav()->setTarget(V2f(10.0f, 50.0f));
    ASSERT_FALSE(nav()->targetReachable());
    think(f);
    EXPECT_EQ(f->evacuationStep(), 2);
    // The turn to the other side gives about (30.3, 53.5).
    const V2f point = V2f(50.0f, 50.0f) + fleeTestTurned(V2f(-1.0f, 0.0f), -10.0f) * 20.0f;
    expectAt(f->evacuationPoint(), point);
    // It holds while reachable and not reached, whatever the hare does.
    moveHare(V2f(50.0f, 60.0f));
    for (double t : {10.5, 10.99}) {
        runTo(t);
        think(f);
        expectAt(nav()->target(), point);
    }
    runTo(11.01);
    think(f);
    // Once the time is over the fan starts again from 0 and normal fleeing resumes. The hare is at
    // (50, 60), so straight away is now (50, 10).
    EXPECT_EQ(f->evacuationStep(), 0);
    expectAt(nav()->target(), V2f(50.0f, 10.0f));
}

TEST_F(FleeBehaviourTest, SwervesTurnTheFleeDirectionAndFadeBackInOneAndAHalfSeconds)
{
    FleeIntruderBehaviour* f = flee(V2f(60.0f, 50.0f), R"(deviate="true" deviationPauseRange="1 1")");
    think(f);
    // Fixes the sequence of std::rand. The swerve may go to either side, and the checks below work
    // for both signs.
    std::srand(3);
    f->deviate();
    const float angle = f->deviationAngle();
    ASSERT_EQ(std::fabs(angle), 90.0f);
    think(f);
    // The step always goes toward zero: 90 becomes 89.667 and -90 becomes -89.667.
    EXPECT_NEAR(f->deviationAngle(), angle - std::copysign(1.0f / 3.0f, angle), 1e-4f) << "a third of a degree a tick";
    // At that rate 90 degrees take 270 ticks. With the one above there are 271, which leaves room
    // for rounding.
    for (int i = 0; i < 270; ++i)
        think(f);
    // The product is zero or negative once the angle has reached zero or just passed it, whichever
    // side the swerve went to.
    EXPECT_EQ(f->deviationAngle() * angle <= 0.0f, true) << "faded out after 1.5 s of ticks";
}

TEST_F(FleeBehaviourTest, ACreatureWithABodyEndsFartherFromAStandingIntruder)
{
    Node* hare = node(R"(<node name="hare" position="2 0"><Box2dBody bodyType="static"/></node>)");
    Node* fox = node(R"(<node name="fox" position="0 0"><Box2dBody gravityScale="0" fixedRotation="true"/>
        <Brain/><WorldView intruderAlwaysVisible="true"/><PilotBase/><Navigate usePathFinder="false"/><Pathfinder/>
        <FleeIntruderBehaviour state="alarm" fleeDistance="10" deviationPauseRange="0.5 1"/></node>)");
    fox->getComponent<WorldView>()->setIntruder(hare, nullptr);
    enter(fox, "alarm"); // held there: the intruder is always visible
    Box2dBody* body = fox->getComponent<Box2dBody>();
    const PilotBase* pilot = fox->getComponent<PilotBase>();
    const float before = glm::length(fox->position() - hare->position());
    const double end = now() + 5.0;
    while (now() < end) {
        for (int i = 0; i < 3; ++i) {
            // The test moves the body itself: before each tick it takes over the pilot's direction
            // at speed 4, or stops the body while the pilot is off.
            body->setVelocity(pilot->enabled() ? pilot->direction() * 4.0f : V2f(0.0f));
            tick();
        }
        frameLogic();
    }
    EXPECT_STREQ(fox->getComponent<Brain>()->currentStateName().c_str(), "alarm");
    // They start 2 units apart, so the distance must exceed 7. Five seconds at speed 4 could cover
    // 20, which leaves room for the swerves.
    EXPECT_GT(glm::length(fox->position() - hare->position()), before + 5.0f);
}

TEST_F(FleeBehaviourTest, WithoutNavigateOrPathfinderItIsReportedOnceAndDoesNothing)
{
    Node* hare = node(R"(<node name="hare" position="2 0"/>)");
    Node* fox = node(R"(<node name="fox"><Brain/><WorldView/><FleeIntruderBehaviour state="alarm" deviate="false"/></node>)");
    fox->getComponent<WorldView>()->setIntruder(hare, nullptr);
    enter(fox, "alarm");
    auto* f = fox->getComponent<FleeIntruderBehaviour>();
    // Several updates, so that a notice repeated at each one would be counted below.
    for (int i = 0; i < 3; ++i)
        think(f);
    EXPECT_EQ(f->fleeVector(), V2f(0.0f, 0.0f));
    const std::vector<std::string> told = noticesAbout("FleeIntruderBehaviour");
    ASSERT_EQ(told.size(), 1u);
    // Both absent components are named together in the one notice.
    EXPECT_NE(told[0].find("Navigate, Pathfinder"), std::string::npos) << told[0];
}
