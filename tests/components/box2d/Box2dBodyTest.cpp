// The body component: its properties and guards, the tick, models, forces,
// masses and collision groups.
#include "components/box2d/PhysicsFixture.h"

#include "components/spatial/TickInterpolator.h"
#include "core/EditMode.h"
#include "core/NodeServices.h"
#include "graphics/Camera2D.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The non-finite inputs for the guard tests. A NaN compares unequal to everything, itself
// included, so a plain range check lets it through, and both signs of infinity have to be tried as
// well.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Compares each axis by itself, so a failure tells which one is off. The tolerance absorbs the
// rounding of the trip through Box2D's own units, and a NaN in the actual value fails too, because
// no comparison with it holds.
void expectBodyNear(V2f actual, V2f expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

using Box2dBodyTest = PhysicsTest;

} // namespace

// Loads one node with nearly every Def attribute set to something other than its default, then
// reads each back through the component or straight from the b2Body. A value dropped on the way
// would show up as the default.
TEST_F(Box2dBodyTest, ANewBodyTakesItsDefWithTheNodesPose)
{
    Node* node = load(R"(<node name="crate" position="4 5" rotation="0.5">
        <Box2dBody gravityScale="0.5" linearDamping="0.25" angularDamping="0.75" bullet="true"
                   fixedRotation="true" velocity="5 0" angularVelocity="2" allowSleep="false" /></node>)");
    Box2dBody* body = bodyOf(node);
    ASSERT_NE(body->body(), nullptr);
    // The b2Body carries its component in the user data, which is how code that only has the Box2D
    // body gets back to the Box2dBody.
    EXPECT_EQ(reinterpret_cast<Box2dBody*>(body->body()->GetUserData().pointer), body);
    expectBodyNear(body->position(), V2f(4.0f, 5.0f));
    // Box2D works in scaled units of 0.3 per node unit: 4 * 0.3 = 1.2 and 5 * 0.3 = 1.5. The
    // component's own position() answers in node units.
    expectBodyNear(V2f(body->body()->GetPosition().x, body->body()->GetPosition().y), V2f(1.2f, 1.5f));
    EXPECT_FLOAT_EQ(body->angle(), 0.5f);
    EXPECT_EQ(body->bodyType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(body->gravityScale(), 0.5f);
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.25f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.75f);
    EXPECT_TRUE(body->bullet());
    EXPECT_TRUE(body->fixedRotation());
    EXPECT_FALSE(body->allowSleep());
    // The Def's velocities come before its type, and still take effect.
    expectBodyNear(body->velocity(), V2f(5.0f, 0.0f));
    EXPECT_FLOAT_EQ(body->angularVelocity(), 2.0f);
    EXPECT_TRUE(body->awake());
    EXPECT_TRUE(node->dynamic());
    EXPECT_TRUE(node->isPhysical());

    // The pose stays out of the level file; the rest is saved when it differs.
    TiXmlElement root("root");
    // The node is written below the given root, so the component's element sits two levels down:
    // root, then node, then Box2dBody.
    node->saveToXml(&root, false, false);
    const TiXmlElement* saved = root.FirstChildElement()->FirstChildElement("Box2dBody");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Attribute("position"), nullptr);
    EXPECT_EQ(saved->Attribute("angle"), nullptr);
    EXPECT_STREQ(saved->Attribute("bullet"), "true");

    // A static body leaves its node as it is.
    Node* wall = load(R"(<node name="wall"><Box2dBody bodyType="static" /></node>)");
    EXPECT_FALSE(wall->dynamic());
    EXPECT_FALSE(bodyOf(wall)->awake());
}

// Without a TickInterpolator on the node, the tick itself copies the body's pose to the node. The
// position is copied as it is, while the angle is wrapped on its way.
TEST_F(Box2dBodyTest, TheNodeFollowsTheBodyEveryTick)
{
    Node* node = load(R"(<node name="stone" position="0 10"><Box2dBody /></node>)");
    Box2dBody* body = bodyOf(node);
    box(body, V2f(1.0f, 1.0f));
    // The angular velocity is in radians per second and a second has 180 ticks, so PI * 180 / 4
    // turns the body by PI / 4 a tick. That stays below the half PI at which Box2D caps the
    // rotation of one step.
    body->setAngularVelocity(Math<float>::PI * 180.0f / 4.0f); // an eighth of a turn per tick
    ticks(5);
    EXPECT_EQ(node->position(), body->position());
    // Written wrapped into -pi..pi.
    EXPECT_NEAR(body->angle(), 1.25f * Math<float>::PI, 1e-3f);
    // Five ticks give 1.25 PI. The body keeps that sum, and the node gets 1.25 PI - 2 PI = -0.75
    // PI, the same direction.
    EXPECT_NEAR(node->rotation(), -0.75f * Math<float>::PI, 1e-3f);
    EXPECT_LT(node->position().y, 10.0f);
}

