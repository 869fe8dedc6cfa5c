// The per-tick pushers and pullers, the pushes on events and the magnet and
// force field, each on bodies without gravity in a world of their own.
#include "PhysicsFixture.h"

#include "components/box2d/Box2dMagnetTriggered.h"
#include "components/box2d/Box2dPullToNode.h"
#include "components/box2d/Box2dPushAtSpawn.h"
#include "components/box2d/Box2dPushOnEvent.h"
#include "components/box2d/Box2dPushToNode.h"
#include "components/box2d/ForceField.h"
#include "components/logic/Trigger.h"
#include "core/PropertyManager.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A game-side field in the way the base class is meant to be used: it lets
// only nodes named "let" through to the base handler and counts its own
// updates.
class GateField : public ForceField {
    // The stage named here is the one in which update is called. tick runs TickLogic once, so two
    // ticks make two updates.
    KRN_COMPONENT(GateField, ForceField, UpdateStage::TickLogic)
public:
    struct Def : ForceField::Def {};
    // The payload of a stay event is the node inside the trigger. The count goes up before the
    // name is tested, so it includes nodes that are then held back from the base handler.
    void onStay(void* node) override
    {
        ++stays;
        if (static_cast<Node*>(node)->name() == Symbolize("let"))
            ForceField::onStay(node);
    }
    void update(UpdateStage::Enum) override { ++updates; }
    int stays = 0;
    int updates = 0;
};

// Makes the class known to the component manager, so that load can build it from a GateField
// element and getInfo can find it.
KRN_REGISTER_COMPONENT(GateField)

constexpr float kTick = float(Korrin::TICK_DURATION);

// Controllers that change the velocity can be checked right after the TickControl stage. Those
// that apply a force show nothing until the world has stepped, which is what stepAcceleration is
// for.
class ControllersTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Without gravity, every change of velocity seen in a test comes from the component under
        // test.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }

    // A body node of the given mass (a square of one Box2D unit side) at p,
    // with the components of extra inside its element.
    static Node* bodyNode(const char* name, V2f p, float mass, const std::string& extra = "")
    {
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"" + std::to_string(p.x) + " " +
                                std::to_string(p.y) + "\"><Box2dBody />" + extra + "</node>";
        Node* node = load(xml.c_str());
        // A side in node units that measures 1 once the physics scale is applied.
        const float side = 1.0f / Box2dManager::PHYSICS_SCALE;
        box(bodyOf(node), V2f(side, side), mass);
        return node;
    }

    // The controllers' stage, the step, the trigger stage.
    static void tick()
    {
        // The order matters. Controllers push first, so the step already moves the body with their
        // push. Triggers report last, from the contacts of that step, so a force applied by a stay
        // handler waits for the following step.
        ComponentManager::updateComponents(UpdateStage::TickControl);
        ComponentManager::updateComponents(UpdateStage::TickLogic);
        Box2dManager::update(kTick);
        ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
    }

    // The sensor fixture of a trigger area: a square of half side h about
    // the node, or about its child `child`; the bodies of bodyNode touch it.
    static std::string sensor(float h, const char* child = nullptr, const char* name = nullptr)
    {
        // h must not be negative: minus signs are pasted in front of its text, and a second one
        // would spoil the point list. The points run counter-clockwise from the lower left.
        const std::string side = std::to_string(h);
        const std::string path = "<Path points=\"-" + side + " -" + side + ", " + side + " -" + side + ", " + side +
                                 " " + side + ", -" + side + " " + side + "\"/>";
        std::string fixture = "<Box2dFixture collisionCategory=\"environment\" collisionMask=\"player\"";
        if (name)
            fixture += std::string(" name=\"") + name + "\"";
        if (child)
            fixture += std::string(" pathNode=\"") + child + "\"";
        // With a child the path is left out here, because the fixture takes the child's own path
        // through pathNode. Make that child with region and put it in the same node.
        return (child ? std::string() : path) + fixture + "/>";
    }
    // A static node at p carrying a sensor of half side h and extra.
    static Node* area(const char* name, V2f p, float h, const std::string& extra)
    {
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"" + std::to_string(p.x) + " " +
                                std::to_string(p.y) + "\"><Box2dBody bodyType=\"static\"/>" + sensor(h) + extra +
                                "</node>";
        return load(xml.c_str());
    }
    // A child node at p with a square path of half side h, for a named sensor.
    static std::string region(const char* name, V2f p, float h)
    {
        const std::string side = std::to_string(h);
        return std::string("<node name=\"") + name + "\" position=\"" + std::to_string(p.x) + " " +
               std::to_string(p.y) + "\"><Path points=\"-" + side + " -" + side + ", " + side + " -" + side + ", " +
               side + " " + side + ", -" + side + " " + side + "\"/></node>";
    }

    // The step and the trigger stage without the controllers: contacts
    // begin or end and the triggers report them.
    static void settleTriggers()
    {
        // TickControl is left out on purpose: contacts and triggers come up to date while the
        // controllers have not acted yet, so a test can then check their very first push.
        Box2dManager::update(kTick);
        ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
    }

    // A node whose body is taken off while it is inside a trigger: the
    // Box2D body stays, and so does the contact. Put back before the end.
    static Box2dBody* takeBodyOff(Node* node)
    {
        Box2dBody* body = bodyOf(node);
        // With false the component is detached but stays alive. The caller holds the only use of
        // it from here on and gives it back with addComponent; tests that want it gone pass true.
        node->removeComponent(body, false);
        return body;
    }

    // The acceleration one step gives the body.
    static V2f stepAcceleration(Node* node)
    {
        // Reads whatever force was applied before the call, so the controller or stay handler must
        // have run already. The call moves the world on by one tick but does not run the trigger
        // stage.
        const V2f before = bodyOf(node)->velocity();
        Box2dManager::update(kTick);
        return (bodyOf(node)->velocity() - before) / kTick;
    }
};

