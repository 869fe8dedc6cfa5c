/*
 * Checks where a node with a physics body ends up when edit mode is switched on and off. The
 * fixture puts its own functions into NodeServices::physicsBody(), so the scene code reads the
 * pose of the simple Body component below. Each test sets up a node, emits the edit mode event
 * through toggle() and compares the node's transform with the saved or the body's pose.
 */
#include "core/scene/SceneFixture.h"

#include "math/Math.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Stands for a rigid body: a pose of its own, and a count of the times it
// was told to follow its node.
class Body : public Component {
    KRN_COMPONENT(Body, Component, 0)
public:
    V2f pose{0.0f, 0.0f};
    float angle = 0.0f;
    int adapted = 0;
};
KRN_REGISTER_COMPONENT(Body)

class PhysicsEditModeTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // physicsBody() is shared state handed out by reference, so its old content is kept here
        // and put back in TearDown().
        saved = NodeServices::physicsBody();
        NodeServices::PhysicsBody body;
        body.className = "Body";
        // The casts are unchecked: these functions may only be given components that are a Body.
        body.position = [](const Component* c) { return static_cast<const Body*>(c)->pose; };
        body.angle = [](const Component* c) { return static_cast<const Body*>(c)->angle; };
        body.adaptToNodeTransformation = [](Component* c, bool, bool) { ++static_cast<Body*>(c)->adapted; };
        NodeServices::physicsBody() = body;
    }
    void TearDown() override
    {
        NodeServices::physicsBody() = saved;
        SceneTest::TearDown();
    }
    static void toggle(bool on)
    {
        // The event gets a pointer to the parameter, which is valid only until toggle() returns.
        Singleton<EventManager>::instance()->getEvent(Symbolize("onBox2dEditModeToggled"))->emit(&on);
    }

    NodeServices::PhysicsBody saved;
};

void expectHeldNear(V2f a, V2f b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

} // namespace

TEST_F(PhysicsEditModeTest, BodyChildReturnsToItsWorldPoseWhenEditingEnds)
{
    Node* parent = node("parent");
    parent->setPosition(V2f(10.0f, 0.0f));
    parent->setRotation(Math<float>::HALF_PI);
    Node* kid = child(parent, "kid");
    Node::Def* def = new Node::Def();
    def->position = V2f(2.0f, 0.0f);
    kid->setSavedDef(def);
    Body* body = add<Body>(kid);
    // Far from the saved place, so a node that took the body's pose here would be noticed.
    body->pose = V2f(50.0f, 50.0f);
    EXPECT_TRUE(kid->isPhysical());
    EXPECT_EQ(parent->numPhysicalChildren(), 1u);

    toggle(true); // editing: the child sits at its saved place under its parent
    EXPECT_TRUE(kid->useParentTransform());
    // The saved (2, 0) is turned to (0, 2) by the parent and moved by (10, 0).
    expectHeldNear(kid->worldPosition(), V2f(10.0f, 2.0f));
    EXPECT_EQ(body->adapted, 1);

    toggle(false); // simulating: a free world-space node at the same pose
    EXPECT_FALSE(kid->useParentTransform());
    expectHeldNear(kid->position(), V2f(10.0f, 2.0f));
    EXPECT_NEAR(kid->rotation(), Math<float>::HALF_PI, 1e-5f);
    expectHeldNear(kid->worldPosition(), V2f(10.0f, 2.0f));
    // With the parent's transform out of use, moving the parent must neither shift the kid nor
    // make the body adapt again.
    parent->setPosition(V2f(0.0f, 0.0f));
    expectHeldNear(kid->worldPosition(), V2f(10.0f, 2.0f));
    EXPECT_EQ(body->adapted, 2);
}

TEST_F(PhysicsEditModeTest, RootBodyTakesTheBodysPoseWhenEditingStarts)
{
    Node* n = node("n");
    Body* body = add<Body>(n);
    body->pose = V2f(3.0f, 4.0f);
    body->angle = 0.25f;
    toggle(true);
    // This node was given no saved Def and has no parent, so the body's pose becomes its position
    // and rotation unchanged.
    EXPECT_EQ(n->position(), V2f(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(n->rotation(), 0.25f);
}
