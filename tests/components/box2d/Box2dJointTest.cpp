// The joint base through its hinge: bodies, anchors, creation, destruction,
// goodbyes, edits, saves; then the hinge's own limits, motor and mirroring.
#include "components/box2d/JointFixture.h"

#include "components/box2d/Box2dUserData.h"
#include "core/PropertyManager.h"
#include "gameflow/SavegameManager.h"
#include "math/Math.h"

#include <cmath>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The single %s takes further attributes for the hinge. The rig is static and the arm feels no
// gravity, so the arm keeps the angle it is given until something else turns it.
constexpr const char* kArm = R"(<node name="rig"><Box2dBody bodyType="static"/>
    <node name="arm"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint %s/></node></node>)";

// The arm's body turned 7 radians from the rig's before the scene loads.
Node* turnedArm(const char* attributes)
{
    // snprintf cuts longer text off at 511 characters, which would leave the XML without its
    // closing tags. Keep the attributes short or enlarge the buffer.
    char text[512];
    std::snprintf(text, sizeof text, kArm, attributes);
    // 7 radians is more than one whole turn (6.283), which the reference angle tests rely on: an
    // angle below half a turn would give them nothing to take away.
    return JointTest::loadRig(text, V2f(1.0f, 1.0f), [](Node* rig) {
        rig->getChildByPath("arm")->getComponent<Box2dBody>()->setAngle(7.0f);
    });
}

// The recorder is a member and not a local, so it lives until the whole test body has run. It
// counts the events it gets and keeps the last payload.
class Box2dJointTest : public JointTest {
protected:
    EventRecorder destroyed;
};

// A bob hanging from its parent's body by a hinge at the parent's origin.
constexpr const char* kRig = R"(<node name="rig" position="0 10">
    <Box2dBody bodyType="static"/>
    <node name="bob" position="3 0" pivot="-3 0"><Box2dBody/><Box2dRevoluteJoint/></node>
</node>)";