// A tolerance of 0 asks for the exact value, which is how the tests show that a body was not
// touched at all. A failure is reported at these lines and not at the caller's, so loops add a
// SCOPED_TRACE.
void expectPushedNear(V2f actual, V2f expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST_F(ControllersTest, PusherGivesTheVelocityChangeOrTheImpulse)
{
    // One pusher sets the velocity whatever the mass, the other gives an impulse: 10 on a mass of
    // 2 makes a speed of 5.
    Node* independent = bodyNode("a", V2f(0, 0), 3.0f, R"(<Box2dPusher velocity="10 0" massIndependent="true" />)");
    Node* dependent = bodyNode("b", V2f(50, 0), 2.0f, R"(<Box2dPusher velocity="10 0" />)");
    bodyOf(independent)->setVelocity(V2f(-4.0f, 7.0f));
    for (int i = 0; i < 3; ++i) {
        ComponentManager::updateComponents(UpdateStage::TickControl);
        // The start of (-4, 7) is replaced and not added to, and the result is still 10 on the
        // second and third tick, not 20 and 30.
        expectPushedNear(bodyOf(independent)->velocity(), V2f(10.0f, 0.0f), 1e-4f);
        if (i == 0)
            expectPushedNear(bodyOf(dependent)->velocity(), V2f(5.0f, 0.0f), 1e-4f);
        Box2dManager::update(kTick);
    }
}

TEST_F(ControllersTest, MaintainVelocityKeepsTheDirectionAndSetsTheSpeed)
{
    struct Case {
        V2f start;
        V2f expected;
    };
    // With a speed of 5 asked for, (6, 8) has length 10 and is halved, and (0, -1) is sped up to
    // (0, -5). A body at rest has no direction to keep and stays at rest.
    for (const Case& c : {Case{{3, 4}, {3, 4}}, Case{{6, 8}, {3, 4}}, Case{{0, 0}, {0, 0}}, Case{{0, -1}, {0, -5}}}) {
        SCOPED_TRACE(testing::Message() << c.start.x << " " << c.start.y);
        Node* node = bodyNode("m", V2f(0, 0), 2.0f, R"(<Box2dMaintainVelocity velocity="5" />)");
        bodyOf(node)->setVelocity(c.start);
        ComponentManager::updateComponents(UpdateStage::TickControl);
        expectPushedNear(bodyOf(node)->velocity(), c.expected, 1e-4f);
        NodeManager::destroy(node, false);
    }
}

TEST_F(ControllersTest, PushToPositionGainsOnePerTickAndSettlesAt131)
{
    // The target is so far off that the direction stays the same and the body does not arrive
    // within the 140 ticks.
    Node* node = bodyNode("p", V2f(0, 0), 1.0f, R"(<Box2dPushToPosition target="100000 0" />)");
    for (int i = 1; i <= 140; ++i) {
        tick();
        const float speed = bodyOf(node)->velocityLength();
        if (i == 1) {
            EXPECT_NEAR(speed, 1.0f, 1e-3f);
        }
        if (i == 130) {
            EXPECT_NEAR(speed, 130.0f, 1e-2f);
        }
        // The speed still gains one from 130 and then holds at 131. The magnet further down stops
        // at 130 instead, so the two limits must not be merged.
        if (i >= 131) {
            EXPECT_NEAR(speed, 131.0f, 1e-2f) << i;
        }
        EXPECT_GT(bodyOf(node)->velocity().x, 0.0f);
    }
}

// No arrival test: the body runs through its target and swings back still
// gaining speed; a body exactly on its target is stopped.
TEST_F(ControllersTest, PushToPositionSwingsThroughItsTargetAndStopsOnIt)
{
    Node* node = bodyNode("p", V2f(0, 0), 1.0f, R"(<Box2dPushToPosition target="2 0" />)");
    float speed = 0.0f;
    bool passed = false;
    bool turned = false;
    for (int i = 1; i <= 60 && !turned; ++i) {
        // Taken before the tick, so it tells where the body was when the push was decided. When
        // the loop ends on a turn, this is the position that caused the turn.
        passed = node->position().x > 2.0f;
        tick();
        // This holds on the turning tick too: the direction flips, but the new speed is the old
        // one plus one, so a speed of 8 to the right would become 9 to the left.
        EXPECT_NEAR(bodyOf(node)->velocityLength(), speed + 1.0f, 1e-3f) << i;
        speed = bodyOf(node)->velocityLength();
        turned = bodyOf(node)->velocity().x < 0.0f;
    }
    // The loop also ends after 60 ticks, so this check rules out a body that never came back.
    EXPECT_TRUE(turned);
    EXPECT_TRUE(passed); // it turned only once beyond the target

    // On its target the body has no direction to go, and its velocity of (3, 4) is set to exactly
    // zero.
    Node* still = bodyNode("s", V2f(5, -3), 1.0f, R"(<Box2dPushToPosition target="5 -3" />)");
    bodyOf(still)->setVelocity(V2f(3.0f, 4.0f));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(still)->velocity(), V2f(0.0f, 0.0f), 0.0f);
}

