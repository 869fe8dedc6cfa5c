// Walks over the joint graph, contact sides, touching contacts and model mass centres.
#include "components/box2d/JointFixture.h"

#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

class Box2dUtilsTest : public JointTest {};

// root -> l1 -> l2 -> l3, each hanging on its parent by a hinge.
constexpr const char* kAnchorChain = R"(<node name="anchor" position="0 20"><Box2dBody bodyType="static"/>
    <node name="l1" position="0 -1"><Box2dBody/><Box2dRevoluteJoint/>
    <node name="l2" position="0 -4"><Box2dBody/><Box2dRevoluteJoint/>
    <node name="l3" position="0 -3"><Box2dBody/><Box2dRevoluteJoint/></node></node></node></node>)";

// The walk starts at the last argument, takes that node's hinge, moves on to the hinge's body A
// and repeats until it reaches the stop. The stop's own hinge is not taken, so from l3 to l2 only
// the hinge of l3 is found.
TEST_F(Box2dUtilsTest, ChainJointsRunTowardsTheStopThroughBodyA)
{
    Node* root = loadRig(kAnchorChain);
    Node* l1 = child(root, "l1");
    Node* l2 = child(root, "l1.l2");
    Node* l3 = child(root, "l1.l2.l3");
    std::vector<Box2dRevoluteJoint*> chain;
    Box2dUtils::getChainJoints(&chain, l2, l3);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0], jointOf(l3));

    chain.clear();
    Box2dUtils::getChainJoints(&chain, root, l3);
    // The order is that of the walk, starting from l3, so the hinge nearest the stop comes last:
    // index 2 is that of l1.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2], jointOf(l1));
    // Without the stop on the way, the walk ends at a node without a hinge.
    chain.clear();
    // With no stop the walk goes l3, l2, l1 and ends at the anchor, which has a body but no hinge.
    // The result is the same three.
    Box2dUtils::getChainJoints(&chain, nullptr, l3);
    EXPECT_EQ(chain.size(), 3u);

    // A ring of hinges that never passes the stop ends where it closes.
    jointOf(l1)->setBodyA(bodyOf(l3));
    // l1 now hangs on l3, so the hinges run l3, l2, l1 and back to l3 without touching the root.
    // Three entries mean that no hinge was taken twice; a walk that only looked for the stop would
    // never end here.
    jointOf(l1)->recreate(false);
    chain.clear();
    Box2dUtils::getChainJoints(&chain, root, l3);
    EXPECT_EQ(chain.size(), 3u);
}

// Going up continues only while a node's joint hangs on its own parent. From l3 that holds through
// l2 and l1 up to the anchor, which has no joint and is its own root.
TEST_F(Box2dUtilsTest, TheConnectedRootIsTheTopOfTheJointedModel)
{
    Node* root = loadRig(kAnchorChain);
    EXPECT_EQ(Box2dUtils::getConnectedRoot(child(root, "l1.l2.l3")), root);
    EXPECT_EQ(Box2dUtils::getConnectedRoot(root), root);
    // A node whose joint hangs elsewhere than on its parent is its own root.
    Node* other = loadRig(R"(<node name="other"><Box2dBody bodyType="static"/>
        <node name="loose"><Box2dBody/><Box2dRevoluteJoint attachToParent="false" bodyA="anchor"/></node></node>)");
    Node* loose = child(other, "loose");
    // The joint has to exist for the next checks to mean anything. Without it, "loose" would be
    // its own root simply for lack of a joint.
    ASSERT_NE(jointOf(loose)->joint(), nullptr);
    EXPECT_EQ(jointOf(loose)->bodyComponentA(), bodyOf(root)) << jointOf(loose)->bodyA().c_str();
    EXPECT_EQ(Box2dUtils::getConnectedRoot(loose), loose);
    // parentBody() follows the node tree and not the joint: the joint of "loose" hangs on the
    // anchor, yet its parent body is that of "other". A node without a parent gives null.
    EXPECT_EQ(Box2dUtils::parentBody(bodyOf(loose)), bodyOf(other));
    EXPECT_EQ(Box2dUtils::parentBody(bodyOf(root)), nullptr);
}

TEST_F(Box2dUtilsTest, ConnectedBodiesFollowParentAndChildJointsOrAll)
{
    // b hangs on its parent a; c is a's sibling-child joined to b.
    Node* a = loadRig(R"(<node name="a"><Box2dBody bodyType="static"/>
        <node name="b"><Box2dBody/><Box2dRevoluteJoint/></node>
        <node name="c" position="3 0"><Box2dBody/><Box2dRevoluteJoint attachToParent="false" bodyA="a.b"/></node></node>)");
    Box2dBody* bodyA = bodyOf(a);
    Box2dBody* b = bodyOf(child(a, "b"));
    Box2dBody* c = bodyOf(child(a, "c"));
    std::set<Box2dBody*> found;
    // With false, only joints between a node and its own parent count. From b that reaches a, but
    // not c, whose joint hangs on b although c is not b's child. The starting body is part of the
    // result.
    Box2dUtils::getConnectedBodies(b, &found, false);
    EXPECT_EQ(found, (std::set<Box2dBody*>{bodyA, b}));
    found.clear();
    Box2dUtils::getConnectedBodies(b, &found, true);
    EXPECT_EQ(found, (std::set<Box2dBody*>{bodyA, b, c}));
    // A body already there is not walked again.
    found = {bodyA};
    // The set doubles as the record of visited bodies. Starting at c, the walk adds c and b and
    // stops at a, which was put in beforehand.
    Box2dUtils::getConnectedBodies(c, &found, true);
    EXPECT_EQ(found, (std::set<Box2dBody*>{bodyA, b, c}));
}