// Runs a table of bad calls against one body. Each has to log its own message, return early and
// leave pose, velocities, damping, gravity scale and sleep state as they were.
TEST_F(Box2dBodyTest, NonFiniteValuesAreRefusedWithTheirMessage)
{
    // One bad call with the exact text it has to log. The text is also the trace of a failing
    // case, so it should tell the cases apart.
    struct Case {
        const char* message;
        std::function<void(Box2dBody*)> call;
    };
    // Vectors of positions and velocities are printed with a space between the axes, forces and
    // impulses with a bar. The saved and the plain setters share their messages. One entry is
    // finite, the angular impulse of 60000, which is refused for its size, and one passes a good
    // force with a broken point, so the point has to be checked as well.
    const Case cases[] = {
        {"broken position (nan 1.000000)", [](Box2dBody* b) { b->setPosition(V2f(NaN, 1.0f)); }},
        {"broken position (1.000000 inf)", [](Box2dBody* b) { b->setPosition(V2f(1.0f, Inf)); }},
        {"broken angle (nan)", [](Box2dBody* b) { b->setAngle(NaN); }},
        {"broken angle (-inf)", [](Box2dBody* b) { b->setAngle(-Inf); }},
        {"broken velocity (inf 0.000000)", [](Box2dBody* b) { b->setVelocity(V2f(Inf, 0.0f)); }},
        {"broken angular velocity (nan)", [](Box2dBody* b) { b->setAngularVelocity(NaN); }},
        {"instable force (nan | 0.000000)", [](Box2dBody* b) { b->applyForceAtCenter(V2f(NaN, 0.0f), false); }},
        {"instable force (0.000000 | -inf)", [](Box2dBody* b) { b->applyForceAtCenter(V2f(0.0f, -Inf), false); }},
        {"instable force (inf | 0.000000)", [](Box2dBody* b) { b->applyForce(V2f(Inf, 0.0f), V2f(0.0f), false); }},
        {"instable force (-inf | 0.000000)",
         [](Box2dBody* b) { b->applyForceAtLocalPosition(V2f(-Inf, 0.0f), V2f(0.0f), true); }},
        {"instable impulse (0.000000 | nan)", [](Box2dBody* b) { b->applyImpulseAtCenter(V2f(0.0f, NaN), false); }},
        {"instable impulse (-inf | 0.000000)",
         [](Box2dBody* b) { b->applyImpulseAtLocalPosition(V2f(-Inf, 0.0f), V2f(0.0f), false); }},
        {"instable torque (nan)", [](Box2dBody* b) { b->applyTorque(NaN, false); }},
        {"instable torque (-inf)", [](Box2dBody* b) { b->applyTorque(-Inf, true); }},
        {"instable impulse (inf)", [](Box2dBody* b) { b->applyAngularImpulse(Inf, false); }},
        {"instable impulse (-inf)", [](Box2dBody* b) { b->applyAngularImpulse(-Inf, false); }},
        {"instable impulse (60000.000000)", [](Box2dBody* b) { b->applyAngularImpulse(60000.0f, false); }},
        {"broken position (nan 0.000000)", [](Box2dBody* b) { b->applyForce(V2f(1.0f), V2f(NaN, 0.0f), false); }},
        {"broken linear damping (nan)", [](Box2dBody* b) { b->setSavedLinearDamping(NaN); }},
        {"broken angular damping (inf)", [](Box2dBody* b) { b->setAngularDamping(Inf); }},
        {"broken gravity scale (nan)", [](Box2dBody* b) { b->setSavedGravityScale(NaN); }},
        {"broken position (inf 0.000000)", [](Box2dBody* b) { b->setModelPosition(V2f(Inf, 0.0f)); }},
    };
    Node* node = load(R"(<node name="crate" position="1 2" rotation="0.25"><Box2dBody /></node>)");
    Box2dBody* body = bodyOf(node);
    box(body, V2f(1.0f, 1.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Put to sleep again for each case, so that the awake check below can tell whether this
        // call touched the body.
        body->setAwake(false); // velocities, force and torque cleared
        // Starts a new stretch of log, so that a message from an earlier case cannot satisfy the
        // search below.
        mark();
        c.call(body);
        const std::string log = logged();
        // Searched for instead of compared, since the message and the note about returning are
        // only parts of what is logged. The newline in the second search pins the end of the
        // message.
        EXPECT_NE(log.find(" - returning from function\n"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(c.message) + "\n"), std::string::npos) << log;
        // Checked after every case and not once at the end, so that the trace names the call that
        // let a value through.
        expectBodyNear(body->position(), V2f(1.0f, 2.0f));
        EXPECT_FLOAT_EQ(body->angle(), 0.25f);
        EXPECT_EQ(body->body()->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
        EXPECT_EQ(body->body()->GetAngularVelocity(), 0.0f);
        EXPECT_FALSE(body->awake()); // nothing was applied
        EXPECT_FLOAT_EQ(body->linearDamping(), 0.0f);
        EXPECT_FLOAT_EQ(body->angularDamping(), 0.0f);
        EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
    }
    EXPECT_EQ(node->position(), V2f(1.0f, 2.0f));
}

// The size limit applies to the scaled value and only on the positive side. A force of the same
// size pointing the other way goes through without a message.
TEST_F(Box2dBodyTest, OnlyPositiveForcesHaveASizeLimit)
{
    Node* node = load(R"(<node name="crate"><Box2dBody gravityScale="0" /></node>)");
    Box2dBody* body = bodyOf(node);
    box(body, V2f(1.0f, 1.0f));
    mark();
    body->applyForceAtCenter(V2f(1000000.0f, 0.0f), false);
    // The message shows the force in Box2D units: 1000000 * 0.3 = 300000.
    EXPECT_NE(logged().find("instable force (300000.000000 | 0.000000)\n"), std::string::npos) << logged();
    EXPECT_EQ(body->body()->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    // Box2D only gathers forces and turns them into velocity during a step, so the zero velocity
    // before the tick does not yet prove the refusal. The zero after it does.
    ticks(1);
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));

    mark();
    body->applyForceAtCenter(V2f(-1000000.0f, 0.0f), false);
    ticks(1);
    EXPECT_EQ(logged(), "");
    // Pushed hard to the left (Box2D caps the travel of one step at 2 units).
    EXPECT_NEAR(body->body()->GetLinearVelocity().x, -2.0f * 180.0f, 1e-2f);

    mark();
    body->applyImpulseAtCenter(V2f(200000.0f, 0.0f), false);
    // 200000 * 0.3 = 60000. Only the start of the number is matched, because the float product may
    // have a few stray digits after it.
    EXPECT_NE(logged().find("instable impulse (60000.0"), std::string::npos) << logged();
}

// On a static body the setters do nothing and log nothing. On a dynamic one they also wake it,
// since a sleeping body would not move whatever its velocity.
TEST_F(Box2dBodyTest, VelocitiesLeaveAStaticBodyAloneAndWakeOthers)
{
    Node* wall = load(R"(<node name="wall"><Box2dBody bodyType="static" /></node>)");
    mark();
    bodyOf(wall)->setVelocity(V2f(3.0f, 4.0f));
    bodyOf(wall)->setAngularVelocity(2.0f);
    EXPECT_EQ(bodyOf(wall)->velocity(), V2f(0.0f, 0.0f));
    EXPECT_EQ(bodyOf(wall)->angularVelocity(), 0.0f);
    EXPECT_EQ(logged(), "");

    Node* crate = load(R"(<node name="crate"><Box2dBody /></node>)");
    Box2dBody* body = bodyOf(crate);
    box(body, V2f(1.0f, 1.0f));
    body->setAwake(false);
    body->setVelocity(V2f(3.0f, 4.0f));
    EXPECT_TRUE(body->awake());
    expectBodyNear(body->velocity(), V2f(3.0f, 4.0f));
    // The 3-4-5 triangle: the root of 9 + 16 is 5. The upward 4 is also why the body does not
    // count as falling until its y velocity turns negative.
    EXPECT_NEAR(body->velocityLength(), 5.0f, 1e-4f);
    EXPECT_FALSE(body->isFalling());
    body->setVelocity(V2f(0.0f, -1.0f));
    EXPECT_TRUE(body->isFalling());
}

// A body is made static and gets its Def's type last: the velocities it
// declares reach it all the same, and so do ones written as properties in
// any order around the type. A static body keeps them, reads them back and
// saves them; a plain setVelocity on it still does nothing.
TEST_F(Box2dBodyTest, DeclaredVelocitiesTakeEffectWhicheverComesFirstTheTypeOrThem)
{
    // Shared by the XML below, which spells out the same numbers, and by the property writes,
    // which pass the address of these constants. Change them together.
    const V2f v(3.0f, -4.0f);
    const float w = 2.0f;
    for (const char* type : {"dynamic", "kinematic"}) {
        SCOPED_TRACE(type);
        // The gravity scale of 0 keeps the dynamic body at constant speed, so that both types end
        // at the same place.
        const std::string xml = std::string(R"(<node name="ball" position="1 2"><Box2dBody gravityScale="0" )") +
                                R"(velocity="3 -4" angularVelocity="2" bodyType=")" + type + R"(" /></node>)";
        Node* node = load(xml.c_str());
        Box2dBody* body = bodyOf(node);
        expectBodyNear(body->velocity(), v);
        EXPECT_FLOAT_EQ(body->angularVelocity(), w);
        EXPECT_TRUE(body->awake());
        ticks(180); // one second
        // One second at (3, -4) from (1, 2) ends at (4, -2), and 2 radians a second leave the
        // angle at 2. Velocities are thus in node units per second.
        expectBodyNear(node->position(), V2f(4.0f, -2.0f), 1e-2f);
        EXPECT_NEAR(body->angle(), w, 1e-3f);
        // Removed before the next type is tried, so that the two balls do not share the world.
        NodeManager::destroy(node, false);
    }

    // Every order of the three properties, onto a body made static.
    for (const b2BodyType type : {b2_dynamicBody, b2_kinematicBody}) {
        // Has to start in ascending order: next_permutation steps upwards and returns false after
        // the last order, so an unsorted start would skip some of the six. With two types that
        // makes twelve runs.
        std::vector<std::string> order{"angularVelocity", "bodyType", "velocity"};
        do {
            std::string trace = std::to_string(int(type));
            for (const std::string& name : order)
                trace += " " + name;
            SCOPED_TRACE(trace);
            // Starts out static, so that a velocity written before the type meets a body that
            // cannot take it yet and has to be kept until the type arrives.
            Node* node = load(R"(<node name="ball"><Box2dBody bodyType="static" gravityScale="0" /></node>)");
            for (const std::string& name : order) {
                bool written = false;
                if (name == "velocity")
                    written = node->setPropertyValue("Box2dBody", "velocity", &v);
                else if (name == "angularVelocity")
                    written = node->setPropertyValue("Box2dBody", "angularVelocity", &w);
                else
                    written = node->setPropertyValue("Box2dBody", "bodyType", &type);
                ASSERT_TRUE(written) << name;
            }
            Box2dBody* body = bodyOf(node);
            EXPECT_EQ(body->bodyType(), type);
            expectBodyNear(body->velocity(), v);
            EXPECT_FLOAT_EQ(body->angularVelocity(), w);
            V2f read;
            ASSERT_TRUE(node->getPropertyValue("Box2dBody", "velocity", &read));
            expectBodyNear(read, v);
            NodeManager::destroy(node, false);
        } while (std::next_permutation(order.begin(), order.end()));
    }

    // A body that stays static stays put, and keeps what it was given.
    Node* wall =
        load(R"(<node name="wall"><Box2dBody bodyType="static" velocity="3 -4" angularVelocity="2" /></node>)");
    Box2dBody* body = bodyOf(wall);
    // The two ways of reading differ on a static body: velocity() gives what the body really does,
    // which is nothing, while the property gives the declared value, so that saving does not lose
    // it.
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    V2f read;
    ASSERT_TRUE(wall->getPropertyValue("Box2dBody", "velocity", &read));
    EXPECT_EQ(read, v);
    // createDef hands over a new object, which the unique_ptr deletes. The Def has to hold the
    // declared velocities, not the zeros of the resting body.
    std::unique_ptr<Component::Def> def(body->createDef());
    EXPECT_EQ(static_cast<Box2dBody::Def*>(def.get())->velocity, v);
    EXPECT_EQ(static_cast<Box2dBody::Def*>(def.get())->angularVelocity, w);
    ticks(10);
    EXPECT_EQ(wall->position(), V2f(0.0f, 0.0f));
    // Declared once: a later type change to static and back starts at rest.
    body->setBodyType(b2_dynamicBody);
    // Leaving static hands the kept velocities to the body and uses them up. Box2D zeroes a body's
    // velocities when it becomes static, so after the second round trip there is nothing left to
    // restore.
    expectBodyNear(body->velocity(), v);
    body->setBodyType(b2_staticBody);
    body->setBodyType(b2_dynamicBody);
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));

    // The call a controller makes leaves a static body alone, now and later.
    Node* post = load(R"(<node name="post"><Box2dBody bodyType="static" /></node>)");
    // The setters differ from the property writes above in that they store nothing for later, so
    // the type change afterwards finds the body at rest.
    bodyOf(post)->setVelocity(v);
    bodyOf(post)->setAngularVelocity(w);
    bodyOf(post)->setBodyType(b2_dynamicBody);
    EXPECT_EQ(bodyOf(post)->velocity(), V2f(0.0f, 0.0f));
    EXPECT_EQ(bodyOf(post)->angularVelocity(), 0.0f);
}