TEST_F(ControllersTest, PushToNodeDrivesTheRootBodyAndIgnoresAMissingTarget)
{
    load(R"(<node name="goal" position="0 100" />)");
    // The component sits on a child without a body, and the push goes to the body of the root. The
    // goal is straight above, so the first tick gives (0, 1).
    Node* root = bodyNode("r", V2f(0, 0), 1.0f, R"(<node name="steer"><Box2dPushToNode target="goal" /></node>)");
    Node* lost = bodyNode("l", V2f(50, 0), 1.0f, R"(<Box2dPushToNode target="nowhere" />)");
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(root)->velocity(), V2f(0.0f, 1.0f), 1e-4f);
    expectPushedNear(bodyOf(lost)->velocity(), V2f(0.0f, 0.0f), 0.0f);
}

// The target's world position counts, and a new name written to `target` is
// looked up at once; one that names no node leaves the body alone.
TEST_F(ControllersTest, PushToNodeHeadsForTheTargetsWorldPositionAndFollowsANewName)
{
    // The goal's own position is (0, 0) and only its parent puts it at (0, 100). From (100, 100)
    // the world position lies straight to the left, while the local one would give a diagonal
    // push.
    load(R"(<node name="holder" position="0 100"><node name="goal" /></node>)");
    load(R"(<node name="other" position="100 0" />)");
    Node* node = bodyNode("r", V2f(100, 100), 1.0f, R"(<Box2dPushToNode target="holder.goal" />)");
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(node)->velocity(), V2f(-1.0f, 0.0f), 1e-4f);

    // Written through the property and not through a setter, so this covers the path by which a
    // change of the attribute reaches the component.
    PropertyBase* target = Singleton<PropertyManager>::instance()->getAsserted("Box2dPushToNode", "target");
    auto* push = node->getComponent<Box2dPushToNode>();
    target->setString(push, "other");
    ComponentManager::updateComponents(UpdateStage::TickControl);
    // The world has not stepped, so the body is still at (100, 100) and the new target lies
    // straight below. The speed goes on from 1 to 2 while the direction is replaced.
    expectPushedNear(bodyOf(node)->velocity(), V2f(0.0f, -2.0f), 1e-4f);

    target->setString(push, "nowhere");
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(node)->velocity(), V2f(0.0f, -2.0f), 0.0f);
}

TEST_F(ControllersTest, PullerAccelerates450TowardsThePivotAndSkipsNodesWithoutBody)
{
    Node* pullArea = area("area", V2f(0, 0), 30.0f, "<Trigger /><Box2dPuller />");
    // The mass of 4 does not show in the result: the pull is an acceleration of 450 for any mass.
    Node* body = bodyNode("b", V2f(20, 0), 4.0f);
    Node* bare = bodyNode("bare", V2f(5, 5), 1.0f);
    settleTriggers();
    auto* trigger = pullArea->getComponent<Trigger>();
    ASSERT_EQ(trigger->numNodesInside(), 2u);
    // Taken off only after the trigger has counted both nodes, so the puller meets a node inside
    // that has no body.
    Box2dBody* taken = takeBodyOff(bare);
    ComponentManager::updateComponents(UpdateStage::TickControl);
    // The pull is a force, so it is measured over a step. That same step would also move the
    // detached body, had it been pulled.
    expectPushedNear(stepAcceleration(body), V2f(-450.0f, 0.0f), 0.5f);
    expectPushedNear(taken->velocity(), V2f(0.0f, 0.0f), 0.0f);
    // Gives the component back to its node, since takeBodyOff left it without one.
    bare->addComponent(taken);
}

TEST_F(ControllersTest, PullToNodePicksTheNearestFirstOnTiesAndKeepsItsLastTarget)
{
    Node* puller =
        bodyNode("p", V2f(0, 0), 1.0f, sensor(40.0f) + R"(<Trigger name="reach" /><Box2dPullToNode trigger="reach" />)");
    // Inside in the order of their handles, the order they were made in.
    bodyNode("far", V2f(0, 30), 1.0f);
    // Left and right are both 10 away and far is 30 away. The left one was made first and wins the
    // tie, which gives -150 along x.
    bodyNode("left", V2f(-10, 0), 1.0f);
    bodyNode("right", V2f(10, 0), 1.0f);
    settleTriggers();
    auto* trigger = puller->getComponent<Trigger>();
    ASSERT_EQ(trigger->numNodesInside(), 3u);
    bodyOf(puller)->setVelocity(V2f(0.0f, 0.0f));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(puller)->velocity(), V2f(-150.0f, 0.0f), 1e-3f);

    // Switched off, the trigger lets all three go where they are.
    trigger->setActive(false);
    settleTriggers();
    ASSERT_FALSE(trigger->hasIntruders());
    // A sideways velocity that has to vanish: the pull sets the whole velocity towards the
    // remembered body, even with nothing left inside the trigger. The puller has meanwhile moved
    // along the x axis, so the direction is unchanged.
    bodyOf(puller)->setVelocity(V2f(0.0f, 50.0f));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(puller)->velocity(), V2f(-150.0f, 0.0f), 1e-3f);
}