// The result is the average of the body positions weighted by mass. Static bodies have no mass in
// Box2D, so the rig's own body does not pull the centre towards itself.
TEST_F(Box2dUtilsTest, TheModelMassCentreWeighsTheBodiesOrFallsBackToTheNode)
{
    Node* rig = loadRig(R"(<node name="rig" position="1 2"><Box2dBody bodyType="static"/>
        <node name="left" position="-2 0"><Box2dBody gravityScale="0"/></node>
        <node name="right" position="4 0"><Box2dBody gravityScale="0"/></node></node>)");
    // Right weighs three times left.
    box(bodyOf(child(rig, "right")), V2f(1.0f, 1.0f), 3.0f);
    const V2f centre = Box2dUtils::modelMassCenter(rig);
    const float leftMass = bodyOf(child(rig, "left"))->body()->GetMass();
    const float rightMass = bodyOf(child(rig, "right"))->body()->GetMass();
    // The children sit at world x 1 - 2 = -1 and 1 + 4 = 5. With masses in the ratio 1 to 3 this
    // is (-1 + 15) / 4 = 3.5. The masses are read from the bodies, so the check does not depend on
    // their absolute size.
    const float expectedX = (leftMass * -1.0f + rightMass * 5.0f) / (leftMass + rightMass);
    EXPECT_NEAR(centre.x, expectedX, 1e-3f);
    EXPECT_NEAR(centre.y, 2.0f, 1e-3f);

    // A lone static body leaves a total mass of zero, by which nothing can be divided. The node's
    // own position is returned instead.
    Node* post = loadRig(R"(<node name="post" position="5 6"><Box2dBody bodyType="static"/></node>)");
    EXPECT_EQ(Box2dUtils::modelMassCenter(post), V2f(5, 6));
}

TEST_F(Box2dUtilsTest, ContactSidesAndRealOverlap)
{
    Node* floor = load(R"(<node name="floor"><Box2dBody bodyType="static"/>
        <Path points="-5 -1, 5 -1, 5 1, -5 1"/><Box2dFixture collisionCategory="environment" collisionMask="dynamic"/></node>)");
    Node* ball = load(R"(<node name="ball" position="0 1.5"><Box2dBody/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture shapeType="circle" collisionCategory="dynamic" collisionMask="environment"/></node>)");
    // Box2D creates contacts during a step, so the list is empty until the world has been stepped
    // once. The ball's centre is only 0.5 above the floor's top edge at y 1, close enough to meet
    // it.
    ticks(1);
    b2Contact* contact = Box2dManager::world()->GetContactList();
    ASSERT_NE(contact, nullptr);
    Box2dBody* floorBody = bodyOf(floor);
    Box2dBody* ballBody = bodyOf(ball);
    // Which fixture Box2D stores as A or B is not known here. Asking from both bodies shows that
    // the answer depends on the body passed in and not on that order.
    EXPECT_EQ(Box2dUtils::otherBody(floorBody, contact), ballBody);
    EXPECT_EQ(Box2dUtils::otherBody(ballBody, contact), floorBody);
    EXPECT_EQ(Box2dUtils::otherFixture(floorBody, contact), ball->getComponent<Box2dFixture>());
    EXPECT_EQ(Box2dUtils::myFixture(floorBody, contact), floor->getComponent<Box2dFixture>());
    // The variant that takes a b2Body returns the raw Box2D fixture instead of the component.
    EXPECT_EQ(Box2dUtils::otherFixture(ballBody->body(), contact)->GetBody(), floorBody->body());
    EXPECT_TRUE(Box2dUtils::overlap(contact));
    // Moved off the corner: the contact stays until the next step, the
    // shapes no longer meet.
    ballBody->setPosition(V2f(6.5f, 2.5f));
    ballBody->setVelocity(V2f(0.0f, 0.0f));
    // The circle's centre is now 1.5 right of and 1.5 above the floor's corner at (5, 1), about
    // 2.12 away, while even the half diagonal of its path is only 1.41. The result has to come
    // from the present positions, since no step has updated the contact.
    EXPECT_FALSE(Box2dUtils::overlap(contact));
}