// Lets a crate come to rest on a static floor until Box2D puts it to sleep, then drops another on
// it. Each change of state has to send one event, with the body as its argument, and no repeats
// while the state lasts.
TEST_F(Box2dBodyTest, SleepAndWakeupAreSentOnceEach)
{
    Node* floor = load(R"(<node name="floor"><Box2dBody bodyType="static" /></node>)");
    box(bodyOf(floor), V2f(20.0f, 2.0f));
    Node* crate = load(R"(<node name="crate" position="0 2"><Box2dBody /></node>)");
    Box2dBody* body = bodyOf(crate);
    box(body, V2f(2.0f, 2.0f));
    EventRecorder sleep, wakeup;
    sleep.listen(crate, "sleep");
    wakeup.listen(crate, "wakeup");

    // Ends with the first event, or after five seconds of ticks if none comes, so that a failure
    // cannot hang the test.
    for (int i = 0; i < 180 * 5 && sleep.calls == 0; ++i)
        ticks(1);
    EXPECT_EQ(sleep.calls, 1);
    EXPECT_EQ(sleep.last, body);
    EXPECT_FALSE(body->awake());
    // More ticks in the same state, to show that the event comes from the change and not from
    // being asleep.
    ticks(30);
    EXPECT_EQ(sleep.calls, 1);
    EXPECT_EQ(wakeup.calls, 0);

    // A falling crate wakes it by contact.
    Node* other = load(R"(<node name="other" position="0 6"><Box2dBody /></node>)");
    box(bodyOf(other), V2f(2.0f, 2.0f));
    for (int i = 0; i < 180 && wakeup.calls == 0; ++i)
        ticks(1);
    EXPECT_EQ(wakeup.calls, 1);
    EXPECT_EQ(wakeup.last, body);
    ticks(5);
    EXPECT_EQ(wakeup.calls, 1);
}

