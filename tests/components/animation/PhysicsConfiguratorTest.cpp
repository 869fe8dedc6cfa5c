// The configurator pushing settings down a rig, and the remote control
// steering a bone's world angle.
#include "components/animation/RigFixture.h"

#include "components/animation/PhysicsConfigurator.h"
#include "components/animation/PhysicsRemoteControl.h"
#include "components/box2d/Box2dFixture.h"
#include "gameflow/SavegameManager.h"
#include "math/Math.h"

#include <cstdio>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A chain of three hinged bones under a static root; %s: the configurator's
// attributes on the first bone, %s: a nested configurator on the second.
constexpr const char* kChain = R"(<node name="rig"><Box2dBody bodyType="static"/>
    <node name="a" position="0 -1"><Box2dBody/><Box2dFixture/><Box2dRevoluteJoint/><PhysicsAnimator/>
        <PhysicsConfigurator %s/>
        <node name="b" position="0 -2"><Box2dBody/><Box2dFixture/><Box2dRevoluteJoint/><PhysicsAnimator/>%s
            <node name="c" position="0 -3"><Box2dBody/><Box2dFixture/><Box2dRevoluteJoint/><PhysicsAnimator/>
            </node></node></node></node>)";

// Each test loads a bone chain from XML, takes it to LevelStarted and reads back what the
// configurator wrote into joints, animators, fixtures and bodies. No test here steps the world, so
// the values read are those pushed down, not results of physics.
class PhysicsConfiguratorTest : public RigTest {
protected:
    // Fills both slots of kChain, so attributes must be plain XML attributes and nested whole
    // elements, or empty.
    Node* chain(const char* attributes, const char* nested = "")
    {
        // snprintf cuts off what does not fit, which would leave broken XML; longer attributes
        // need a larger buffer.
        char text[2048];
        std::snprintf(text, sizeof text, kChain, attributes, nested);
        Node* rig = loadRig(text);
        // The tests read forces as soon as this returns, so the rig is brought to its started
        // state here.
        rig->callInit(nullptr, InitStage::LevelStarted, true);
        return rig;
    }
    // The path is made of node names below the rig joined by dots, such as "a.b.c" for the deepest
    // bone.
    static float saved(Node* rig, const char* path) { return jointOf(child(rig, path))->savedMaxMotorForce(); }
    // Gives the outer configurator on bone a, even where a nested one sits on b.
    static PhysicsConfigurator* configurator(Node* rig) { return child(rig, "a")->getComponent<PhysicsConfigurator>(); }
};