TEST_F(ControllersTest, PullToNodeLetsGoOfItsTriggerWhenTheNameIsCleared)
{
    Node* puller =
        bodyNode("p", V2f(0, 0), 1.0f, sensor(40.0f) + R"(<Trigger name="reach" /><Box2dPullToNode trigger="reach" />)");
    auto* pull = puller->getComponent<Box2dPullToNode>();
    // Cleared before any body is inside, so the controller has no earlier target to go on with.
    pull->setTrigger(Symbol());
    bodyNode("left", V2f(-10, 0), 1.0f);
    settleTriggers();
    ASSERT_TRUE(puller->getComponent<Trigger>()->hasIntruders());
    bodyOf(puller)->setVelocity(V2f(0.0f, 0.0f));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(puller)->velocity(), V2f(0.0f, 0.0f), 0.0f);

    // The name is looked up again at once. The body has been inside all along and needs no new
    // entry.
    pull->setTrigger(Symbolize("reach"));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(puller)->velocity(), V2f(-150.0f, 0.0f), 1e-3f);
}

// A trigger is taken by its name, else the node's last one; without a name
// the puller takes the node's first and the pull-to-node none.
TEST_F(ControllersTest, ControllersFindTheirTriggerByNameElseTheLastOne)
{
    struct Case {
        const char* component;
        const char* trigger;
        char expected; // the trigger acted through: 'a', 'b' or '-' for none
    };
    // The name c belongs to no trigger and falls back to the last one, b. An empty name is where
    // the two kinds differ: the puller takes a, the pull-to-node takes nothing.
    const Case cases[] = {
        {"Box2dPullToNode", "a", 'a'}, {"Box2dPullToNode", "b", 'b'}, {"Box2dPullToNode", "c", 'b'},
        {"Box2dPullToNode", "", '-'},  {"Box2dPuller", "a", 'a'},     {"Box2dPuller", "c", 'b'},
        {"Box2dPuller", "", 'a'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.component << " \"" << c.trigger << "\"");
        const bool puller = std::string(c.component) == "Box2dPuller";
        // Trigger a covers the body on the left, b the one above.
        Node* owner = bodyNode("o", V2f(0, 0), 1.0f,
                               region("west", V2f(-20, 0), 3.0f) + region("north", V2f(0, 20), 3.0f) +
                                   sensor(3.0f, "west", "fa") + sensor(3.0f, "north", "fb") +
                                   R"(<Trigger name="a" fixture="fa" /><Trigger name="b" fixture="fb" /><)" +
                                   c.component + " trigger=\"" + c.trigger + "\" />");
        Node* left = bodyNode("left", V2f(-20, 0), 1.0f);
        Node* up = bodyNode("up", V2f(0, 20), 1.0f);
        settleTriggers();
        bodyOf(owner)->setVelocity(V2f(0.0f, 0.0f));
        ComponentManager::updateComponents(UpdateStage::TickControl);
        // The puller's force needs this step before it shows as velocity; the pull-to-node has
        // already set its velocity.
        Box2dManager::update(kTick);

        // The pull-to-node moves its own body, the puller the body inside.
        const bool towardsA = puller ? bodyOf(left)->velocity().x > 0.0f : bodyOf(owner)->velocity().x < 0.0f;
        const bool towardsB = puller ? bodyOf(up)->velocity().y < 0.0f : bodyOf(owner)->velocity().y > 0.0f;
        EXPECT_FALSE(towardsA && towardsB);
        EXPECT_EQ(towardsA ? 'a' : towardsB ? 'b' : '-', c.expected);
        for (Node* n : {owner, left, up})
            NodeManager::destroy(n, false);
    }
}

// What a controller keeps across ticks is gone with its object, even when a
// new object of the kind takes the freed pool slot.
TEST_F(ControllersTest, TargetsBodiesAndTriggersKeptAcrossTicksAreHeldByHandle)
{
    // The name x matches no trigger, so the node's last one, which is its only one, is used.
    Node* puller = bodyNode("p", V2f(0, 0), 1.0f, sensor(40.0f) + R"(<Trigger /><Box2dPullToNode trigger="x" />)");
    Node* prey = bodyNode("prey", V2f(-10, 0), 1.0f);
    settleTriggers();
    bodyOf(puller)->setVelocity(V2f(0.0f, 0.0f));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(puller)->velocity(), V2f(-150.0f, 0.0f), 1e-3f);
    // The prey was already the remembered target. The node loaded next can take its slot, and a
    // raw pointer would then pull the puller upwards.
    NodeManager::destroy(prey, false);
    load(R"(<node name="other" position="0 10" />)");
    bodyOf(puller)->setVelocity(V2f(0.0f, 0.0f));

    load(R"(<node name="goal" position="0 100" />)");
    Node* pushed = bodyNode("r", V2f(50, 0), 1.0f, R"(<Box2dPushToNode target="goal" />)");
    // The goal has been looked up by now. A push along y on this body would mean that the old
    // target, or the node that may have taken its slot, is still followed.
    NodeManager::destroy(Node::find(Symbolize("goal")), false);
    load(R"(<node name="elsewhere" position="0 -100" />)");

    Node* pusher = bodyNode("s", V2f(100, 0), 1.0f, R"(<Box2dPusher velocity="10 0" massIndependent="true" />)");
    // The pusher loses its body for good, and the stranger's body is made right after it. A stale
    // pointer would give the stranger a velocity of 10.
    pusher->removeComponent(bodyOf(pusher), true);
    Node* stranger = bodyNode("t", V2f(150, 0), 1.0f);

    Node* magnet = load(R"(<node name="magnet" position="0 -50"><Trigger /><Box2dMagnetTriggered /></node>)");
    // The same for triggers: the magnet's own one is deleted, and the next one made has iron
    // inside. The iron would move if the magnet took that trigger for its own.
    magnet->removeComponent(magnet->getComponent<Trigger>(), true);
    Node* ironArea = area("area", V2f(0, -80), 5.0f, "<Trigger />");
    Node* iron = bodyNode("iron", V2f(0, -80), 1.0f);
    settleTriggers();
    ASSERT_TRUE(ironArea->getComponent<Trigger>()->hasIntruders());
    bodyOf(puller)->setVelocity(V2f(0.0f, 0.0f));

    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(puller)->velocity(), V2f(0.0f, 0.0f), 0.0f);
    expectPushedNear(bodyOf(pushed)->velocity(), V2f(0.0f, 0.0f), 0.0f);
    expectPushedNear(bodyOf(stranger)->velocity(), V2f(0.0f, 0.0f), 0.0f);
    expectPushedNear(bodyOf(iron)->velocity(), V2f(0.0f, 0.0f), 0.0f);
}