// Checks the inertia about a point away from the centre of mass against numbers worked out by
// hand, once with the weight added and once without.
TEST_F(Box2dBodyTest, ModelInertiaAddsTheWeightOfEveryBodyAboutThePoint)
{
    Node* node = load(R"(<node name="weight"><Box2dBody /></node>)");
    Box2dBody* body = bodyOf(node);
    b2MassData mass;
    mass.mass = 2.0f;
    mass.center.SetZero();
    mass.I = 0.5f;
    // Sets the mass directly instead of through a fixture, to get round numbers. Adding a fixture
    // with density afterwards would make Box2D work the mass out again and lose them.
    body->body()->SetMassData(&mass);
    // The centre of mass one Box2D unit from the point.
    const V2f point(Box2dManager::INV_PHYSICS_SCALE, 0.0f);
    // By the parallel axis rule the inertia is 0.5 + 2 * 1 * 1 = 2.5. The weight adds 2 * 9.81 =
    // 19.62, which makes 22.12. The local inertia is the 2.5 alone.
    EXPECT_NEAR(body->modelInertia(point), 0.5f + 2.0f + 19.62f, 1e-3f);
    EXPECT_NEAR(body->localInertia(point), 2.5f, 1e-4f);
}

// The last argument of the impulse calls multiplies the impulse by a mass. Here that has to be the
// mass of the body and all those below it, although the push itself lands on the root alone.
TEST_F(Box2dBodyTest, AModelImpulseTimesMassUsesTheMassOfTheWholeModel)
{
    Node* root = load(R"(<node name="rig"><Box2dBody gravityScale="0" />
        <node name="arm" position="3 0"><Box2dBody gravityScale="0" />
            <node name="hand" position="3 0"><Box2dBody gravityScale="0" /></node></node></node>)");
    Node* arm = root->getChild(Symbolize("arm"), false);
    Node* hand = arm->getChild(Symbolize("hand"), false);
    box(bodyOf(root), V2f(1.0f, 1.0f), 1.0f);
    box(bodyOf(arm), V2f(1.0f, 1.0f), 2.0f);
    box(bodyOf(hand), V2f(1.0f, 1.0f), 3.0f);
    Box2dBody* body = bodyOf(root);
    const float total = bodyOf(root)->mass() + bodyOf(arm)->mass() + bodyOf(hand)->mass();
    EXPECT_NEAR(body->modelMass(), total, 1e-5f);
    // The model is counted from the body asked, downwards: the arm's includes the hand but not the
    // root above it.
    EXPECT_NEAR(bodyOf(arm)->modelMass(), bodyOf(arm)->mass() + bodyOf(hand)->mass(), 1e-5f);

    body->applyImpulseAtCenter(V2f(1.0f, 0.0f), true);
    // A velocity change of the impulse times the model mass on the root's own mass.
    EXPECT_NEAR(body->velocity().x, total / body->mass(), 1e-3f);
    EXPECT_EQ(bodyOf(arm)->velocity(), V2f(0.0f, 0.0f));
}