TEST_F(PhysicsConfiguratorTest, TheForceFallsOffWithDepth)
{
    // Each level divides the force by 1 + fallOff. With no attributes the results match 30 and
    // 0.2: 30, 30 / 1.2 = 25, 25 / 1.2 = 20.8333. A fallOff of 1 halves it: 10, 5, 2.5.
    const struct {
        const char* attributes;
        float a, b, c;
    } cases[] = {{"", 30.0f, 25.0f, 20.8333f}, {"fallOff=\"0\"", 30.0f, 30.0f, 30.0f}, {"maxForce=\"10\" fallOff=\"1\"", 10.0f, 5.0f, 2.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        Node* rig = chain(c.attributes);
        EXPECT_NEAR(saved(rig, "a"), c.a, 1e-3f);
        EXPECT_NEAR(saved(rig, "a.b"), c.b, 1e-3f);
        EXPECT_NEAR(saved(rig, "a.b.c"), c.c, 1e-3f);
        // The next case loads a rig with the same node names, so this one is destroyed and the
        // node manager updated first.
        rig->destroyCallback();
        NodeManager::update();
    }
}

TEST_F(PhysicsConfiguratorTest, ItSetsUpTheAnimatorsAndMotors)
{
    Node* rig = chain("maxVelocity=\"4\" swayFactor=\"0.5\"");
    for (const char* path : {"a", "a.b", "a.b.c"}) {
        SCOPED_TRACE(path);
        PhysicsAnimator* animator = animatorOf(child(rig, path));
        // Neither the rig nor the attributes ask for an adaption; the configurator brings Mass
        // itself, down to bone c.
        EXPECT_EQ(animator->forceAdaption(), u32(PhysicsAnimator::Mass));
        EXPECT_FLOAT_EQ(animator->maxVelocity(), 4.0f);
        EXPECT_FLOAT_EQ(animator->swayFactor().y, 0.5f);
        EXPECT_TRUE(jointOf(child(rig, path))->motorEnabled());
    }
}

TEST_F(PhysicsConfiguratorTest, ANestedConfiguratorOwnsItsSubtree)
{
    // The inner configurator starts afresh at its own bone: b gets the full 100 rather than 30 /
    // 1.2 = 25, and c the same because its fallOff is 0.
    Node* rig = chain("", "<PhysicsConfigurator maxForce=\"100\" fallOff=\"0\"/>");
    EXPECT_NEAR(saved(rig, "a"), 30.0f, 1e-3f);
    EXPECT_NEAR(saved(rig, "a.b"), 100.0f, 1e-3f);
    EXPECT_NEAR(saved(rig, "a.b.c"), 100.0f, 1e-3f);
    // A change of the outer one after level start still stops at the inner.
    configurator(rig)->setMaxForce(60.0f);
    EXPECT_NEAR(saved(rig, "a"), 60.0f, 1e-3f);
    // Had the outer change passed through, b would hold 60 / 1.2 = 50.
    EXPECT_NEAR(saved(rig, "a.b"), 100.0f, 1e-3f);
}

TEST_F(PhysicsConfiguratorTest, AnOverriddenForceLastsUntilTheNextSave)
{
    Node* rig = chain("");
    PropertyBase* override = ComponentManager::getComponentProperty(FixedSymbolize("PhysicsConfigurator"), "overrideMaxForce");
    ASSERT_NE(override, nullptr);
    // setValue takes the address of the value, so the number needs a variable of the property's
    // type.
    float hundred = 100.0f;
    override->setValue(configurator(rig), &hundred);
    EXPECT_NEAR(saved(rig, "a"), 100.0f, 1e-3f);
    // The override runs through the same fall-off as the configured force.
    EXPECT_NEAR(saved(rig, "a.b"), 100.0f / 1.2f, 1e-3f);
    EXPECT_FLOAT_EQ(configurator(rig)->maxForce(), 30.0f); // the saved one stays
    // Emitting the event by hand stands for a finished save; the forces then fall back to the
    // configured 30 and its fall-off.
    the<EventManager>()->getEvent(Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_NEAR(saved(rig, "a"), 30.0f, 1e-3f);
    EXPECT_NEAR(saved(rig, "a.b"), 25.0f, 1e-3f);
}

TEST_F(PhysicsConfiguratorTest, CollisionListsNoneClearsEmptyLeaves)
{
    Node* rig = chain("");
    auto* fixture = child(rig, "a.b")->getComponent<Box2dFixture>();
    // A value set by hand shows whether the configurator writes to the fixture at all.
    fixture->setCollisionCategory(u16(8));
    configurator(rig)->setCollisionCategories({});
    EXPECT_EQ(fixture->collisionCategoryBits(), u16(8));
    configurator(rig)->setCollisionCategories({FixedSymbolize("player"), FixedSymbolize("grabber")});
    // The list replaces the old bits; adding to them would give 8 + 5 = 13.
    EXPECT_EQ(fixture->collisionCategoryBits(), u16(5));
    configurator(rig)->setCollisionCategories({FixedSymbolize("none")});
    EXPECT_EQ(fixture->collisionCategoryBits(), u16(0));
    // "none" reads back as itself, so a save keeps it.
    ASSERT_EQ(configurator(rig)->collisionCategories().size(), 1u);
    EXPECT_EQ(std::string(configurator(rig)->collisionCategories()[0].c_str()), "none");
}

TEST_F(PhysicsConfiguratorTest, BodiesTakeTheGravityScaleButKeepTheSavedOne)
{
    Node* rig = chain("gravityScale=\"0.5\"");
    Box2dBody* body = bodyOf(child(rig, "a.b"));
    EXPECT_FLOAT_EQ(body->gravityScale(), 0.5f);
    // The body's own scale was left at its default, and syncing brings that 1.0 back over the
    // pushed 0.5.
    body->onSync(nullptr);
    EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
}

// ---- Remote control

class PhysicsRemoteControlTest : public RigTest {};

TEST_F(PhysicsRemoteControlTest, TheKeptAngleTurnsTowardsTheRootsMotion)
{
    Node* rig = loadRig(R"(<node name="rig"><Box2dBody gravityScale="0"/>
        <node name="head" position="1 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/><PhysicsAnimator/>
            <PhysicsRemoteControl faceRootVelocity="true" rootVelocityMixFactor="0.5"/></node></node>)");
    rig->callInit(nullptr, InitStage::LevelStarted, true);
    Node* head = child(rig, "head");
    PhysicsAnimator* animator = animatorOf(head);
    auto* remote = head->getComponent<PhysicsRemoteControl>();
    EXPECT_TRUE(animator->isKeepingPosture());
    EXPECT_EQ(remote->rootBody(), bodyOf(rig));

    // At rest: the configured angle stays.
    ComponentManager::updateComponents(UpdateStage::TickControl);
    // A root without velocity gives no direction to turn to.
    EXPECT_FLOAT_EQ(animator->postureWorldAngle(), 0.0f);

    bodyOf(rig)->setVelocity(V2f(0.0f, 3.0f));
    ComponentManager::updateComponents(UpdateStage::TickControl);
    // Moving straight up points to PI / 2; a mix factor of 0.5 goes half way there from the
    // configured 0, to PI / 4.
    EXPECT_NEAR(animator->postureWorldAngle(), Math<float>::PI / 4.0f, 1e-5f);
    // The mixed angle goes to the animator alone; the configured one must stay as the base for the
    // next tick.
    EXPECT_FLOAT_EQ(remote->postureWorldAngle(), 0.0f);

    // Deactivated: the bone goes back to its animation.
    remote->setActive(false);
    EXPECT_FALSE(animator->isKeepingPosture());
    // The sentinel, not an angle of 0, marks that no world angle is kept.
    EXPECT_EQ(animator->postureWorldAngle(), PhysicsAnimator::NoWorldAngle);
}

TEST_F(PhysicsRemoteControlTest, ABoneKeepsAWorldAngleThroughItsHinge)
{
    Node* rig = loadRig(R"(<node name="rig"><Box2dBody bodyType="static"/>
        <node name="head" position="1 0" pivot="-1 0"><Box2dBody gravityScale="0"/>
            <Box2dRevoluteJoint maxMotorForce="200"/><PhysicsAnimator forceAdaption="none"/>
            <PhysicsRemoteControl postureWorldAngle="0.7"/></node></node>)");
    rig->callInit(nullptr, InitStage::LevelStarted, true);
    Node* head = child(rig, "head");
    EXPECT_NEAR(animatorOf(head)->postureWorldAngle(), 0.7f, 1e-6f);
    // Box2D does not move sleeping bodies, so the head is woken before the ticks run.
    bodyOf(head)->setAwake(true);
    run(2.0);
    // The motor has to turn the bone there against a real joint, hence a tolerance of 0.02
    // radians.
    EXPECT_NEAR(bodyOf(head)->angle(), 0.7f, 0.02f);
}

} // namespace