TEST_F(ControllersTest, ControllersWithoutBodyOrTriggerAreSkipped)
{
    // None of these has a body or a trigger to work with. Running the stages and calling push
    // directly must simply pass them over.
    Node* node = load(R"(<node name="n"><Box2dPusher velocity="1 0" /><Box2dMaintainVelocity />
        <Box2dPushToPosition /><Box2dPullToNode /><Box2dPuller /><Box2dMagnetTriggered /><Box2dPushOnEvent />
        <Box2dPushAtSpawn /><ForceField /></node>)");
    tick();
    node->getComponent<Box2dPushOnEvent>()->push();
    EXPECT_EQ(node->position(), V2f(0.0f, 0.0f));

    // A body but no trigger: the trigger's controllers leave it alone.
    Node* lone = bodyNode("lone", V2f(500, 0), 1.0f, "<Box2dPullToNode /><Box2dPuller /><Box2dMagnetTriggered />");
    bodyOf(lone)->setVelocity(V2f(3.0f, 4.0f));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    expectPushedNear(bodyOf(lone)->velocity(), V2f(3.0f, 4.0f), 1e-5f);

    // An intruder whose body was taken off is passed over; the next one is drawn.
    area("magnet", V2f(0, 0), 150.0f, "<Trigger /><Box2dMagnetTriggered />");
    // Made before the iron, so the loop over the nodes inside has a node without a body to get
    // past and must not end there.
    Node* bare = bodyNode("bare", V2f(-100, 0), 1.0f);
    Node* iron = bodyNode("iron", V2f(100, 0), 1.0f);
    settleTriggers();
    Box2dBody* taken = takeBodyOff(bare);
    ComponentManager::updateComponents(UpdateStage::TickControl);
    // The first tick of a magnet adds a speed of one, here from the right towards the pivot.
    expectPushedNear(bodyOf(iron)->velocity(), V2f(-1.0f, 0.0f), 1e-4f);
    expectPushedNear(taken->velocity(), V2f(0.0f, 0.0f), 0.0f);
    bare->addComponent(taken);
}

TEST_F(ControllersTest, PushOnEventAddsItsVelocityPerArrivalActiveOrNot)
{
    Node* node = bodyNode("p", V2f(0, 0), 3.0f,
                          R"(<Box2dPushOnEvent event="hit" velocity="0 20" massIndependent="true" />)");
    EventManager* events = the<EventManager>();
    events->emitNodeEvent(node, "hit", nullptr);
    expectPushedNear(bodyOf(node)->velocity(), V2f(0.0f, 20.0f), 1e-4f);
    events->emitNodeEvent(node, "hit", nullptr);
    events->emitNodeEvent(node, "hit", nullptr);
    // Two more arrivals without a step between them add 20 each, from 20 to 60, and the mass of 3
    // plays no part.
    expectPushedNear(bodyOf(node)->velocity(), V2f(0.0f, 60.0f), 1e-4f);
    EXPECT_EQ(bodyOf(node)->angularVelocity(), 0.0f);

    auto* push = node->getComponent<Box2dPushOnEvent>();
    // Being inactive does not stop the component from answering its event.
    push->setActive(false);
    push->setEvent(Symbolize("hit")); // again: still one connection
    events->emitNodeEvent(node, "hit", nullptr);
    // One connection makes 60 into 80; a second connection to the same event would have made it
    // 100.
    expectPushedNear(bodyOf(node)->velocity(), V2f(0.0f, 80.0f), 1e-4f);
}

TEST_F(ControllersTest, PushOnEventOffCentreSpinsTheBodyCounterClockwise)
{
    // The arm (10, 0) crossed with the push (0, 20) gives a positive 200, which is
    // counter-clockwise. The centre still gets the full 20.
    Node* node = bodyNode("p", V2f(0, 0), 1.0f,
                          R"(<Box2dPushOnEvent velocity="0 20" localPosition="10 0" massIndependent="true" />)");
    // Sets off the push through the component's named callback, without an event.
    node->triggerPropertyCallback("Box2dPushOnEvent", "push");
    EXPECT_GT(bodyOf(node)->angularVelocity(), 0.0f);
    EXPECT_NEAR(bodyOf(node)->velocity().y, 20.0f, 1e-4f);
}