// Bodies live in world space, so a node with a body stops using its parent's transform and takes
// its world pose as its own.
TEST_F(Box2dBodyTest, AChildBodyIsFlattenedKeepingItsWorldPose)
{
    Node* parent = load(R"(<node name="parent" position="10 0" rotation="1.5707964">
        <node name="kid" position="2 0"><Box2dBody /></node></node>)");
    Node* kid = parent->getChild(Symbolize("kid"), false);
    EXPECT_FALSE(kid->useParentTransform());
    // The parent's quarter turn takes the local (2, 0) to (0, 2), and its position adds (10, 0),
    // which gives (10, 2).
    expectBodyNear(kid->position(), V2f(10.0f, 2.0f));
    EXPECT_NEAR(kid->rotation(), Math<float>::HALF_PI, 1e-5f);
    expectBodyNear(bodyOf(kid)->position(), V2f(10.0f, 2.0f));
    EXPECT_NEAR(bodyOf(kid)->angle(), Math<float>::HALF_PI, 1e-5f);
    // Its parent no longer carries it.
    parent->setPosition(V2f(0.0f, 0.0f));
    expectBodyNear(kid->worldPosition(), V2f(10.0f, 2.0f));
}

// Moving the root has to take the arm along, although the arm's node no longer follows its parent.
// Both nodes and both bodies have to agree afterwards.
TEST_F(Box2dBodyTest, SetModelPositionMovesTheModelRigidly)
{
    Node* root = load(R"(<node name="rig" position="1 1" rotation="0.5"><Box2dBody gravityScale="0" />
        <node name="arm" position="4 0" rotation="0.25"><Box2dBody gravityScale="0" /></node></node>)");
    Node* arm = root->getChild(Symbolize("arm"), false);
    // Taken before the move. Both poses are world poses by now: the arm stands at about (4.51,
    // 2.92), so the offset is about (3.51, 1.92) and the turn between them 0.25.
    const V2f offset = arm->position() - root->position();
    const float turn = arm->rotation() - root->rotation();

    bodyOf(root)->setModelPosition(V2f(-20.0f, 7.0f));
    expectBodyNear(root->position(), V2f(-20.0f, 7.0f));
    expectBodyNear(arm->position(), V2f(-20.0f, 7.0f) + offset);
    EXPECT_NEAR(arm->rotation() - root->rotation(), turn, 1e-5f);
    EXPECT_FALSE(arm->useParentTransform());
    expectBodyNear(bodyOf(root)->position(), root->position());
    expectBodyNear(bodyOf(arm)->position(), arm->position());
    EXPECT_NEAR(bodyOf(arm)->angle(), arm->rotation(), 1e-5f);
}

// Replaces the animation hooks by counters to see that moving a mirrored rig first finishes a
// running smooth flip and then turns the flip off, once each.
TEST_F(Box2dBodyTest, SetModelPositionUnflipsAMirroredRigFirst)
{
    // Static because the hooks are lambdas without captures, which can only reach variables of
    // static storage. They are set again below because the initialisers run only once per process,
    // even if the test is repeated.
    static int finished = 0, unflipped = 0;
    static bool flipped = true;
    finished = unflipped = 0;
    flipped = true;
    // A copy of the shared table, while the reference below changes the table itself. The copy
    // goes back right after the call, so that later tests do not run into these lambdas.
    NodeServices::AnimationControl saved = NodeServices::animationControl();
    NodeServices::AnimationControl& control = NodeServices::animationControl();
    control.className = "TickInterpolator"; // a class the test can put on the node
    control.finishSmoothFlip = [](Component*) { ++finished; };
    control.isFlipped = [](const Component*) { return flipped; };
    control.setFlip = [](Component*, bool on) {
        flipped = on;
        ++unflipped;
    };
    Node* root = load(R"(<node name="rig"><Box2dBody gravityScale="0" /><TickInterpolator /></node>)");
    bodyOf(root)->setModelPosition(V2f(5.0f, 0.0f));
    NodeServices::animationControl() = saved;
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(unflipped, 1);
    EXPECT_FALSE(flipped);
    expectBodyNear(root->position(), V2f(5.0f, 0.0f));
}