// The contacts of a body that act: touching, enabled, between solid
// fixtures, of the categories asked for and none excluded, each seen from
// the body's side; the first visit that asks to stop ends the walk.
TEST_F(Box2dUtilsTest, TouchingContactsAreTheSolidOnesOfTheCategoriesSeenFromTheBody)
{
    // Builds a static node with one fixture that collides with the dynamic category. The last
    // parameter adds further attributes to the fixture's tag.
    auto wall = [](const char* name, const char* points, const char* category, const char* extra = "") {
        const std::string xml = std::string("<node name=\"") + name +
                                R"("><Box2dBody bodyType="static"/><Path points=")" + points +
                                R"("/><Box2dFixture collisionCategory=")" + category +
                                R"(" collisionMask="dynamic" )" + extra + "/></node>";
        return load(xml.c_str());
    };
    Node* floor = wall("floor", "-5 -1, 5 -1, 5 1, -5 1", "environment");
    Node* crate = wall("crate", "0.5 0, 3 0, 3 3, 0.5 3", "creature");
    // Mirrors the crate on the ball's other side and has the same category as the floor, so being
    // a sensor is the only reason for it to be left out.
    wall("mist", "-3 0, -0.5 0, -0.5 3, -3 3", "environment", R"(sensor="true")");
    Node* ball = load(R"(<node name="ball" position="0 1.5"><Box2dBody/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture shapeType="circle" collisionCategory="dynamic"
        collisionMask="environment,creature"/></node>)");
    ticks(1);
    b2Body* own = bodyOf(ball)->body();
    const u16 environment = Box2dManager::collisionCategory(FixedSymbolize("environment"));
    const u16 creature = Box2dManager::collisionCategory(FixedSymbolize("creature"));
    std::vector<Node*> others;
    // Collects the owners of the fixtures met and passes on the result of the walk, which is true
    // only if a visit asked to stop. The count is compared after the push and is at least 1 by
    // then, so the default stopAt of 0 never stops.
    auto walk = [&](b2Body* body, u16 categories, u16 excluded, size_t stopAt = 0) {
        others.clear();
        return Box2dUtils::forEachTouchingContact(body, categories, excluded, [&](const Box2dContact& record) {
            others.push_back(record.otherFixture ? record.otherFixture->owner() : nullptr);
            return others.size() == stopAt;
        });
    };
    EXPECT_FALSE(walk(own, environment | creature, 0));
    // The order of Box2D's contact list is not something to rely on, so the nodes are sorted by
    // name. The std::string on the left makes this a comparison of text and not of two pointers.
    std::sort(others.begin(), others.end(), [](Node* a, Node* b) { return std::string(a->name().c_str()) < b->name().c_str(); });
    EXPECT_EQ(others, (std::vector<Node*>{crate, floor})) << "the sensor is left out";
    // Creature is both asked for and excluded here, and the exclusion wins: only the floor
    // remains.
    EXPECT_FALSE(walk(own, environment | creature, creature));
    EXPECT_EQ(others, std::vector<Node*>{floor});
    EXPECT_TRUE(walk(own, environment | creature, 0, 1));
    EXPECT_EQ(others.size(), 1u) << "stopped at the first";

    // The record of each side: its own fixture and a normal towards the other.
    V2f fromBall, fromFloor;
    Box2dUtils::forEachTouchingContact(own, environment, 0, [&](const Box2dContact& record) {
        EXPECT_EQ(record.ownFixture, ball->getComponent<Box2dFixture>());
        EXPECT_EQ(record.otherBody, bodyOf(floor));
        fromBall = record.getNormal();
        return false;
    });
    // The same contact seen from the floor, with 0xffff asking for all 16 category bits.
    Box2dUtils::forEachTouchingContact(bodyOf(floor)->body(), 0xffff, 0, [&](const Box2dContact& record) {
        EXPECT_EQ(record.otherFixture, ball->getComponent<Box2dFixture>());
        fromFloor = record.getNormal();
        return false;
    });
    // Box2D keeps one normal per contact, pointing from fixture A to fixture B, so for one of the
    // two bodies it has to be turned round. The ball lies above the floor: down is towards the
    // floor, up is towards the ball.
    EXPECT_NEAR(fromBall.y, -1.0f, 1e-4f);
    EXPECT_NEAR(fromFloor.y, 1.0f, 1e-4f);

    // A contact disabled for this step does not act.
    for (b2ContactEdge* edge = own->GetContactList(); edge; edge = edge->next)
        if (edge->other == bodyOf(floor)->body())
            edge->contact->SetEnabled(false);
    // Walked without a tick in between, because Box2D enables a contact again when it updates it
    // in the next step.
    EXPECT_FALSE(walk(own, environment, 0));
    EXPECT_TRUE(others.empty());
}

TEST_F(Box2dUtilsTest, ConversionsFollowTheScale)
{
    // At scale 0.3, (10, -20) becomes (3, -6), and dividing by the scale leads back.
    const b2Vec2 p = Box2dUtils::worldToPhysics(V2f(10, -20));
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, -6.0f);
    EXPECT_EQ(Box2dUtils::physicsToWorld(b2Vec2(3.0f, -6.0f)), V2f(10, -20));
    // A number crossed with a vector is (-s * y, s * x), here (-2 * 3, 2 * 1). With s as an
    // angular velocity, it is the velocity of a point at that offset from the centre.
    EXPECT_EQ(Box2dUtils::cross2d(2.0f, V2f(1, 3)), V2f(-6, 2));
}

} // namespace