TEST_F(ControllersTest, PushAtSpawnTakesOnAShareOfTheSpawnersVelocity)
{
    Node* spawner = bodyNode("spawner", V2f(0, 0), 1.0f);
    bodyOf(spawner)->setVelocity(V2f(30.0f, 0.0f));
    // The object's own x of 1 grows by half of the spawner's 30 to 16, and its y of 2 is kept. The
    // mass of 2 does not count.
    Node* object = bodyNode("object", V2f(10, 0), 2.0f,
                            R"(<node name="part"><Box2dPushAtSpawn /></node>
                               <Box2dPushAtSpawn acceleration="0.5" massIndependent="true" />)");
    bodyOf(object)->setVelocity(V2f(1.0f, 2.0f));
    EventManager* events = the<EventManager>();
    events->emitNodeEvent(object, "spawned", spawner);
    // The child's component has no body and is skipped.
    expectPushedNear(bodyOf(object)->velocity(), V2f(16.0f, 2.0f), 1e-4f);

    // A spawner without a body has no velocity to share, so nothing is added.
    Node* bare = load(R"(<node name="bare" />)");
    events->emitNodeEvent(object, "spawned", bare);
    expectPushedNear(bodyOf(object)->velocity(), V2f(16.0f, 2.0f), 1e-4f);
}

TEST_F(ControllersTest, MagnetSpeedsUpByOnePerTickToItsCap)
{
    area("magnet", V2f(0, 0), 2000.0f, "<Trigger /><Box2dMagnetTriggered />");
    // Far enough out that it does not reach the pivot within the 135 ticks; the check on the sign
    // of x would catch a body that had passed through.
    Node* iron = bodyNode("iron", V2f(1000, 0), 2.0f);
    settleTriggers();
    for (int i = 1; i <= 135; ++i) {
        tick();
        // One more per tick up to 130 and then constant, without the extra step that the push to a
        // position makes.
        const float expected = i < 130 ? float(i) : 130.0f;
        EXPECT_NEAR(bodyOf(iron)->velocityLength(), expected, 1e-2f) << i;
        EXPECT_LT(bodyOf(iron)->velocity().x, 0.0f);
    }
}

// The field stands at the origin, so position is also the offset from its pivot. acceleration is
// what a single stay call gives over one step.
struct FieldCase {
    const char* attributes;
    V2f position;
    V2f velocity;
    V2f acceleration;
};

TEST_F(ControllersTest, ForceFieldStrengthDirectionFallOffAndFading)
{
    // Inside minDistance the force falls off towards the pivot: 25 of 50 gives half of 100, and 80
    // gives all of it. minVelocity fades it by the speed along the field: 10 of 20 leaves 50, 25
    // leaves nothing, and -10 is held at 100 and does not rise to 150. The sign of force turns a
    // radial field round but not a directed one, where -100 at 90 degrees still gives (0, 100).
    const FieldCase cases[] = {
        {R"(force="100" minDistance="50")", {25, 0}, {0, 0}, {50, 0}},
        {R"(force="100" minDistance="50")", {80, 0}, {0, 0}, {100, 0}},
        {R"(force="-100" minDistance="50")", {25, 0}, {0, 0}, {-50, 0}},
        {R"(force="100")", {0, 300}, {0, 0}, {0, 100}},
        {R"(force="100")", {0, 0}, {0, 0}, {0, 0}}, // on the pivot
        {R"(radial="false" angle="90" force="-100")", {7, 3}, {0, 0}, {0, 100}},
        {R"(radial="false" force="100" minVelocity="20")", {7, 3}, {10, 0}, {50, 0}},
        {R"(radial="false" force="100" minVelocity="20")", {7, 3}, {25, 0}, {0, 0}},
        {R"(radial="false" force="100" minVelocity="20")", {7, 3}, {-10, 0}, {100, 0}},
    };
    Node* field = nullptr;
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        field = load((std::string(R"(<node name="field"><Trigger /><ForceField )") + c.attributes + " /></node>").c_str());
        // The mass of 3 appears in none of the expected values, since force is given as an
        // acceleration.
        Node* body = bodyNode("b", c.position, 3.0f);
        bodyOf(body)->setVelocity(c.velocity);
        // Called directly, so the trigger needs no fixture and the body need not be inside
        // anything. It comes before the step, which turns the force into velocity.
        field->getComponent<ForceField>()->onStay(body);
        expectPushedNear(stepAcceleration(body), c.acceleration, 0.05f);
        NodeManager::destroy(body, false);
        NodeManager::destroy(field, false);
    }
}

TEST_F(ControllersTest, ForceFieldActsOnTheStayEventsOfItsTriggerWhileActive)
{
    Node* field = area("field", V2f(0, 0), 10.0f, R"(<Trigger name="zone" /><ForceField trigger="zone" radial="false" force="100" />)");
    auto* trigger = field->getComponent<Trigger>();
    // The field has switched the stay events on by itself; the element above does not ask for
    // them.
    EXPECT_TRUE(trigger->sendStayEvent());
    Node* body = bodyNode("b", V2f(3, 0), 1.0f);
    tick(); // the entry tick: no stay
    ASSERT_TRUE(trigger->hasIntruders());
    expectPushedNear(stepAcceleration(body), V2f(0.0f, 0.0f), 0.0f);
    // The stay event comes at the end of this tick, after its step, so the force is felt only in
    // the step that stepAcceleration makes.
    tick();
    expectPushedNear(stepAcceleration(body), V2f(100.0f, 0.0f), 0.05f);

    // The trigger goes on as before; it is the field that no longer answers while it is inactive.
    field->getComponent<ForceField>()->setActive(false);
    tick();
    expectPushedNear(stepAcceleration(body), V2f(0.0f, 0.0f), 0.0f);
}