// Gravity scale, velocities and type are handed from body to body and stop at a node without one,
// here the bag, so the coin below it keeps its own. Activation does not stop there and reaches the
// coin too.
TEST_F(Box2dBodyTest, ModelSettingsReachTheBodiesBelowAndStopAtANodeWithoutOne)
{
    Node* root = load(R"(<node name="rig"><Box2dBody gravityScale="0.5" />
        <node name="arm"><Box2dBody gravityScale="0.25" />
            <node name="hand"><Box2dBody gravityScale="2" /></node></node>
        <node name="bag"><node name="coin"><Box2dBody /></node></node></node>)");
    Node* arm = root->getChild(Symbolize("arm"), false);
    Node* hand = arm->getChild(Symbolize("hand"), false);
    // The coin is a grandchild, so this lookup searches deeper than the direct children, unlike
    // the two above.
    Node* coin = root->getChild(Symbolize("coin"), true);
    Box2dBody* body = bodyOf(root);

    body->setModelGravityScale(0.0f);
    for (Node* n : {root, arm, hand})
        EXPECT_EQ(bodyOf(n)->gravityScale(), 0.0f) << n->name().c_str();
    EXPECT_EQ(bodyOf(coin)->gravityScale(), 1.0f); // below a node without a body
    body->resetModelGravityScale();
    // Each body goes back to its own saved scale, not to that of the root, which is why the three
    // start with different ones.
    EXPECT_EQ(bodyOf(root)->gravityScale(), 0.5f);
    EXPECT_EQ(bodyOf(arm)->gravityScale(), 0.25f);
    EXPECT_EQ(bodyOf(hand)->gravityScale(), 2.0f);

    body->setModelVelocity(V2f(1.0f, 0.0f));
    body->setModelAngularVelocity(0.5f);
    expectBodyNear(bodyOf(hand)->velocity(), V2f(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(bodyOf(hand)->angularVelocity(), 0.5f);
    EXPECT_EQ(bodyOf(coin)->velocity(), V2f(0.0f, 0.0f));

    body->setModelBodyType(b2_kinematicBody);
    EXPECT_EQ(bodyOf(hand)->bodyType(), b2_kinematicBody);
    EXPECT_EQ(bodyOf(coin)->bodyType(), b2_dynamicBody);

    // Activation takes the whole subtree.
    body->setModelActive(false);
    for (Node* n : {root, arm, hand, coin}) {
        EXPECT_FALSE(bodyOf(n)->active()) << n->name().c_str();
        EXPECT_FALSE(bodyOf(n)->body()->IsEnabled()) << n->name().c_str();
    }
}

// A collision group keeps the parts of one model from hitting each other. The root takes one id
// for the whole model and hands it down, and a body without fixtures stays at 0 because it has
// nothing that could collide.
TEST_F(Box2dBodyTest, AModelGetsAGroupAtSceneLoadedOnlyWithFixtures)
{
    Node* bare = load(R"(<node name="bare"><Box2dBody /></node>)");
    EXPECT_EQ(bodyOf(bare)->uniqueCollisionGroup(), 0);

    // Fixtures made before the scene's objects are loaded, as fixture components make them.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
    Node* root = load(R"(<node name="rig"><Box2dBody />
        <node name="arm"><Box2dBody /></node>
        <node name="tail"><Box2dBody ignoreModelCollision="false" /></node></node>)");
    Node* arm = root->getChild(Symbolize("arm"), false);
    Node* tail = root->getChild(Symbolize("tail"), false);
    for (Node* n : {root, arm, tail})
        box(bodyOf(n), V2f(1.0f, 1.0f));
    // Run by hand once the boxes exist, since the group is given out at this stage and only to
    // bodies that have fixtures by then.
    root->callInit(nullptr, InitStage::SceneLoaded, true);
    EXPECT_EQ(bodyOf(root)->uniqueCollisionGroup(), 2);
    EXPECT_EQ(bodyOf(arm)->uniqueCollisionGroup(), 2);
    // The tail opted out of ignoring its own model, so it stays at 0 and does not share the root's
    // id.
    EXPECT_EQ(bodyOf(tail)->uniqueCollisionGroup(), 0);
    // A child body takes no group of its own at that stage.
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 3);
}

// Ids come from a pool and go back when their body is destroyed or asks for a new one. The lowest
// in use here is 2.
TEST_F(Box2dBodyTest, GroupIdsComeBackWhenABodyGoesOrRegroups)
{
    Node* first = load(R"(<node name="first"><Box2dBody /></node>)");
    box(bodyOf(first), V2f(1.0f, 1.0f));
    bodyOf(first)->assignUniqueCollisionGroup();
    EXPECT_EQ(bodyOf(first)->uniqueCollisionGroup(), 2);
    bodyOf(first)->assignUniqueCollisionGroup(); // the old id goes back first
    EXPECT_EQ(bodyOf(first)->uniqueCollisionGroup(), 2);
    Node* second = load(R"(<node name="second"><Box2dBody /></node>)");
    box(bodyOf(second), V2f(1.0f, 1.0f));
    bodyOf(second)->assignUniqueCollisionGroup();
    EXPECT_EQ(bodyOf(second)->uniqueCollisionGroup(), 3);
    NodeManager::destroy(first, false);
    // The second body still holds 3, so the 2 handed out here is the one the destroyed body gave
    // back.
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 2);

    // An id from before a reset is the pool's again: the body does not give it back twice.
    Box2dManager::reset();
    // After the reset the pool starts over and hands out 2 again. The second body's 3 belongs to
    // the time before, so destroying it returns nothing, and the next id is simply the one after
    // 2.
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 2);
    NodeManager::destroy(second, false);
    EXPECT_EQ(Box2dManager::getCollisionGroup(), 3);
}

// Creates and destroys one body after another, more than ten thousand times. With one id lost per
// body the pool would run dry before the end.
TEST_F(Box2dBodyTest, TenThousandSpawnedBodiesDoNotRunOutOfGroups)
{
    for (int i = 0; i < 10050; ++i) {
        Node* node = NodeManager::create("spawned", FixedSymbolize("level"));
        auto* body = static_cast<Box2dBody*>(node->addComponent(Box2dBody::_info.type));
        // The fixture has to exist before callInit, because a body without one gets no group and
        // the check below would fail at once.
        box(body, V2f(1.0f, 1.0f));
        node->callInit(nullptr);
        ASSERT_NE(body->uniqueCollisionGroup(), 0);
        NodeManager::destroy(node, false);
    }
    EXPECT_EQ(Box2dManager::world()->GetBodyCount(), 0);
}

