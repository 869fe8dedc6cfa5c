// MoveTo and FollowPath: straight moves on demand and laps along a path.
#include "PhysicsFixture.h"

#include "components/box2d/FollowPath.h"
#include "components/box2d/MoveTo.h"
#include "components/geometry/Path.h"
#include "components/logic/Activator.h"
#include "core/tasks/TaskManager.h"
#include "math/Math.h"

#include <cmath>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr float kPathTick = float(Korrin::TICK_DURATION);

class PathFollowersTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        the<TaskManager>()->init(64);
        the<Korrin>()->setCurrentTime(0.0);
        the<Korrin>()->setDt(kPathTick);
        // A square lap, counter-clockwise from the origin.
        load(R"(<node name="track"><Path points="0 0, 100 0, 100 100, 0 100" /></node>)");
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        Singleton<TaskManager>::destroyInstance();
    }

    static Node* follower(V2f at, const std::string& attributes, const std::string& extra = "")
    {
        const std::string xml = "<node name=\"f\" position=\"" + std::to_string(at.x) + " " + std::to_string(at.y) +
                                "\"><FollowPath pathNodeName=\"track\" " + attributes + " />" + extra + "</node>";
        return load(xml.c_str());
    }

    // Ticks the follower (and tasks at the game time passed), recording each
    // new point index.
    static void run(Node* node, int ticks, std::vector<int>* visited)
    {
        auto* follow = node->getComponent<FollowPath>();
        for (int i = 0; i < ticks; ++i) {
            ComponentManager::updateComponents(UpdateStage::TickLogic);
            the<Korrin>()->setCurrentTime(the<Korrin>()->currentTime() + kPathTick);
            the<TaskManager>()->update();
            if (visited && (visited->empty() || visited->back() != follow->index()))
                visited->push_back(follow->index());
        }
    }
};