TEST_F(ControllersTest, ForceFieldWithoutTriggerIsInertAndIntrudersWithoutBodyAreSkipped)
{
    Node* field = load(R"(<node name="field"><ForceField force="100" /></node>)");
    Node* bare = load(R"(<node name="bare" position="5 0" />)");
    field->getComponent<ForceField>()->onStay(bare);
    EXPECT_EQ(bare->position(), V2f(5.0f, 0.0f));
}

TEST_F(ControllersTest, PushOnEventListensOnItsNodesEventAndKeepsTheSubscriptionOfSceneLoaded)
{
    // The event name holds a path: parent.hit is the hit event of the cart, so a hit on the wheel
    // itself moves nothing.
    Node* cart = load(R"(<node name="cart"><node name="wheel">
        <Box2dBody /><Box2dPushOnEvent event="parent.hit" velocity="5 0" massIndependent="true" />
        </node></node>)");
    Node* wheel = cart->getChild(Symbolize("wheel"), false);
    box(bodyOf(wheel), V2f(4.0f, 4.0f), 2.0f);
    bodyOf(wheel)->updateModelMass(); // its root has no body to do it
    EventManager* events = the<EventManager>();
    events->emitNodeEvent(wheel, "hit", nullptr);
    expectPushedNear(bodyOf(wheel)->velocity(), V2f(0.0f, 0.0f), 0.0f);
    events->emitNodeEvent(cart, "hit", nullptr);
    expectPushedNear(bodyOf(wheel)->velocity(), V2f(5.0f, 0.0f), 1e-4f);

    // A later write of "event" is only stored.
    auto* push = wheel->getComponent<Box2dPushOnEvent>();
    // The connection to the cart's hit stays, so the speed goes from 5 to 10, and the wheel's own
    // jolt event has no effect.
    push->getProperty("event")->setString(push, "jolt");
    events->emitNodeEvent(cart, "hit", nullptr);
    expectPushedNear(bodyOf(wheel)->velocity(), V2f(10.0f, 0.0f), 1e-4f);
    events->emitNodeEvent(wheel, "jolt", nullptr);
    expectPushedNear(bodyOf(wheel)->velocity(), V2f(10.0f, 0.0f), 1e-4f);
}

TEST_F(ControllersTest, PushesAndFieldsDropTheirSubscriptionsWhenRemoved)
{
    Node* spawner = bodyNode("spawner", V2f(50, 0), 1.0f);
    // The spawner moves, so a spawn push that was still connected would show in the node's
    // velocity.
    bodyOf(spawner)->setVelocity(V2f(10.0f, 0.0f));
    Node* node = bodyNode("p", V2f(0, 0), 1.0f,
                          R"(<Box2dPushOnEvent event="hit" velocity="5 0" massIndependent="true" />
                             <Box2dPushAtSpawn massIndependent="true" />
                             <Trigger /><ForceField force="100" />)");
    EventManager* events = the<EventManager>();
    Event* stay = events->getEvent(node, "onStay");
    auto* field = node->getComponent<ForceField>();
    // Connected since loading. Checking this first gives the check after the removal something to
    // prove.
    ASSERT_TRUE(stay->isConnected(field));

    node->removeComponent(node->getComponent<Box2dPushOnEvent>(), true);
    node->removeComponent(node->getComponent<Box2dPushAtSpawn>(), true);
    node->removeComponent(field, true);
    events->emitNodeEvent(node, "hit", nullptr);
    events->emitNodeEvent(node, "spawned", spawner);
    expectPushedNear(bodyOf(node)->velocity(), V2f(0.0f, 0.0f), 0.0f);
    EXPECT_FALSE(stay->isConnected(field));
    // The trigger goes on reporting.
    EXPECT_TRUE(node->getComponent<Trigger>()->sendStayEvent());
}