// Each damping and the gravity scale have a saved value and one in force. The plain setters change
// only the one in force, and a reset or either of the two save events brings the saved one back.
TEST_F(Box2dBodyTest, DampingOverridesAndSavesComeBackToTheSavedValues)
{
    Node* node = load(R"(<node name="crate"><Box2dBody linearDamping="0.5" angularDamping="0.25" /></node>)");
    Box2dBody* body = bodyOf(node);
    const float overridden = 2.0f;
    ASSERT_TRUE(node->setPropertyValue("Box2dBody", "overrideLinearDamping", &overridden));
    body->setAngularDamping(3.0f);
    body->setGravityScale(0.0f);
    EXPECT_FLOAT_EQ(body->linearDamping(), 2.0f);
    ASSERT_TRUE(node->triggerPropertyCallback("Box2dBody", "resetLinearDamping"));
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.5f);

    body->setLinearDamping(2.0f);
    // Sent to no node in particular. The angular damping of 3 and gravity scale of 0 set further
    // up are still in force here, so this one event has to undo all three.
    Singleton<EventManager>::instance()->getEvent(Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.25f);
    EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
    body->setAngularDamping(3.0f);
    Singleton<EventManager>::instance()->getEvent(Symbolize("transcendingNodeSaved"))->emit(nullptr);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.25f);
}

// The body is dynamic and under gravity but is held where its node stands. Thirty ticks are a
// sixth of a second, in which a free fall at 9.81 would take it about 0.45 node units down, far
// beyond the tolerance.
TEST_F(Box2dBodyTest, AFixedPositionHoldsTheBodyAtItsNode)
{
    Node* node = load(R"(<node name="hook" position="3 3"><Box2dBody fixedPosition="true" /></node>)");
    Box2dBody* body = bodyOf(node);
    box(body, V2f(1.0f, 1.0f));
    ticks(30);
    expectBodyNear(body->position(), V2f(3.0f, 3.0f), 0.01f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-4f);
}

// Outside the animation mode the body's angle may grow past a full turn and stays as set. In that
// mode the tick wraps the body's angle itself, not just the node's.
TEST_F(Box2dBodyTest, InTheAnimationModeALongTurnIsUnwrapped)
{
    Node* node = load(R"(<node name="wheel"><Box2dBody gravityScale="0" /></node>)");
    Box2dBody* body = bodyOf(node);
    body->setAngle(5.0f * Math<float>::PI);
    ticks(1);
    EXPECT_NEAR(body->angle(), 5.0f * Math<float>::PI, 1e-4f);
    the<EditMode>()->setMode(Mode::Animation);
    ticks(1);
    // 5 PI is two full turns and a half. The half may come out as PI or -PI depending on rounding,
    // and both are the same direction, hence the absolute value.
    EXPECT_NEAR(std::fabs(body->angle()), Math<float>::PI, 1e-4f);
}

// The active state has to agree in three places: the component, the b2Body and the interpolator.
// It is changed from the body, from the node and from the XML in turn.
TEST_F(Box2dBodyTest, DeactivationReachesTheInterpolatorAndTheBody)
{
    Node* node = load(R"(<node name="crate"><Box2dBody /><TickInterpolator /></node>)");
    Box2dBody* body = bodyOf(node);
    // The interpolator comes after the body in the XML, so the body has to find it even though it
    // did not exist when the body was added.
    ASSERT_NE(body->tickInterpolator(), nullptr);
    body->setActive(false);
    EXPECT_FALSE(body->active());
    EXPECT_FALSE(body->tickInterpolator()->active());
    EXPECT_FALSE(body->body()->IsEnabled());
    node->setActive(true);
    EXPECT_TRUE(body->body()->IsEnabled());
    EXPECT_TRUE(body->tickInterpolator()->active());

    // An inactive node makes its body inactive at SceneLoaded.
    Node* idle = load(R"(<node name="idle" active="false"><Box2dBody /></node>)");
    EXPECT_FALSE(bodyOf(idle)->body()->IsEnabled());
    // A body made inactive by its Def leaves its node unblended, whichever comes first.
    for (const char* xml : {R"(<node name="a"><Box2dBody active="false" /><TickInterpolator /></node>)",
                            R"(<node name="b"><TickInterpolator /><Box2dBody active="false" /></node>)"}) {
        Node* n = load(xml);
        EXPECT_FALSE(bodyOf(n)->body()->IsEnabled()) << xml;
        EXPECT_FALSE(n->getComponent<TickInterpolator>()->active()) << xml;
    }
}