TEST_F(PathFollowersTest, MoveToTakesTenTicksAtSpeed18OverOneUnitAndLandsExactly)
{
    Node* node = load(R"(<node name="m" position="2 3"><MoveTo moveTo="2 4" speed="18" /></node>)");
    EventRecorder done;
    done.listen(node, "moveDone");
    auto* move = node->getComponent<MoveTo>();
    move->move();
    move->move(); // one movement only
    int ticks = 0;
    while (done.calls == 0 && ticks < 100) {
        ComponentManager::updateComponents(UpdateStage::TickControl);
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.last, move);
    EXPECT_EQ(node->position(), V2f(2.0f, 4.0f));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    EXPECT_EQ(done.calls, 1);

    // The next movement starts where the node is: already there.
    move->move();
    ComponentManager::updateComponents(UpdateStage::TickControl);
    EXPECT_EQ(done.calls, 2);

    // Half-way, a move towards a new point is ignored: the movement under way
    // keeps its start and distance and ends on its tenth tick.
    move->getProperty("moveTo")->setString(move, "2 5");
    move->move();
    for (int i = 0; i < 5; ++i)
        ComponentManager::updateComponents(UpdateStage::TickControl);
    move->getProperty("moveTo")->setString(move, "2 40");
    move->move();
    ticks = 5;
    while (done.calls == 2 && ticks < 1000) {
        ComponentManager::updateComponents(UpdateStage::TickControl);
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(done.calls, 3);
}

TEST_F(PathFollowersTest, MoveToCarriesABodyAndIgnoresMoveWhileInactive)
{
    Node* node = load(R"(<node name="m"><Box2dBody /><MoveTo moveTo="10 0" speed="180" /></node>)");
    auto* move = node->getComponent<MoveTo>();
    move->setActive(false);
    move->move();
    EXPECT_FALSE(move->moving());
    move->setActive(true);
    move->move();
    for (int i = 0; i < 5; ++i)
        ComponentManager::updateComponents(UpdateStage::TickControl);
    EXPECT_NEAR(bodyOf(node)->position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(node->position().x, 5.0f, 1e-4f);
}

TEST_F(PathFollowersTest, FollowPathStartsAtTheNearestPointAndLapsForEver)
{
    Node* node = follower(V2f(90, 110), R"(speed="180" orient="false")");
    std::vector<int> visited;
    run(node, 900, &visited);
    ASSERT_GE(visited.size(), 6u);
    EXPECT_EQ(std::vector<int>(visited.begin(), visited.begin() + 6), (std::vector<int>{2, 3, 0, 1, 2, 3}));
}

// The nearest point is found in the path node's frame and aimed at in the world.
TEST_F(PathFollowersTest, FollowPathFindsAndAimsAtPointsThroughThePathNodesFrame)
{
    load(R"(<node name="moved" position="1000 500"><Path points="0 0, 100 0, 100 100, 0 100" /></node>)");
    Node* node = load(R"(<node name="f" position="1005 595"><FollowPath pathNodeName="moved" /></node>)");
    auto* follow = node->getComponent<FollowPath>();
    EXPECT_EQ(follow->index(), 3);
    EXPECT_EQ(follow->target(), V2f(1000.0f, 600.0f));
    node->setPosition(V2f(1001.0f, 599.0f));
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(follow->index(), 0);
    EXPECT_EQ(follow->target(), V2f(1000.0f, 500.0f));
}

TEST_F(PathFollowersTest, ResetOnEndHidesTheNodeAndBringsItBackOnTheFirstPoint)
{
    Node* node = follower(V2f(90, 110), R"(speed="180" orient="false" resetOnEnd="true" resetDelay="1")");
    std::vector<int> visited;
    int ticks = 0;
    while (node->active() && ticks < 1000) {
        run(node, 1, &visited);
        ++ticks;
    }
    ASSERT_FALSE(node->active());
    EXPECT_EQ(visited, (std::vector<int>{2, 3, 0}));
    int away = 0;
    while (!node->active() && away < 1000) {
        run(node, 1, nullptr);
        ++away;
    }
    // One second of game time, give or take the tick it came due in.
    EXPECT_NEAR(away, 180, 1);
    EXPECT_NEAR(node->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(node->position().y, 0.0f, 1e-3f);
    // On point 0 already: straight on to point 1.
    run(node, 3, &visited);
    EXPECT_EQ(visited.back(), 1);
    EXPECT_GT(node->position().x, 0.0f);
}

TEST_F(PathFollowersTest, CounterClockwiseLapsEndOnPointZeroAndRestartOnTheLast)
{
    Node* node =
        follower(V2f(90, 110), R"(speed="180" orient="false" clockwise="false" resetOnEnd="true" resetDelay="1")");
    std::vector<int> visited;
    int ticks = 0;
    while (node->active() && ticks < 1000) {
        run(node, 1, &visited);
        ++ticks;
    }
    EXPECT_EQ(visited, (std::vector<int>{2, 1, 0, 3}));
    while (!node->active() && ticks < 2000) {
        run(node, 1, nullptr);
        ++ticks;
    }
    ASSERT_TRUE(node->active());
    EXPECT_NEAR(node->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(node->position().y, 100.0f, 1e-3f);
}

TEST_F(PathFollowersTest, DampedSlowsToEightyPercentTwentyUnitsFromThePoint)
{
    Node* node = follower(V2f(120, 100), R"(damped="true")");
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    const V2f v = node->getComponent<FollowPath>()->currentSpeed();
    EXPECT_NEAR(v.x, -8.0f, 1e-4f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
}

TEST_F(PathFollowersTest, AStrictBodyTakesTheVelocityAndTurnsTowardsItsHeading)
{
    // Nearest is point 0; heading right from (-50, 0).
    Node* node = follower(V2f(-50, 0), R"(strict="true" speed="30")", "<Box2dBody />");
    box(bodyOf(node), V2f(10.0f, 10.0f)); // an inertia for the torque to act on
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_NEAR(bodyOf(node)->velocity().x, 30.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(node)->velocity().y, 0.0f, 1e-3f);
    Box2dManager::update(kPathTick);
    EXPECT_LT(bodyOf(node)->angularVelocity(), 0.0f); // towards -pi/2
}

// Not strict: the velocity error acts as an acceleration. The torque is the
// angle error (against the heading minus orientationOffset) less the angular
// velocity times rotationInertia, times rotationSpeed, as an angular acceleration.
TEST_F(PathFollowersTest, ABodyIsSteeredByForceAndTurnedByItsTorqueLaw)
{
    struct Case {
        const char* attributes;
        float angle, spin; // the body's at the start
        float velocityX, spinAfter;
    };
    const float halfPi = 0.5f * Math<float>::PI;
    const Case cases[] = {
        // Heading -90 degrees, offset 1: the error is -pi/2 - 1.
        {R"(speed="30" orientationOffset="1")", 0.0f, 0.0f, 30.0f * kPathTick, kPathTick * 150.0f * (-halfPi - 1.0f)},
        // On its heading already, spinning at 1: only the damping term acts.
        {R"(speed="30")", -halfPi, 1.0f, 30.0f * kPathTick, 1.0f - kPathTick * 0.8f * 150.0f},
        {R"(speed="30" rotationInertia="0.5" rotationSpeed="90")", -halfPi, 1.0f, 30.0f * kPathTick,
         1.0f - kPathTick * 0.5f * 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Node* node = follower(V2f(-50, 0), c.attributes, "<Box2dBody />");
        Box2dBody* body = bodyOf(node);
        box(body, V2f(10.0f, 10.0f));
        body->setAngle(c.angle);
        body->setAngularVelocity(c.spin);
        ComponentManager::updateComponents(UpdateStage::TickLogic);
        Box2dManager::update(kPathTick);
        EXPECT_NEAR(body->velocity().x, c.velocityX, 1e-4f);
        EXPECT_NEAR(body->velocity().y, 0.0f, 1e-4f);
        EXPECT_NEAR(body->angularVelocity(), c.spinAfter, 1e-3f);
        NodeManager::destroy(node, false);
    }
}

TEST_F(PathFollowersTest, WithoutAPathNodeAPlainPathOrPointsTheFollowerStays)
{
    load(R"(<node name="bare" />)");
    load(R"(<node name="empty"><Path /></node>)");
    load(R"(<node name="pie"><PiePath activeWedges="5" /></node>)"); // a generated path does not count
    for (const char* name : {"", "nowhere", "bare", "pie"}) {
        SCOPED_TRACE(name);
        Node* node = load((std::string(R"(<node name="g" position="5 5"><FollowPath speed="100" pathNodeName=")") +
                           name + "\" /></node>")
                              .c_str());
        run(node, 10, nullptr);
        EXPECT_EQ(node->position(), V2f(5.0f, 5.0f));
        NodeManager::destroy(node, false);
    }
    Node* empty = Node::find(Symbolize("empty"));
    empty->getComponent<Path>()->points.clear();
    Node* node = load(R"(<node name="g" position="5 5"><FollowPath speed="100" pathNodeName="empty" /></node>)");
    run(node, 10, nullptr);
    EXPECT_EQ(node->position(), V2f(5.0f, 5.0f));
}

TEST_F(PathFollowersTest, WithoutABodyTheNodeTurnsAndItsDirectionIsSmoothedByInertia)
{
    // Nearest is point 0, straight right of (-50, 0): heading -90 degrees.
    Node* node = follower(V2f(-50, 0), R"(speed="180" inertia="0.5" rotationSpeed="1")");
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_NEAR(node->position().x, -49.5f, 1e-4f); // half the direction
    EXPECT_NEAR(node->rotation(), -0.5f * Math<float>::PI * kPathTick, 1e-6f);
    const V2f aim = node->getComponent<FollowPath>()->currentSpeed();
    EXPECT_NEAR(aim.x, 180.0f, 1e-3f); // the aim, not the smoothed motion
    EXPECT_NEAR(aim.y, 0.0f, 1e-3f);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_NEAR(node->position().x, -48.75f, 1e-4f); // three quarters
    EXPECT_NEAR(node->position().y, 0.0f, 1e-4f);

    // An inertia beyond its range is held at 0.995: slow, but on the way.
    NodeManager::destroy(node, false);
    node = follower(V2f(-50, 0), R"(speed="180" inertia="30" orient="false")");
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_NEAR(node->position().x, -49.995f, 1e-4f);
}

// The path and the reset task are held by handle: a path freed meanwhile
// stops the follower even when a new path takes its pool slot, and a
// follower freed while its reset is pending takes the task with it.
TEST_F(PathFollowersTest, ThePathAndTheResetTaskAreHeldByHandle)
{
    TaskManager* tasks = the<TaskManager>();
    Node* lapper = follower(V2f(90, 110), R"(speed="180" orient="false" resetOnEnd="true" resetDelay="1")");
    for (int i = 0; i < 1000 && lapper->active(); ++i)
        run(lapper, 1, nullptr);
    ASSERT_FALSE(lapper->active());
    EXPECT_EQ(tasks->numScheduled(), 1u);
    NodeManager::destroy(lapper, false);
    EXPECT_EQ(tasks->numScheduled(), 0u);
    tasks->update();
    EXPECT_EQ(tasks->numTasks(), 0u);

    Node* node = follower(V2f(90, 110), R"(speed="180" orient="false")");
    run(node, 2, nullptr);
    const V2f at = node->position();
    NodeManager::destroy(Node::find(Symbolize("track")), false);
    load(R"(<node name="track2"><Path points="500 500, 600 500" /></node>)");
    run(node, 5, nullptr);
    EXPECT_EQ(node->position(), at);
}

// A component removed from its node keeps its pool slot's handle until the
// slot is reused: the follower must still read it as gone.
TEST_F(PathFollowersTest, APathBodyOrActivatorRemovedFromItsNodeCountsAsNone)
{
    {
        SCOPED_TRACE("body");
        // Heading right for point 0: without its body the node is moved itself.
        Node* node = follower(V2f(-50, 0), R"(speed="180" orient="false")", "<Box2dBody />");
        node->removeComponent(bodyOf(node), true);
        run(node, 1, nullptr);
        EXPECT_NEAR(node->position().x, -49.0f, 1e-4f);
        EXPECT_NEAR(node->getComponent<FollowPath>()->currentSpeed().x, 180.0f, 1e-3f);
        NodeManager::destroy(node, false);
    }
    {
        SCOPED_TRACE("activator");
        // An activator that switched only a marker: once removed, the lap's
        // end switches the whole node off.
        Node* node = follower(V2f(90, 110), R"(speed="180" orient="false" resetOnEnd="true" resetDelay="1")",
                              "<Activator /><MoveTo />");
        auto* activator = node->getComponent<Activator>();
        activator->setTargets({node->getComponent<MoveTo>()});
        node->removeComponent(activator, true);
        for (int i = 0; i < 1000 && node->active(); ++i)
            run(node, 1, nullptr);
        EXPECT_FALSE(node->active());
        EXPECT_FALSE(node->getComponent<FollowPath>()->active());
        NodeManager::destroy(node, false);
    }
    {
        SCOPED_TRACE("path");
        Node* node = follower(V2f(90, 110), R"(speed="180" orient="false")");
        run(node, 2, nullptr);
        const V2f at = node->position();
        Node* track = Node::find(Symbolize("track"));
        track->removeComponent(track->getComponent<Path>(), true);
        run(node, 5, nullptr);
        EXPECT_EQ(node->position(), at);
    }
}

} // namespace