// The Trigger of the given name, else the last one; the first for no name.
TEST_F(ControllersTest, MagnetAndForceFieldTakeTheNamedTriggerElseTheLastOrTheFirstForNoName)
{
    struct Case {
        const char* trigger;
        int chosen;
    };
    // chosen is the index into triggers: 0 is a in the east, 1 is b in the west. The name
    // elsewhere matches neither and ends at the last one.
    for (const Case& c : {Case{"", 0}, Case{"a", 0}, Case{"b", 1}, Case{"elsewhere", 1}}) {
        SCOPED_TRACE(c.trigger);
        // Trigger a covers the east, b the west.
        const std::string components = region("east", V2f(10, 0), 3.0f) + region("west", V2f(-10, 0), 3.0f) +
                                       sensor(3.0f, "east", "fa") + sensor(3.0f, "west", "fb") +
                                       R"(<Trigger name="a" fixture="fa" /><Trigger name="b" fixture="fb" />)" +
                                       R"(<ForceField trigger=")" + c.trigger + R"(" />)" +
                                       R"(<Box2dMagnetTriggered trigger=")" + c.trigger + R"(" />)";
        Node* node = load((R"(<node name="area"><Box2dBody bodyType="static" />)" + components + "</node>").c_str());
        // Collected in the order of the node's components, which is the order of the elements
        // above; the indices of chosen rely on it. The exact type is compared, so the cast is
        // right for each one kept.
        std::vector<Trigger*> triggers;
        for (Component* component : node->components())
            if (component->type() == Trigger::_info.type)
                triggers.push_back(static_cast<Trigger*>(component));
        ASSERT_EQ(triggers.size(), 2u);
        // The field asks only its own trigger for stay events, so this flag shows which one it
        // took.
        EXPECT_EQ(triggers[c.chosen]->sendStayEvent(), true);
        EXPECT_EQ(triggers[1 - c.chosen]->sendStayEvent(), false);

        // The magnet draws only what is inside its trigger, towards the pivot.
        const float east = 10.0f;
        // The body called drawn goes into the region of the chosen trigger, the one called left
        // into the other.
        Node* drawn = bodyNode("drawn", V2f(c.chosen == 0 ? east : -east, 0), 1.0f);
        Node* left = bodyNode("left", V2f(c.chosen == 0 ? -east : east, 0), 1.0f);
        settleTriggers();
        ASSERT_TRUE(triggers[c.chosen]->isInside(drawn));
        ASSERT_TRUE(triggers[1 - c.chosen]->isInside(left));
        bodyOf(drawn)->setVelocity(V2f(0.0f, 0.0f));
        ComponentManager::updateComponents(UpdateStage::TickControl);
        // The pivot is at the origin, so a body in the east is drawn towards minus x and one in
        // the west towards plus x.
        const float toPivot = c.chosen == 0 ? -1.0f : 1.0f;
        expectPushedNear(bodyOf(drawn)->velocity(), V2f(toPivot, 0.0f), 1e-4f);
        expectPushedNear(bodyOf(left)->velocity(), V2f(0.0f, 0.0f), 0.0f);

        // A write of "trigger" takes the magnet to the other one.
        auto* magnet = node->getComponent<Box2dMagnetTriggered>();
        // No step has been made, so both bodies are still in their regions. Now the other body is
        // drawn, from the other side and so with the opposite sign, while the first one keeps
        // exactly zero.
        magnet->getProperty("trigger")->setString(magnet, c.chosen == 0 ? "b" : "a");
        bodyOf(drawn)->setVelocity(V2f(0.0f, 0.0f));
        ComponentManager::updateComponents(UpdateStage::TickControl);
        expectPushedNear(bodyOf(drawn)->velocity(), V2f(0.0f, 0.0f), 0.0f);
        expectPushedNear(bodyOf(left)->velocity(), V2f(-toPivot, 0.0f), 1e-4f);
        for (Node* n : {drawn, left, node})
            NodeManager::destroy(n, false);
    }
}

TEST_F(ControllersTest, ForceFieldIsABaseForFieldsThatFilterTheirIntruders)
{
    EXPECT_EQ(ComponentManager::getInfo(GateField::_info.type)->parentName, FixedSymbolize("ForceField"));
    Node* gateArea = area("area", V2f(0, 0), 10.0f, R"(<Trigger /><GateField radial="false" angle="90" force="60" />)");
    // Both bodies have the same mass and are inside the same trigger, so the name is the only
    // thing that can tell them apart.
    Node* let = bodyNode("let", V2f(5, 0), 2.0f);
    Node* kept = bodyNode("kept", V2f(-5, 0), 2.0f);
    tick(); // the entry tick
    ASSERT_EQ(gateArea->getComponent<Trigger>()->numNodesInside(), 2u);
    tick();
    auto* gate = gateArea->getComponent<GateField>();
    // The entry tick brings no stay event, and the second tick brings one for each of the two
    // nodes. Updates come once per tick, whoever is inside.
    EXPECT_EQ(gate->stays, 2);
    EXPECT_EQ(gate->updates, 2);
    // Angle 90 points up, so the base handler gives (0, 60) to the one node that was passed on.
    expectPushedNear(stepAcceleration(let), V2f(0.0f, 60.0f), 0.05f);
    expectPushedNear(stepAcceleration(kept), V2f(0.0f, 0.0f), 0.0f);
}

// A body whose fixtures come after it counts their mass wherever it sits:
// under a root without a body, or under a node without one below a body.
TEST_F(ControllersTest, AVelocityChangeIsTheSameForABodyBelowNodesWithoutBodies)
{
    // The fixture follows the body in the element, so the body's mass is not known when the body
    // itself is made. The push turns a velocity into an impulse by way of that mass, so a wrong
    // mass would show as a velocity other than 20.
    const std::string wheel = R"(<node name="wheel"><Box2dBody /><Path points="0 0, 20 0, 20 20, 0 20" />
        <Box2dFixture density="5" /><Box2dPushOnEvent velocity="0 20" massIndependent="true" /></node>)";
    const std::string hull = R"(<Box2dBody /><Path points="0 0, 9 0, 9 9, 0 9" /><Box2dFixture />)";
    // The first form has no body above the wheel at all. The second has one two levels up, with
    // the axle without a body in between.
    for (const std::string& xml : {R"(<node name="group">)" + wheel + "</node>",
                                   R"(<node name="cart">)" + hull + R"(<node name="axle">)" + wheel + "</node></node>"}) {
        SCOPED_TRACE(xml);
        Node* root = load(xml.c_str());
        Node* node = root->getChildByPath(root->name() == Symbolize("cart") ? "axle.wheel" : "wheel");
        ASSERT_NE(node, nullptr);
        // Pushed straight after loading, without a step, so the mass has to be right by the end of
        // load.
        node->getComponent<Box2dPushOnEvent>()->push();
        expectPushedNear(bodyOf(node)->velocity(), V2f(0.0f, 20.0f), 1e-4f);
        NodeManager::destroy(root, false);
    }
}

} // namespace