// Box2D locks its world during a step. From inside a pre-solve event, a placement and a type
// change are refused with a message, while the destruction of a node is accepted and its body
// removed once the step is over.
TEST_F(Box2dBodyTest, ChangesBox2dRefusesInsideAStepAreLoggedAndDestructionWaits)
{
    // Makes the forbidden calls from within the event. The doomed pointer is cleared after use
    // because the event can come more than once and the node may be destroyed only once.
    struct Receiver {
        Box2dBody* body = nullptr;
        Node* doomed = nullptr;
        void on(void*)
        {
            body->setPosition(V2f(50.0f, 50.0f));
            body->setBodyType(b2_staticBody);
            if (doomed) {
                NodeManager::destroy(doomed, false);
                doomed = nullptr;
            }
        }
    };
    Node* floor = load(R"(<node name="floor"><Box2dBody bodyType="static" /></node>)");
    box(bodyOf(floor), V2f(20.0f, 2.0f));
    // At 1.9 the crate sits a little lower than the 2 of the sleep test, so that the boxes touch
    // within the single tick below. The pre-solve event has to be asked for on the body.
    Node* crate = load(R"(<node name="crate" position="0 1.9"><Box2dBody usePreSolveEvent="true" /></node>)");
    box(bodyOf(crate), V2f(2.0f, 2.0f));
    // Filled in the order of its fields: the crate's body, then the floor's node. The event keeps
    // the address, so the receiver has to outlive the tick.
    Receiver receiver{bodyOf(crate), floor};
    Singleton<EventManager>::instance()
        ->getEvent(crate, "onPreSolveCollision")
        ->connectMethod<Receiver, &Receiver::on>(&receiver);
    ticks(1);
    EXPECT_NE(logged().find("placement refused inside a physics step"), std::string::npos) << logged();
    EXPECT_NE(logged().find("a type change refused inside a physics step"), std::string::npos);
    EXPECT_EQ(bodyOf(crate)->bodyType(), b2_dynamicBody);
    // The floor's body went right after the step.
    EXPECT_EQ(Box2dManager::world()->GetBodyCount(), 1);
}

// Code that does not know the body class reaches it through this table of functions, which take a
// plain Component. The test carries a pose through it in both directions.
TEST_F(Box2dBodyTest, TheNodeServicesReachTheBody)
{
    const NodeServices::PhysicsBody& services = NodeServices::physicsBody();
    EXPECT_STREQ(services.className, "Box2dBody");
    Node* node = load(R"(<node name="crate" position="2 3"><Box2dBody gravityScale="0" /></node>)");
    Component* body = bodyOf(node);
    ASSERT_NE(services.position, nullptr);
    expectBodyNear(services.position(body), V2f(2.0f, 3.0f));
    node->setPosition(V2f(7.0f, 8.0f));
    // This direction copies the node's pose to the body, and updateNodeTransformation further down
    // copies the body's to the node. Mixing them up would overwrite the newer pose with the older
    // one.
    services.adaptToNodeTransformation(body, false, false);
    expectBodyNear(services.position(body), V2f(7.0f, 8.0f));
    bodyOf(node)->setAngle(0.5f);
    services.updateNodeTransformation(body);
    EXPECT_FLOAT_EQ(node->rotation(), 0.5f);
    EXPECT_FLOAT_EQ(services.angle(body), 0.5f);
    EXPECT_NE(services.buildHierarchy, nullptr);
    EXPECT_NE(services.flattenHierarchy, nullptr);
}

// With an interpolator the tick only hands it the new pose, and the frame stage later writes a
// blend of the last two poses to the node.
TEST_F(Box2dBodyTest, WithAnInterpolatorTheTickPushesAndTheFrameWrites)
{
    Node* node = load(R"(<node name="crate" position="0 10"><Box2dBody /><TickInterpolator /></node>)");
    Box2dBody* body = bodyOf(node);
    TickInterpolator* interpolator = node->getComponent<TickInterpolator>();
    ASSERT_EQ(body->tickInterpolator(), interpolator);
    // Created: both poses are the node's.
    EXPECT_EQ(interpolator->previousPosition(), V2f(0.0f, 10.0f));
    EXPECT_EQ(interpolator->currentPosition(), V2f(0.0f, 10.0f));
    box(body, V2f(1.0f, 1.0f));

    // Two ticks, because after one the previous pose would still be the start at 10. After two it
    // is the pose of the first tick, strictly between the start and the current one.
    ticks(2);
    EXPECT_EQ(node->position(), V2f(0.0f, 10.0f)); // the tick leaves the node alone
    EXPECT_EQ(interpolator->currentPosition(), body->position());
    EXPECT_LT(interpolator->previousPosition().y, 10.0f);
    EXPECT_GT(interpolator->previousPosition().y, body->position().y);
    // A fraction of 1 puts the blend fully on the current pose, so the node can be compared with
    // the body exactly.
    Singleton<Korrin>::instance()->setTickFraction(1.0);
    ComponentManager::updateComponents(UpdateStage::FrameInterpolate);
    EXPECT_EQ(node->position(), body->position());

    // A direct write makes the interpolator jump, so no old pose is blended in.
    body->setPosition(V2f(-5.0f, 0.0f));
    body->updateNodeTransformation();
    EXPECT_EQ(interpolator->previousPosition(), V2f(-5.0f, 0.0f));

    // A sleeping body pushes nothing.
    body->setAwake(false);
    const V2f kept = interpolator->currentPosition();
    // Plants a pose that the body does not have. If the tick pushed anything, the marker would be
    // gone, and the last check makes sure that it differs from the body's pose in the first place.
    interpolator->jumpTo(V2f(1.0f, 1.0f), 0.0f);
    ticks(1);
    EXPECT_EQ(interpolator->currentPosition(), V2f(1.0f, 1.0f));
    EXPECT_NE(kept, V2f(1.0f, 1.0f));
}

// The camera gets at velocities through a function that takes a node. It has to answer in node
// units, and with zero for a node that has no body.
TEST_F(Box2dBodyTest, CameraTrackingReadsTheBodysVelocity)
{
    Node* node = load(R"(<node name="bird"><Box2dBody gravityScale="0" /></node>)");
    Node* plain = load(R"(<node name="cloud" />)");
    ASSERT_NE(Camera2D::bodyVelocity(), nullptr);
    bodyOf(node)->setVelocity(V2f(3.0f, -1.0f));
    expectBodyNear(Camera2D::bodyVelocity()(node), V2f(3.0f, -1.0f));
    EXPECT_EQ(Camera2D::bodyVelocity()(plain), V2f(0.0f, 0.0f));
}