TEST_F(Box2dJointTest, RegistersTheFamilyUnderTheBase)
{
    const FixedSymbol base = FixedSymbolize("Box2dJoint");
    // These names must be found on the Def, which is what a scene is read into and a dump is
    // written from. A name missing here would be lost on load or save.
    for (const char* name : {"bodyA", "bodyB", "anchorA", "anchorB", "collideConnected", "autoCreate", "isDestroyed",
                             "attachToParent", "attachToWorld", "anchorNode", "maxMotorForce"})
        EXPECT_NE(ComponentManager::getComponentDefProperty(base, name), nullptr) << name;
    // Measured values exist on the component alone. Finding one on the Def would mean that a
    // momentary reading is loaded and saved like a setting.
    for (const char* name : {"reactionTorque", "reactionForceLen", "jointSpeed"}) {
        PropertyBase* p = ComponentManager::getComponentProperty(base, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(ComponentManager::getComponentDefProperty(base, name), nullptr) << name;
    }
    // The two callbacks do something when triggered and hold no value, so they must not be saved.
    for (const char* name : {"recreate", "destroy"}) {
        PropertyBase* p = ComponentManager::getComponentProperty(base, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(p->isCallback()) << name;
        EXPECT_FALSE(p->saved()) << name;
    }
    // The hinge finds the base's properties through its parent.
    const FixedSymbol hinge = FixedSymbolize("Box2dRevoluteJoint");
    EXPECT_NE(ComponentManager::getComponentProperty(hinge, "bodyA"), nullptr);
    EXPECT_NE(ComponentManager::getComponentDefProperty(hinge, "motorSpeed"), nullptr);
}

// With neither a parent nor a named body A, the hinge falls back to the world body. That is the
// default, since the node's attributes do not ask for it.
TEST_F(Box2dJointTest, ABodyWithoutAParentBodyIsPinnedToTheWorld)
{
    Node* node = loadRig(R"(<node name="lamp" position="4 6"><Box2dBody/><Box2dRevoluteJoint/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    ASSERT_NE(j->joint(), nullptr);
    EXPECT_EQ(j->box2dBodyA(), Box2dManager::worldBody());
    EXPECT_EQ(j->bodyComponentB(), bodyOf(node));
    EXPECT_EQ(j->bodyB(), node->fullName());
    // The way back from Box2D's joint to its component has to work too, because Box2D hands out
    // its own pointers in callbacks and lists.
    EXPECT_EQ(jointComponent(j->joint()), j);
    // 120 ticks are two thirds of a second at 180 ticks a second. A body that was not pinned would
    // have fallen several units by then, far beyond the tolerance.
    ticks(120);
    EXPECT_NEAR(bodyOf(node)->position().x, 4.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(node)->position().y, 6.0f, 1e-3f);
    // The pin holds the box's weight: m * g in Box2D units.
    const float weight = bodyOf(node)->mass() * 9.81f;
    EXPECT_NEAR(j->reactionForce().y, weight, weight * 0.01f);
    EXPECT_NEAR(j->reactionForceLen(), weight, weight * 0.01f);
}

// Switching attachToWorld off takes away the last fallback for body A. The component then lives on
// without a joint, and its getters must cope with that.
TEST_F(Box2dJointTest, WithoutAttachToWorldAndNoBodyANothingIsMade)
{
    Node* node = loadRig(R"(<node name="lamp"><Box2dBody/><Box2dRevoluteJoint attachToWorld="false"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    EXPECT_EQ(j->joint(), nullptr);
    // Without a joint the readings are zero, so callers may ask for them without testing joint()
    // first.
    EXPECT_EQ(j->reactionForce(), V2f(0.0f, 0.0f));
    EXPECT_EQ(j->reactionTorque(), 0.0f);
    EXPECT_EQ(j->jointAngle(), 0.0f);
    // Asking explicitly does not get round the setting: body A is still missing, so the call
    // leaves the joint null.
    j->createJoint(true);
    EXPECT_EQ(j->joint(), nullptr);
}

TEST_F(Box2dJointTest, BodyBComesFromTheOwnerAndBodyAFromTheParent)
{
    Node* rig = loadRig(kRig);
    Node* bob = child(rig, "bob");
    Box2dRevoluteJoint* j = jointOf(bob);
    ASSERT_NE(j->joint(), nullptr);
    EXPECT_EQ(j->bodyA(), rig->fullName());
    EXPECT_EQ(j->bodyB(), bob->fullName());
    EXPECT_EQ(j->otherBody(rig->fullName().c_str()), bob->fullName());
    // A name that is not body A's gets body A as the answer, even if it belongs to neither side.
    // The result therefore does not tell whether the given body is part of the joint.
    EXPECT_EQ(j->otherBody("somewhere"), rig->fullName());
    EXPECT_EQ(j->otherBody(bodyOf(rig)), bodyOf(bob));
    EXPECT_EQ(j->otherBody(bodyOf(bob)), bodyOf(rig));
    // Anchor B is the pivot; anchor A follows it onto the parent's body.
    EXPECT_EQ(j->anchorB(), V2f(-3.0f, 0.0f));
    // The bob stands at (3, 0) in the rig and its pivot is (-3, 0), so the hinge lies at 3 - 3 =
    // 0, the rig's own origin. In the world that is the rig's position, (0, 10).
    EXPECT_NEAR(j->anchorA().x, 0.0f, 1e-5f);
    EXPECT_NEAR(j->anchorA().y, 0.0f, 1e-5f);
    EXPECT_NEAR(j->globalAnchorA().y, 10.0f, 1e-4f);
    // Both anchors must name the same world point at creation. A gap between them would make the
    // solver pull the bob over in the first steps.
    EXPECT_NEAR(glm::distance(j->globalAnchorA(), j->globalAnchorB()), 0.0f, 1e-4f);
}

// A hinge that kept its bodies from colliding gives them their contact back
// as it goes: the crate it held on the ground rests on it at once instead of
// falling through before the broad phase sees it move.
TEST_F(Box2dJointTest, BodiesAJointKeptApartCollideAgainAsSoonAsItIsDestroyed)
{
    // The ground's top edge is at y = 0.5 and the crate, one unit high and centred at y = 1, has
    // its lower edge there as well. They touch from the start without either having to move.
    Node* rig = load(R"(<node name="ground"><Box2dBody bodyType="static"/>
        <Path points="-5 -0.5, 5 -0.5, 5 0.5, -5 0.5"/>
        <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/></node>)");
    Node* crate = load(R"(<node name="crate" position="0 1"><Box2dBody/>
        <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
        <Box2dFixture collisionCategory="dynamic" collisionMask="environment"/>
        <Box2dRevoluteJoint attachToParent="false" bodyA="ground"/></node>)");
    Box2dRevoluteJoint* j = jointOf(crate);
    ASSERT_NE(j->joint(), nullptr);
    ASSERT_FALSE(j->collideConnected());
    // The steps run while the hinge forbids the contact, so the search for new pairs comes and
    // goes without making one. After that the crate lies still, and Box2D looks for new pairs just
    // around shapes that have moved.
    ticks(10);
    j->destroyJoint(false);
    // The pair is made at the end of the first step and collides in the next.
    ticks(2);
    bool touching = false;
    // The list also holds contacts whose boxes overlap while the shapes are apart, so both the
    // partner and the touching flag are tested.
    for (b2ContactEdge* e = bodyOf(crate)->body()->GetContactList(); e; e = e->next)
        touching = touching || (e->other == bodyOf(rig)->body() && e->contact->IsTouching());
    EXPECT_TRUE(touching);
    float lowest = bodyOf(crate)->position().y;
    // The lowest point is taken over the 60 ticks and not at the end, so a crate that sinks in and
    // is pushed out again fails as well. Resting height is 1, and 0.02 is left for the solver's
    // usual slight overlap.
    for (int i = 0; i < 60; ++i) {
        ticks(1);
        lowest = std::min(lowest, bodyOf(crate)->position().y);
    }
    EXPECT_GT(lowest, 0.98f);
}

TEST_F(Box2dJointTest, ANamedBodyAIsLookedUpWhenTheDefIsApplied)
{
    // Found: the hook exists before the lamp is read.
    Node* hook = loadRig(R"(<node name="hook" position="0 5"><Box2dBody bodyType="static"/></node>)");
    Node* lamp = loadRig(R"(<node name="lamp"><Box2dBody/><Box2dRevoluteJoint bodyA="hook"/></node>)");
    EXPECT_EQ(jointOf(lamp)->box2dBodyA(), bodyOf(hook)->body());

    // With attachToParent and a parent without a body, a name is only
    // resolved as the Def is applied: a node made later is not found.
    Node* stand = loadRig(R"(<node name="stand"><node name="lamp2"><Box2dBody/>
        <Box2dRevoluteJoint bodyA="late"/></node></node>)");
    loadRig(R"(<node name="late" position="0 5"><Box2dBody bodyType="static"/></node>)");
    // A name that was not found does not stop creation: the lamp is hung on the world instead, and
    // the later node does not change that.
    EXPECT_EQ(jointOf(child(stand, "lamp2"))->box2dBodyA(), Box2dManager::worldBody());
}

// Destruction on request has three effects that belong together: the Box2D joint goes, one event
// is sent and the component is marked. The mark is what keeps a ripped joint from being made again
// at load.
TEST_F(Box2dJointTest, DestroyingTwiceSendsOneEventAndMarksTheComponent)
{
    Node* rig = loadRig(kRig);
    Node* bob = child(rig, "bob");
    destroyed.listen(bob, "jointDestroyed");
    Box2dRevoluteJoint* j = jointOf(bob);
    EXPECT_FALSE(j->isDestroyed());
    j->destroyJoint(false);
    EXPECT_EQ(j->joint(), nullptr);
    EXPECT_EQ(destroyed.calls, 1);
    // The payload of the event is the joint component, so one listener can tell several joints
    // apart.
    EXPECT_EQ(destroyed.last, j);
    EXPECT_TRUE(j->isDestroyed());
    // With no joint left the second call must be silent. Listeners that count or react to breaking
    // joints would otherwise run twice for one break.
    j->destroyJoint(false);
    EXPECT_EQ(destroyed.calls, 1);
    EXPECT_TRUE(j->isDestroyed());
    // The count is asked of Box2D itself, because a null pointer in the component would not show a
    // joint left behind in the world.
    EXPECT_EQ(Box2dManager::world()->GetJointCount(), 0);

    // The callback recreates; creation clears the mark.
    ASSERT_TRUE(bob->triggerPropertyCallback("Box2dRevoluteJoint", "recreate"));
    EXPECT_NE(j->joint(), nullptr);
    EXPECT_FALSE(j->isDestroyed());
    ASSERT_TRUE(bob->triggerPropertyCallback("Box2dRevoluteJoint", "destroy"));
    EXPECT_EQ(destroyed.calls, 2);

    // Removing the component with the joint.
    j->createJoint(false);
    // With true the component goes along with its joint, so j dangles from here on and is not used
    // again. The event still arrives, which takes the count from 2 to 3.
    j->destroyJoint(true);
    EXPECT_EQ(bob->getComponent<Box2dRevoluteJoint>(), nullptr);
    EXPECT_EQ(destroyed.calls, 3);
    EXPECT_EQ(Box2dManager::world()->GetJointCount(), 0);
}

// Box2D destroys a body's joints together with the body. The component hears of it through a
// goodbye, has to drop its pointer and must not reach for the freed body at any later rebuild.
TEST_F(Box2dJointTest, AJointDestroyedWithItsBodyIsReportedOnceAndNeverRebuiltOnIt)
{
    // Body B goes: nothing to join any more.
    Node* rig = loadRig(kRig);
    Node* bob = child(rig, "bob");
    destroyed.listen(bob, "jointDestroyed");
    Box2dRevoluteJoint* j = jointOf(bob);
    bob->removeComponent(bodyOf(bob), true);
    EXPECT_EQ(destroyed.calls, 1);
    EXPECT_EQ(j->joint(), nullptr);
    // The mark stands for a joint destroyed on request. Here the joint just lost its body, so the
    // mark stays clear although the event was sent.
    EXPECT_FALSE(j->isDestroyed());
    EXPECT_EQ(j->box2dBodyB(), nullptr);
    // A rebuild can be asked for directly, by the property callback or by an edit in the editor.
    // With body B gone each of them has to end without a joint, and without another event since
    // nothing is destroyed.
    j->recreate(true);
    bob->triggerPropertyCallback("Box2dRevoluteJoint", "recreate");
    Singleton<EventManager>::instance()->emitNodeEvent(bob, "onPositionEdited", nullptr);
    EXPECT_EQ(j->joint(), nullptr);
    EXPECT_EQ(Box2dManager::world()->GetJointCount(), 0);
    EXPECT_EQ(destroyed.calls, 1);

    // Body A goes: a rebuild hangs the bob on the world, not on the freed body.
    Node* rig2 = loadRig(R"(<node name="rig2"><Box2dBody bodyType="static"/>
        <node name="bob"><Box2dBody/><Box2dRevoluteJoint/></node></node>)");
    Box2dRevoluteJoint* j2 = jointOf(child(rig2, "bob"));
    rig2->removeComponent(bodyOf(rig2), true);
    EXPECT_EQ(j2->joint(), nullptr);
    // Losing body A is less final than losing body B: the bob still has a body of its own, so the
    // rebuild takes the world in place of the parent.
    j2->recreate(true);
    ASSERT_NE(j2->joint(), nullptr);
    EXPECT_EQ(j2->joint()->GetBodyA(), Box2dManager::worldBody());
    EXPECT_EQ(bodyComponent(j2->joint()->GetBodyA())->owner()->name(), Symbolize("worldBody"));
    // The steps make the solver use both bodies of the new joint, which would bring out a pointer
    // to the freed one.
    ticks(3);
}

TEST_F(Box2dJointTest, UnloadingTheSceneSendsNothing)
{
    Node* rig = loadRig(kRig);
    Node* bob = child(rig, "bob");
    destroyed.listen(bob, "jointDestroyed");
    // While the scene unloads, nodes vanish in great numbers. Listeners must not take that for
    // joints breaking in play, so the state alone silences the event.
    setSceneState(SceneManager::SceneUnloading);
    // The goodbye of a body and the destruction of the component alike.
    bob->removeComponent(bodyOf(bob), true);
    Node* rig2 = loadRig(kRig);
    Node* bob2 = child(rig2, "bob");
    // A recorder of its own keeps the two cases apart: the first counts the loss of the body
    // alone, this one the destruction of the whole tree.
    EventRecorder second;
    second.listen(bob2, "jointDestroyed");
    NodeManager::destroy(rig2, false);
    setSceneState(SceneManager::SceneObjectsLoaded);
    EXPECT_EQ(destroyed.calls, 0);
    EXPECT_EQ(second.calls, 0);
    // Silence must not mean that the work was left out: the Box2D joints are gone all the same.
    EXPECT_EQ(Box2dManager::world()->GetJointCount(), 0);
}

// At load the anchors normally come from the node's pivot. A node restored from a dump is the
// exception, since its anchors may have been changed since and the saved ones are the truth.
TEST_F(Box2dJointTest, ARestoredNodeKeepsItsSavedAnchors)
{
    // The pivot (5, 5) and the saved anchor (-1, -2) are far apart on purpose, so the result shows
    // which of the two was used.
    Node* node = loadRig(R"(<node name="kept" pivot="5 5"><Box2dBody/>
        <Box2dRevoluteJoint anchorA="1 2" anchorB="-1 -2"/></node>)",
                         V2f(1.0f, 1.0f), [](Node* n) {
                             n->setPersistent(true);
                             n->setTranscending(true);
                         });
    // This makes sure that the two flags really had the node restored; otherwise the checks below
    // would be about an ordinary load.
    ASSERT_TRUE(node->loadedFromDump());
    Box2dRevoluteJoint* j = jointOf(node);
    ASSERT_NE(j->joint(), nullptr);
    EXPECT_NEAR(j->anchorA().x, 1.0f, 1e-5f);
    EXPECT_NEAR(j->anchorA().y, 2.0f, 1e-5f);
    EXPECT_NEAR(j->anchorB().x, -1.0f, 1e-5f);
    EXPECT_NEAR(j->anchorB().y, -2.0f, 1e-5f);
    // The same node not restored takes its pivot.
    Node* fresh = loadRig(R"(<node name="fresh" pivot="5 5"><Box2dBody/>
        <Box2dRevoluteJoint anchorA="1 2" anchorB="-1 -2"/></node>)");
    EXPECT_EQ(jointOf(fresh)->anchorB(), V2f(5.0f, 5.0f));
}

// Anchor B is the pivot under the world scale, with the sign of the own scale.
TEST_F(Box2dJointTest, AnchorBTakesTheWorldScaleAndTheSignOfTheOwnScale)
{
    // Roots, or a child whose world scale comes from its parent's.
    struct Case {
        const char* xml;
        V2f anchor;
    };
    // In the first case the world scale is -1 * -2 = 2 and the pivot gives 3 * 2 = 6, which the
    // negative own scale turns into -6. In the second the world scale is -2, so 3 * -2 = -6 is
    // turned into 6. The third does the same for y: 4 * -1 * -1 = 4.
    const Case cases[] = {
        {R"(<node name="frame" scale="-1 1"><node name="arm" scale="-2 1" pivot="3 4">
            <Box2dRevoluteJoint bodyB="post"/></node></node>)",
         V2f(-6.0f, 4.0f)}, // world scale (2, 1)
        {R"(<node name="arm" scale="-2 1" pivot="3 4"><Box2dRevoluteJoint bodyB="post"/></node>)", V2f(6.0f, 4.0f)},
        {R"(<node name="arm" scale="2 -1" pivot="3 4"><Box2dRevoluteJoint bodyB="post"/></node>)", V2f(6.0f, 4.0f)},
        {R"(<node name="arm" scale="2 1" pivot="3 4"><Box2dRevoluteJoint bodyB="post"/></node>)", V2f(6.0f, 4.0f)},
    };
    // The arms have no body of their own and name this one as body B, so it has to exist before
    // they are loaded.
    loadRig(R"(<node name="post"><Box2dBody bodyType="static"/></node>)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Node* node = loadRig(c.xml);
        Node* arm = node->name() == Symbolize("arm") ? node : child(node, "arm");
        Box2dRevoluteJoint* j = jointOf(arm);
        ASSERT_NE(j->joint(), nullptr);
        EXPECT_NEAR(j->anchorB().x, c.anchor.x, 1e-4f);
        EXPECT_NEAR(j->anchorB().y, c.anchor.y, 1e-4f);
        // Each arm goes before the next one is loaded, as they share a name and would otherwise
        // pile up joints on the post.
        NodeManager::destroy(node, false);
    }
}

// The anchor node wins over the pivot. The pivot (1, 1) differs from the anchor node's position so
// that the two cannot be mixed up.
TEST_F(Box2dJointTest, AnAnchorNodeMarksAnchorB)
{
    Node* node = loadRig(R"(<node name="door" position="2 2" pivot="1 1"><Box2dBody/>
        <Box2dRevoluteJoint anchorNode="hinge"/><node name="hinge" position="-1 0.5"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    EXPECT_NEAR(j->anchorB().x, -1.0f, 1e-5f);
    EXPECT_NEAR(j->anchorB().y, 0.5f, 1e-5f);
    // The anchor node is placed in the door's frame, so in the world it is at (2 - 1, 2 + 0.5) =
    // (1, 2.5). Anchor A has to land on the same point.
    EXPECT_NEAR(j->globalAnchorA().x, 1.0f, 1e-4f);
    EXPECT_NEAR(j->globalAnchorA().y, 2.5f, 1e-4f);
}

TEST_F(Box2dJointTest, GlobalAnchorsAreTakenIntoTheBodysFrame)
{
    Node* node = loadRig(R"(<node name="wheel" position="10 0" rotation="1.5707964"><Box2dBody/>
        <Box2dRevoluteJoint autoCreate="false"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    // The flag decides how the next setAnchorB reads its argument: as a point in the world, or as
    // one in the body's frame. It must therefore be set before the anchor.
    j->setUseGlobalAnchorB(true);
    j->setAnchorB(V2f(10.0f, 2.0f));
    // Two units above the origin is two units along the turned body's -x.
    EXPECT_NEAR(j->anchorB().x, 2.0f, 1e-4f);
    // Taking the body's position (10, 0) from (10, 2) leaves (0, 2). Turning that back by the
    // body's quarter turn gives (2, 0), which is what is stored.
    EXPECT_NEAR(j->anchorB().y, 0.0f, 1e-4f);
    EXPECT_NEAR(j->globalAnchorB().x, 10.0f, 1e-4f);
    EXPECT_NEAR(j->globalAnchorB().y, 2.0f, 1e-4f);
    // With the flag off, the same numbers are stored as they stand, without any conversion, hence
    // the exact comparison.
    j->setUseGlobalAnchorB(false);
    j->setAnchorB(V2f(10.0f, 2.0f));
    EXPECT_EQ(j->anchorB(), V2f(10.0f, 2.0f));
}

TEST_F(Box2dJointTest, EditsAndSpawnsRebuildWithFreshAnchorsOnlyWithAutoCreate)
{
    Node* rig = loadRig(kRig);
    Node* bob = child(rig, "bob");
    Box2dRevoluteJoint* j = jointOf(bob);
    destroyed.listen(bob, "jointDestroyed");
    EventManager* events = Singleton<EventManager>::instance();
    // The load took its anchor from the old pivot (-3, 0). Moving the pivot now makes a freshly
    // taken anchor, at x = -1, distinguishable from a stale one.
    bob->setPivot(V2f(-1.0f, 0.0f));
    for (const char* edit : {"onPositionEdited", "onScaleEdited", "onPivotEdited", "spawned"}) {
        SCOPED_TRACE(edit);
        // Counting from the value before the edit shows that each rebuild destroys the old joint
        // exactly once.
        const int calls = destroyed.calls;
        events->emitNodeEvent(bob, edit, nullptr);
        EXPECT_EQ(destroyed.calls, calls + 1);
        ASSERT_NE(j->joint(), nullptr);
        EXPECT_EQ(j->anchorB(), V2f(-1.0f, 0.0f));
    }
    // A hinge stays as it is when the owner is turned.
    const int calls = destroyed.calls;
    events->emitNodeEvent(bob, "onRotationEdited", nullptr);
    EXPECT_EQ(destroyed.calls, calls);

    // With autoCreate off the joint belongs to whoever calls createJoint. Neither the load nor an
    // edit or a spawn may make one behind that caller's back.
    Node* idle = loadRig(R"(<node name="idle"><Box2dBody/><Box2dRevoluteJoint autoCreate="false"/></node>)");
    EXPECT_EQ(jointOf(idle)->joint(), nullptr);
    events->emitNodeEvent(idle, "onPositionEdited", nullptr);
    events->emitNodeEvent(idle, "spawned", nullptr);
    EXPECT_EQ(jointOf(idle)->joint(), nullptr);
}

TEST_F(Box2dJointTest, ASavedDestroyedJointIsNotMadeAtLoad)
{
    Node* node = loadRig(R"(<node name="ripped"><Box2dBody/><Box2dRevoluteJoint isDestroyed="true"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    EXPECT_EQ(j->joint(), nullptr);
    EXPECT_TRUE(j->isDestroyed());
    // A spawned copy of it stays ripped too: nothing listens.
    Singleton<EventManager>::instance()->emitNodeEvent(node, "spawned", nullptr);
    EXPECT_EQ(j->joint(), nullptr);
}

TEST_F(Box2dJointTest, ChangesInsideAStepAreRefusedOrWaitForTheStepsEnd)
{
    // The crate lands on the floor; its pre-solve handler tries both.
    Node* floor = loadRig(R"(<node name="floor"><Box2dBody bodyType="static"/></node>)", V2f(20.0f, 1.0f));
    // The crate may not sleep, because Box2D stops updating the contacts of sleeping bodies and
    // the handler would no longer be called. autoCreate is off so that the handler finds no joint
    // when it tries to make one.
    Node* crate = loadRig(R"(<node name="crate" position="0 1.2"><Box2dBody usePreSolveEvent="true" allowSleep="false"/>
        <Box2dRevoluteJoint attachToParent="false" autoCreate="false"/></node>)");
    (void)floor;
    // Box2D locks its world during a step, and its own CreateJoint must not be called then. The
    // handler tries on its first call and notes right away what the component holds.
    struct Handler {
        Box2dRevoluteJoint* joint;
        int calls = 0;
        b2Joint* during = nullptr;
        void on(void*)
        {
            if (calls++ == 0) {
                joint->createJoint(true);
                during = joint->joint();
            }
        }
    } handler{jointOf(crate)};
    Singleton<EventManager>::instance()
        ->getEvent(crate, "onPreSolveCollision")
        ->connectMethod<Handler, &Handler::on>(&handler);
    ticks(30);
    // This comes first because the null pointer below would prove nothing if the handler had not
    // run.
    ASSERT_GT(handler.calls, 0);
    EXPECT_EQ(handler.during, nullptr);
    EXPECT_NE(logged().find("joint creation refused inside a physics step"), std::string::npos);

    // Destruction inside the step is done right after it.
    jointOf(crate)->createJoint(true);
    ASSERT_NE(jointOf(crate)->joint(), nullptr);
    destroyed.listen(crate, "jointDestroyed");
    struct Destroyer {
        Box2dRevoluteJoint* joint;
        // The start value of -1 tells a handler that did not run apart from one that found no
        // joints.
        int jointsDuring = -1;
        void on(void*)
        {
            // Once the joint has gone, later calls do nothing, so the count keeps what it was at
            // the moment of the request.
            if (joint->joint()) {
                joint->destroyJoint(false);
                jointsDuring = Box2dManager::world()->GetJointCount();
            }
        }
    } destroyer{jointOf(crate)};
    Event* preSolve = Singleton<EventManager>::instance()->getEvent(crate, "onPreSolveCollision");
    preSolve->disconnect(&handler);
    preSolve->connectMethod<Destroyer, &Destroyer::on>(&destroyer);
    ticks(5);
    // One joint during the step and none after it: the request is kept until Box2D can carry it
    // out, and the listener still hears of it once.
    EXPECT_EQ(destroyer.jointsDuring, 1);
    EXPECT_EQ(destroyed.calls, 1);
    EXPECT_EQ(Box2dManager::world()->GetJointCount(), 0);
    preSolve->disconnect(&destroyer);
}

// Refused values must leave both the saved setting and the live joint as they were. One NaN inside
// the solver would spread to the positions of the bodies.
TEST_F(Box2dJointTest, BrokenMotorAndLimitValuesAreRefused)
{
    Node* node = loadRig(R"(<node name="lamp"><Box2dBody/><Box2dRevoluteJoint maxMotorForce="5"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    ASSERT_NE(j->joint(), nullptr);
    // A strength cannot be negative, while a speed or a limit can, so -1 is tried here but not
    // below. NaN needs a check of its own, because a comparison such as bad < 0 is false for it.
    for (float bad : {-1.0f, NAN, INFINITY}) {
        j->setSavedMaxMotorForce(bad);
        j->setMaxMotorForce(bad);
    }
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        j->setSavedMotorSpeed(bad);
        j->setMotorSpeed(bad);
        // One broken value spoils the whole pair. The good half must not be taken either, so both
        // limits are still 0 at the end.
        j->setLimits(bad, 1.0f);
        j->setLimits(-1.0f, bad);
        j->setLowerLimit(bad);
        j->setUpperLimit(bad);
    }
    EXPECT_EQ(j->maxMotorForce(), 5.0f);
    EXPECT_EQ(j->savedMaxMotorForce(), 5.0f);
    EXPECT_EQ(j->motorSpeed(), 0.0f);
    EXPECT_EQ(j->lowerLimit(), 0.0f);
    EXPECT_EQ(j->upperLimit(), 0.0f);
    EXPECT_NE(logged().find("broken motor strength"), std::string::npos);
    ticks(2);
}

// The live values may drift from the saved ones during play. When the user data is saved they are
// set back, so the running joint agrees with what has been written.
TEST_F(Box2dJointTest, SavesPutTheSavedValuesBackIntoTheLiveJoint)
{
    Node* rig = turnedArm(R"(motorSpeed="2" maxMotorForce="3" referenceAngle="0")");
    Box2dRevoluteJoint* j = jointOf(child(rig, "arm"));
    ASSERT_NE(j->joint(), nullptr);
    // The load replaced the given 0 by one whole turn, because the arm stands at 7 radians. This
    // is a live value, and the saved angle is still 0.
    EXPECT_NEAR(j->referenceAngle(), Math<float>::TWO_PI, 1e-5f);
    j->setMotorSpeed(-1.0f);
    j->setMaxMotorForce(10.0f);
    EXPECT_EQ(j->motorSpeed(), -1.0f);
    EXPECT_EQ(j->maxMotorForce(), 10.0f);
    Singleton<EventManager>::instance()->getEvent(Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_EQ(j->motorSpeed(), 2.0f);
    EXPECT_EQ(j->maxMotorForce(), 3.0f);
    EXPECT_EQ(j->referenceAngle(), 0.0f);
    // What a dump writes.
    Box2dRevoluteJoint::Def def;
    // toDef takes the saved values, so changes made to the live joint alone do not find their way
    // into a dump.
    j->toDef(&def);
    EXPECT_EQ(def.motorSpeed, 2.0f);
    EXPECT_EQ(def.maxMotorForce, 3.0f);
    EXPECT_EQ(def.referenceAngle, 0.0f);
}

// ---- The hinge's own

class Box2dRevoluteJointTest : public JointTest {};

TEST_F(Box2dRevoluteJointTest, AJointMadeAtLoadStartsWithinHalfATurn)
{
    Node* rig = turnedArm("");
    Box2dRevoluteJoint* j = jointOf(child(rig, "arm"));
    ASSERT_NE(j->joint(), nullptr);
    // 7 radians hold one whole turn, so the reference becomes 6.283 and the joint angle 7 - 6.283
    // = 0.717. Limits of less than half a turn would otherwise be overstepped from the start.
    EXPECT_NEAR(j->referenceAngle(), Math<float>::TWO_PI, 1e-5f);
    EXPECT_EQ(j->savedReferenceAngle(), 0.0f);
    EXPECT_NEAR(j->jointAngle(), 7.0f - Math<float>::TWO_PI, 1e-4f);
    EXPECT_NEAR(j->jointAngle(), 0.717f, 1e-3f);

    // Made during play, the reference angle is left alone.
    setSceneState(SceneManager::SceneStarting);
    Node* later = turnedArm("autoCreate=\"false\"");
    Box2dRevoluteJoint* k = jointOf(child(later, "arm"));
    ASSERT_EQ(k->initStage(), InitStage::LevelStarted);
    k->createJoint(true);
    ASSERT_NE(k->joint(), nullptr);
    EXPECT_EQ(k->referenceAngle(), 0.0f);
    EXPECT_NEAR(k->jointAngle(), 7.0f, 1e-4f);
    // A rebuild during play keeps what the load chose.
    rig->callInit(nullptr, InitStage::LevelStarted, true);
    j->recreate(true);
    EXPECT_NEAR(j->referenceAngle(), Math<float>::TWO_PI, 1e-5f);
}

TEST_F(Box2dRevoluteJointTest, SingleLimitsOutOfOrderAreTakenOnlyWhileTheDefIsApplied)
{
    Node* node = loadRig(R"(<node name="lamp"><Box2dBody/><Box2dRevoluteJoint upperLimit="0.2" limitEnabled="true"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    ASSERT_GE(j->initStage(), InitStage::Created);
    // 0.5 lies above the upper limit of 0.2, so the call is refused as a whole and not cut down to
    // 0.2. The same goes for -0.1 as an upper limit below 0.
    j->setLowerLimit(0.5f);
    EXPECT_EQ(j->lowerLimit(), 0.0f);
    j->setUpperLimit(-0.1f);
    EXPECT_EQ(j->upperLimit(), 0.2f);
    j->setLowerLimit(-0.3f);
    EXPECT_EQ(j->lowerLimit(), -0.3f);
    EXPECT_EQ(j->revoluteJoint()->GetLowerLimit(), -0.3f);

    // While a Def is applied both orders are taken.
    auto* fresh = static_cast<Box2dRevoluteJoint*>(node->addComponent(FixedSymbolize("Box2dRevoluteJoint")));
    ASSERT_NE(fresh, nullptr);
    Box2dRevoluteJoint::Def def;
    def.upperLimit = 0.2f;
    def.lowerLimit = 0.5f;
    def.autoCreate = false;
    // Calling init by hand holds the component at the stage where attributes are still arriving.
    // They may come in any order, so a limit cannot yet be judged against the other one.
    fresh->init(nullptr, InitStage::DefApplied);
    fresh->setUpperLimit(0.2f);
    fresh->setLowerLimit(0.5f);
    EXPECT_EQ(fresh->lowerLimit(), 0.5f);
    // The pair reaches Box2D in order.
    fresh->init(nullptr, InitStage::Created);
    fresh->createJoint(false);
    ASSERT_NE(fresh->revoluteJoint(), nullptr);
    // The component holds 0.5 and 0.2 the wrong way round, but Box2D's own limits must have the
    // lower one first.
    EXPECT_LE(fresh->revoluteJoint()->GetLowerLimit(), fresh->revoluteJoint()->GetUpperLimit());
    ticks(2);
}

TEST_F(Box2dRevoluteJointTest, SetLimitsOutOfOrderChangesNothing)
{
    Node* node = loadRig(R"(<node name="lamp"><Box2dBody/><Box2dRevoluteJoint lowerLimit="-0.5" upperLimit="0.5"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    // The pair is judged together, against itself and not against the old limits. That lets a
    // range move far in one call: going from (-0.5, 0.5) to (2, 3) with setLowerLimit first would
    // be refused.
    j->setLimits(1.0f, -1.0f);
    EXPECT_EQ(j->lowerLimit(), -0.5f);
    EXPECT_EQ(j->upperLimit(), 0.5f);
    EXPECT_EQ(j->revoluteJoint()->GetUpperLimit(), 0.5f);
    j->setLimits(-1.0f, 1.0f);
    EXPECT_EQ(j->revoluteJoint()->GetLowerLimit(), -1.0f);
    EXPECT_EQ(j->revoluteJoint()->GetUpperLimit(), 1.0f);
}

TEST_F(Box2dRevoluteJointTest, TheMotorSpeedReadsTheLiveJointAndWritesTheSavedSpeed)
{
    Node* node = loadRig(R"(<node name="lamp"><Box2dBody/>
        <Box2dRevoluteJoint motorSpeed="3" autoCreate="false" motorEnabled="false"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    // Without a joint the live speed reads 0 although 3 is saved. The property gives the same
    // answer, since it reads the live value too.
    EXPECT_EQ(j->motorSpeed(), 0.0f);
    EXPECT_EQ(j->savedMotorSpeed(), 3.0f);
    float read = -1.0f;
    ASSERT_TRUE(node->getPropertyValue("Box2dRevoluteJoint", "motorSpeed", &read));
    EXPECT_EQ(read, 0.0f);
    j->createJoint(true);
    EXPECT_EQ(j->motorSpeed(), 3.0f);
    EXPECT_FALSE(j->revoluteJoint()->IsMotorEnabled());
    j->setMotorEnabled(true);
    EXPECT_TRUE(j->revoluteJoint()->IsMotorEnabled());
    // setMotorSpeed changes the running joint and leaves the saved speed alone, whereas writing
    // the property below changes both.
    j->setMotorSpeed(1.0f);
    EXPECT_EQ(j->savedMotorSpeed(), 3.0f);
    const float speed = 4.0f;
    ASSERT_TRUE(node->setPropertyValue("Box2dRevoluteJoint", "motorSpeed", &speed));
    EXPECT_EQ(j->savedMotorSpeed(), 4.0f);
    EXPECT_EQ(j->motorSpeed(), 4.0f);
}

TEST_F(Box2dRevoluteJointTest, AMotorTurnsTheBodyAndReportsItsTorque)
{
    Node* node = loadRig(R"(<node name="wheel"><Box2dBody gravityScale="0"/>
        <Box2dRevoluteJoint motorSpeed="2" maxMotorForce="100"/></node>)");
    Box2dRevoluteJoint* j = jointOf(node);
    ticks(60);
    EXPECT_NEAR(j->jointSpeed(), 2.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(node)->angularVelocity(), 2.0f, 1e-3f);
    // 60 ticks are a third of a second, so at 2 radians a second the wheel has turned by about
    // 0.67.
    EXPECT_GT(j->jointAngle(), 0.5f);
    EXPECT_EQ(j->jointTransformation(), j->jointAngle());
    // Turning steadily without resistance needs no torque.
    EXPECT_NEAR(j->motorTorque(), 0.0f, 1e-3f);
    // Reversing in one tick takes the inertia times the change, per tick.
    j->setMotorSpeed(-2.0f);
    ticks(1);
    const float inertia = bodyOf(node)->body()->GetInertia();
    // The speed changes by -4 radians a second within 1/180 of a second, so the torque is the
    // inertia times -4 * 180. It has to stay below the motor's 100, or the change would take more
    // than one tick.
    EXPECT_NEAR(j->motorTorque(), -inertia * 4.0f * 180.0f, inertia * 4.0f * 180.0f * 0.01f);
}

TEST_F(Box2dRevoluteJointTest, FlipMirrorsAnchorsAndTurnsLimitsAndReferenceRound)
{
    Node* rig = loadRig(R"(<node name="rig"><Box2dBody bodyType="static"/>
        <node name="arm" position="2 1" pivot="-2 -1"><Box2dBody/>
        <Box2dRevoluteJoint lowerLimit="-0.5" upperLimit="1.0" referenceAngle="0.3"/></node></node>)");
    Node* arm = child(rig, "arm");
    Box2dRevoluteJoint* j = jointOf(arm);
    EventRecorder destroyed;
    destroyed.listen(arm, "jointDestroyed");
    const V2f a = j->anchorA(), b = j->anchorB();
    j->flip(true, true, true, true);
    // Mirroring negates both limits and swaps them, so (-0.5, 1) becomes (-1, 0.5). Without the
    // swap the lower limit would end up above the upper one.
    EXPECT_EQ(j->lowerLimit(), -1.0f);
    EXPECT_EQ(j->upperLimit(), 0.5f);
    EXPECT_NEAR(j->referenceAngle(), -0.3f, 1e-6f);
    EXPECT_NEAR(j->anchorA().x, -a.x, 1e-6f);
    EXPECT_NEAR(j->anchorA().y, a.y, 1e-6f);
    EXPECT_NEAR(j->anchorB().x, -b.x, 1e-6f);
    EXPECT_NEAR(j->anchorB().y, b.y, 1e-6f);
    // Remade at once, without parsing the anchors again.
    EXPECT_EQ(destroyed.calls, 1);
    ASSERT_NE(j->revoluteJoint(), nullptr);
    EXPECT_NEAR(j->revoluteJoint()->GetReferenceAngle(), -0.3f, 1e-6f);
    // The new joint has to hold the mirrored anchor: x was -2 and is now 2, once Box2D's length is
    // converted back to world units.
    EXPECT_NEAR(j->revoluteJoint()->GetLocalAnchorB().x * Box2dManager::INV_PHYSICS_SCALE, 2.0f, 1e-5f);

    // Vertical: the y components, only of the anchors asked for.
    j->flip(false, false, true, false);
    // A vertical flip leaves the x components alone, so the mirroring from the first call is still
    // in place. The limits were not asked for and stay as well.
    EXPECT_NEAR(j->anchorA().x, -a.x, 1e-6f);
    EXPECT_NEAR(j->anchorB().y, -b.y, 1e-6f);
    EXPECT_EQ(j->lowerLimit(), -1.0f);
}

// A bob of length 10 on a hinge swings with the period of a simple pendulum.
TEST_F(Box2dRevoluteJointTest, APendulumSwingsWithItsPeriod)
{
    // The formula for the period holds for small swings. At 0.05 radians the true period is longer
    // by about a fiftieth of a percent, far within the tolerance.
    const float length = 10.0f, amplitude = 0.05f;
    // The bob starts to the right of the lowest point, and its pivot is the exact opposite of its
    // position. The hinge therefore sits at the world's origin, and passing under it means x = 0.
    const float x = length * std::sin(amplitude), y = -length * std::cos(amplitude);
    char xml[256];
    std::snprintf(xml, sizeof xml,
                  R"(<node name="bob" position="%f %f" pivot="%f %f"><Box2dBody allowSleep="false"/>
                  <Box2dRevoluteJoint/></node>)",
                  x, y, -x, -y);
    // The box is tiny against the length of 10, so its own inertia hardly counts and it behaves
    // like a point mass.
    Node* bob = loadRig(xml, V2f(0.1f, 0.1f));
    Box2dRevoluteJoint* j = jointOf(bob);
    ASSERT_NE(j->joint(), nullptr);
    const float gravity = -Box2dManager::gravity().y;
    ASSERT_NEAR(gravity, 32.7f, 1e-3f);
    // Times at which the bob passes under the hinge going the same way.
    std::vector<double> crossings;
    float previous = bodyOf(bob)->position().x;
    // One period is about 3.47 seconds or 625 ticks. The third crossing comes after two and a
    // quarter periods, near tick 1400, so 2000 ticks are enough and still end the loop if the bob
    // hangs still.
    for (int tick = 1; tick <= 2000 && crossings.size() < 3; ++tick) {
        ticks(1);
        const float now = bodyOf(bob)->position().x;
        // Passing from right to left happens once a period. The time between two ticks is
        // interpolated: from 0.03 to -0.01 the crossing lies a quarter of a tick before the
        // present one.
        if (previous > 0.0f && now <= 0.0f)
            crossings.push_back(tick * Korrin::TICK_DURATION - Korrin::TICK_DURATION * now / (now - previous));
        previous = now;
    }
    ASSERT_EQ(crossings.size(), 3u);
    const double expected = 2.0 * Math<double>::PI * std::sqrt(length / gravity);
    // Three crossings span two periods, hence the division by two.
    EXPECT_NEAR((crossings[2] - crossings[0]) / 2.0, expected, expected * 0.02);
}

} // namespace
