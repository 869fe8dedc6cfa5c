// The physics animator on real hinges and sliders: the motor step (error,
// detour, strength, sway, speed ramp, cap and slow-down), the slack of a
// paused animation, sliders scaled by the node, mirroring, and bones that
// reach their targets through the world.
#include "components/animation/RigFixture.h"

#include "components/box2d/Box2dPrismaticJoint.h"
#include "core/EditMode.h"
#include "math/Math.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A static rig with one arm on a hinge at the rig's origin; %s: the hinge's
// attributes, %s: the animator's.
constexpr const char* kRigArm = R"(<node name="rig"><Box2dBody bodyType="static"/>
    <node name="arm" position="1 0" pivot="-1 0"><Box2dBody gravityScale="0"/>
        <Box2dRevoluteJoint %s/><PhysicsAnimator %s/></node></node>)";

// Motor strength 40 and no force adaption unless the attributes say otherwise.
std::string armXml(std::string joint, std::string animator)
{
    if (joint.find("maxMotorForce") == std::string::npos)
        joint += " maxMotorForce=\"40\"";
    if (animator.find("forceAdaption") == std::string::npos)
        animator += " forceAdaption=\"none\"";
    char text[1024];
    std::snprintf(text, sizeof text, kRigArm, joint.c_str(), animator.c_str());
    return text;
}

Node* armRig(const char* joint = "", const char* animator = "")
{
    return JointTest::loadRig(armXml(joint, animator).c_str());
}

// The editor as the kernel's edit mode offers it: a pin and a root torque
// of the test's choosing.
class StandInEditor final : public EditorService {
public:
    bool exists() const override { return true; }
    bool active() const override { return false; }
    void setActive(bool) override {}
    void reset() override {}
    void storeCameraPosition() override {}
    void restoreCameraPosition() override {}
    PoolHandle pinJoint() const override { return pin; }
    PoolHandle pinnedBody() const override { return held; }
    float animationRootTorque() const override { return rootTorque; }
    void refreshPackageList() override {}
    void drop() override {}

    PoolHandle pin, held;
    float rootTorque = 30.0f;
};

class PhysicsAnimatorTest : public RigTest {
protected:
    // The arm's joint at the angle, the animator holding the target through
    // its snapshot keyframe.
    PhysicsAnimator* aim(Node* rig, float angle, float target)
    {
        Node* arm = child(rig, "arm");
        bodyOf(arm)->setAngle(angle);
        bodyOf(arm)->setAwake(true);
        PhysicsAnimator* a = animatorOf(arm);
        a->setRemoteControlled(true, true)->target = target;
        return a;
    }
};

// A static rig with a jointless bone clear of it and a hinge from the rig
// that the test makes hold the bone, as the editor's pin does.
class EditorPinTest : public PhysicsAnimatorTest {
protected:
    void SetUp() override
    {
        PhysicsAnimatorTest::SetUp();
        m_installed = EditMode::setEditor(nullptr);
        m_rig = loadRig(R"(<node name="rig"><Box2dBody bodyType="static"/>
            <node name="pin"><Box2dRevoluteJoint autoCreate="false" maxMotorForce="40"/></node>
            <node name="bone" position="5 0"><Box2dBody gravityScale="0"/><PhysicsAnimator forceAdaption="none"/></node>
        </node>)");
        ASSERT_NE(m_rig, nullptr);
        pin()->setBodyB(bodyOf(bone()));
        pin()->createJoint(false);
        ASSERT_NE(pin()->joint(), nullptr);
    }
    void TearDown() override
    {
        EditMode::setEditor(m_installed);
        the<EditMode>()->resetEditor();
        PhysicsAnimatorTest::TearDown();
    }
    Node* bone() const { return child(m_rig, "bone"); }
    Box2dRevoluteJoint* pin() const { return jointOf(child(m_rig, "pin")); }

    Node* m_rig = nullptr;
    StandInEditor m_editor;

private:
    EditorService* m_installed = nullptr;
};

TEST_F(PhysicsAnimatorTest, RegistersItsPropertiesAndTheForceAdaptionEnum)
{
    const FixedSymbol name = FixedSymbolize("PhysicsAnimator");
    for (const char* p : {"swayFactor", "acceleration", "maxVelocity", "breakExponent", "breakAngle", "forceAdaption",
                          "postureTarget", "animateJoint", "preservePosture", "animationName"})
        EXPECT_NE(ComponentManager::getComponentDefProperty(name, p), nullptr) << p;
    for (const char* p : {"swayFallOff", "swayAngle", "modelInertia", "lastDelta", "updatePostureTarget"}) {
        EXPECT_NE(ComponentManager::getComponentProperty(name, p), nullptr) << p;
        EXPECT_EQ(ComponentManager::getComponentDefProperty(name, p), nullptr) << p;
    }
    const Enum* adaption = Enum::get(PhysicsAnimator::ForceAdaptionEnumId);
    ASSERT_NE(adaption, nullptr);
    Node* rig = armRig("", "forceAdaption=\"mass\"");
    EXPECT_EQ(animatorOf(child(rig, "arm"))->forceAdaption(), u32(PhysicsAnimator::Mass));
}

// The first motor steps from a joint angle towards a target: the error the
// short way round (or past the forbidden range), the ramped speed with its
// cap, and the slow-down near the target.
TEST_F(PhysicsAnimatorTest, TheMotorStepTakesTheShortWayRampsCapsAndSlowsDown)
{
    struct Case {
        const char* name;
        const char* animator;
        float angle, target;
        float delta;
        float speed1, speed2; // motor speeds of the first two steps
    };
    const float ramp = 1000.0f / 180.0f;
    const Case cases[] = {
        // Within breakAngle 1 of the target: slowed by the error.
        {"acrossPi", "", 3.0f, -3.0f, Math<float>::TWO_PI - 6.0f, ramp * (Math<float>::TWO_PI - 6.0f),
         10.0f * (Math<float>::TWO_PI - 6.0f)},
        {"ramp", "", 0.0f, 2.0f, 2.0f, ramp, 10.0f},
        {"backwards", "", 0.0f, -2.0f, -2.0f, -ramp, -10.0f},
        {"slowDown", "breakAngle=\"1\" breakExponent=\"2\"", 0.0f, 0.5f, 0.5f, ramp * 0.25f, 10.0f * 0.25f},
        {"oneTickAway", "", 0.0f, 0.01f, 0.01f, 0.01f * 0.01f * 180.0f, 0.01f * 0.01f * 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* rig = armRig("", c.animator);
        PhysicsAnimator* a = aim(rig, c.angle, c.target);
        Box2dRevoluteJoint* j = jointOf(child(rig, "arm"));
        motorStep();
        EXPECT_NEAR(a->lastDelta(), c.delta, 1e-4f);
        EXPECT_NEAR(j->motorSpeed(), c.speed1, 1e-3f);
        motorStep();
        EXPECT_NEAR(j->motorSpeed(), c.speed2, 1e-3f);
        rig->destroyCallback();
        NodeManager::update();
    }
}

TEST_F(PhysicsAnimatorTest, AShortWayThroughTheForbiddenRangeGoesTheLongWay)
{
    // Limits (-0.5, 2.5): from 2.4 to -0.4 the short way (through pi) is
    // outside the limits; the motor turns back through 0 instead.
    Node* rig = armRig("limitEnabled=\"true\" lowerLimit=\"-0.5\" upperLimit=\"2.5\"");
    PhysicsAnimator* a = aim(rig, 2.4f, -0.4f);
    motorStep();
    EXPECT_NEAR(a->lastDelta(), -2.8f, 1e-4f);
    EXPECT_LT(jointOf(child(rig, "arm"))->motorSpeed(), 0.0f);
}

TEST_F(PhysicsAnimatorTest, SwayHoldsABoneNearItsTargetWithItsFallOffShare)
{
    Node* rig = armRig("", "swayFactor=\"0.5 0.25\"");
    Box2dRevoluteJoint* j = jointOf(child(rig, "arm"));
    const struct {
        float error, share;
    } cases[] = {{0.0f, 0.25f}, {0.25f, 0.625f}, {0.5f, 1.0f}, {1.5f, 1.0f}, {-0.25f, 0.625f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        aim(rig, 0.0f, c.error);
        motorStep();
        EXPECT_NEAR(j->maxMotorForce(), 40.0f * c.share, 1e-3f);
        EXPECT_FLOAT_EQ(j->savedMaxMotorForce(), 40.0f);
    }
}

TEST_F(PhysicsAnimatorTest, ABrokenTargetNeverReachesTheMotor)
{
    Node* rig = armRig();
    Box2dRevoluteJoint* j = jointOf(child(rig, "arm"));
    aim(rig, 0.0f, 1.0f);
    motorStep();
    const float speed = j->motorSpeed();
    const float force = j->maxMotorForce();
    mark();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        aim(rig, 0.0f, bad);
        motorStep();
        EXPECT_FLOAT_EQ(j->motorSpeed(), speed);
        EXPECT_FLOAT_EQ(j->maxMotorForce(), force);
    }
    EXPECT_EQ(logged().find("broken"), std::string::npos) << logged();
}

TEST_F(PhysicsAnimatorTest, APausedAnimationBetweenKeyframesLeavesTheHingeSlackAFinishedOneDrives)
{
    physicsAnimation("swing", {{0, 0.0f}, {30, 1.0f}});
    Node* rig = armRig();
    Node* arm = child(rig, "arm");
    PhysicsAnimator* a = animatorOf(arm);
    Box2dRevoluteJoint* j = jointOf(arm);
    a->playAnimation(Symbolize("swing"));
    at(0.5);
    motorStep();
    EXPECT_GT(j->maxMotorForce(), 0.0f);

    a->setPause(true);
    motorStep();
    EXPECT_FLOAT_EQ(j->maxMotorForce(), 0.0f);
    EXPECT_FLOAT_EQ(j->motorSpeed(), 0.0f);

    a->setPause(false);
    at(2.0);
    motorStep(); // reaches the last keyframe and finishes
    EXPECT_TRUE(a->animationFinished());
    motorStep();
    EXPECT_FLOAT_EQ(j->maxMotorForce(), 40.0f);
    EXPECT_GT(j->motorSpeed(), 0.0f);
}

TEST_F(PhysicsAnimatorTest, ABoneReachesAKeyframedAngle)
{
    physicsAnimation("raise", {{0, 0.8f}, {30, 0.8f}});
    Node* rig = armRig("maxMotorForce=\"200\"");
    Node* arm = child(rig, "arm");
    animatorOf(arm)->playAnimation(Symbolize("raise"));
    run(2.0);
    EXPECT_NEAR(jointOf(arm)->jointAngle(), 0.8f, 0.02f);
    EXPECT_NEAR(bodyOf(arm)->angle(), 0.8f, 0.02f);
}

TEST_F(PhysicsAnimatorTest, AJointlessBoneTurnsToAWorldAngleByTorque)
{
    physicsAnimation("turn", {{0, 1.2f}, {30, 1.2f}});
    Node* bone = loadRig(R"(<node name="bone"><Box2dBody gravityScale="0" angularDamping="4"/>
        <PhysicsAnimator forceAdaption="none"/></node>)");
    PhysicsAnimator* a = animatorOf(bone);
    EXPECT_EQ(a->joint(), nullptr);
    a->playAnimation(Symbolize("turn"));
    run(4.0);
    EXPECT_NEAR(bodyOf(bone)->angle(), 1.2f, 0.05f);
    EXPECT_NEAR(bodyOf(bone)->position().x, 0.0f, 1e-3f);
}

TEST_F(PhysicsAnimatorTest, ASliderTargetIsScaledByTheNodesWorldScale)
{
    Node* rig = loadRig(R"(<node name="rig"><Box2dBody bodyType="static"/>
        <node name="slide" scale="0.5 0.5"><Box2dBody gravityScale="0"/>
            <Box2dPrismaticJoint axisAngle="0" axisLength="1" maxMotorForce="100"/><PhysicsAnimator/></node></node>)");
    Node* slide = child(rig, "slide");
    PhysicsAnimator* a = animatorOf(slide);
    EXPECT_EQ(a->forceAdaption(), u32(PhysicsAnimator::Mass));
    bodyOf(slide)->setAwake(true);
    a->setRemoteControlled(true, true)->target = 2.0f;
    run(2.0);
    EXPECT_NEAR(jointOf<Box2dPrismaticJoint>(slide)->jointTranslation(), 1.0f, 0.02f);
}

TEST_F(PhysicsAnimatorTest, AfterAFlipAHingeOutsideItsLimitsIsSetToTheViolatedOne)
{
    const struct {
        float angle, expected;
    } cases[] = {{-1.0f, -0.5f}, {1.5f, 1.0f}, {0.3f, 0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        Node* rig = armRig("limitEnabled=\"true\" lowerLimit=\"-0.5\" upperLimit=\"1\"");
        Node* arm = child(rig, "arm");
        bodyOf(arm)->setAngle(c.angle);
        the<EventManager>()->emitNodeEvent(rig, "flipped", nullptr);
        EXPECT_NEAR(bodyOf(arm)->angle(), c.expected, 1e-4f);
        rig->destroyCallback();
        NodeManager::update();
    }
}

TEST_F(PhysicsAnimatorTest, MirroredNodesFlipTheirAngles)
{
    Node* rig = armRig();
    Node* arm = child(rig, "arm");
    PhysicsAnimator* a = animatorOf(arm);
    EXPECT_FLOAT_EQ(a->getFlippedAngle(0.4f), 0.4f);
    arm->setScale(V2f(-1.0f, 1.0f));
    EXPECT_FLOAT_EQ(a->getFlippedJointAngle(0.4f), -0.4f);
    EXPECT_FLOAT_EQ(a->getFlippedWorldAngle(0.4f), -0.4f);
    arm->setScale(V2f(1.0f, -1.0f));
    EXPECT_FLOAT_EQ(a->getFlippedJointAngle(0.4f), -0.4f);
    EXPECT_NEAR(a->getFlippedWorldAngle(0.4f), Math<float>::PI - 0.4f, 1e-6f);
}

TEST_F(PhysicsAnimatorTest, KeepingAPostureHoldsTheAngleTakenAtLevelStart)
{
    physicsAnimation("swing", {{0, 1.0f}, {30, -1.0f}});
    const std::string text = armXml("maxMotorForce=\"200\"", "preservePosture=\"true\" animationName=\"swing\"");
    Node* rig = loadRig(text.c_str(), V2f(1.0f, 1.0f), [](Node* r) { bodyOf(r->getChildByPath("arm"))->setAngle(0.3f); });
    Node* arm = child(rig, "arm");
    PhysicsAnimator* a = animatorOf(arm);
    rig->callInit(nullptr, InitStage::LevelStarted, true);
    EXPECT_TRUE(a->isKeepingPosture());
    EXPECT_TRUE(a->isRemoteControlled());
    EXPECT_NEAR(a->postureTarget(), 0.3f, 1e-4f);
    EXPECT_NEAR(static_cast<PhysicsAnimator::Def*>(a->def())->postureTarget, 0.3f, 1e-4f);
    run(1.0);
    EXPECT_NEAR(jointOf(arm)->jointAngle(), 0.3f, 0.02f);

    // Let go: the animation plays again and swings the arm towards its
    // first keyframe (the arm fell asleep while held; something wakes it).
    a->setPreservePosture(false);
    EXPECT_FALSE(a->isRemoteControlled());
    bodyOf(arm)->setAwake(true);
    run(0.2);
    EXPECT_GT(jointOf(arm)->jointAngle(), 0.4f);
}

} // namespace

namespace {

// The joint and the body are held by handle: removed, they are gone, and the
// animator carries on without them (clean under ASan).
TEST_F(PhysicsAnimatorTest, ARemovedJointOrBodyIsNoLongerDriven)
{
    Node* rig = armRig();
    Node* arm = child(rig, "arm");
    PhysicsAnimator* a = aim(rig, 0.0f, 1.0f);
    arm->removeComponent(jointOf(arm), true);
    EXPECT_EQ(a->joint(), nullptr);
    motorStep(); // torque mode on the body now
    arm->removeComponent(bodyOf(arm), true);
    EXPECT_EQ(a->body(), nullptr);
    motorStep();
    a->updateAnimation(1.0f, 0.0f);
    Animation::Keyframe k;
    a->takeSnapshot(&k);
    EXPECT_FLOAT_EQ(k.target, 0.0f);
}

} // namespace

// The animation editor's pin takes a jointless bone's motor step while the
// editor is in the animation mode and the pin holds that bone; otherwise the
// bone is turned by torque and the pin's motor is left alone.
TEST_F(EditorPinTest, TheEditorsPinDrivesTheBoneItHoldsInTheAnimationMode)
{
    struct Case {
        const char* name;
        bool editor;
        Mode::Tag mode;
        bool holdsTheBone;
        bool throughThePin;
    };
    const Case cases[] = {
        {"no editor", false, Mode::Animation, true, false},
        {"animation mode, bone held", true, Mode::Animation, true, true},
        {"select mode", true, Mode::Select, true, false},
        {"another body held", true, Mode::Animation, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pin()->setMotorSpeed(0.0f);
        bodyOf(bone())->setAngle(0.0f);
        m_editor.pin = pin()->handle;
        m_editor.held = c.holdsTheBone ? bodyOf(bone())->handle : bodyOf(m_rig)->handle;
        EditMode::setEditor(c.editor ? &m_editor : nullptr);
        the<EditMode>()->setMode(c.mode);
        bodyOf(bone())->setAwake(true);
        animatorOf(bone())->setRemoteControlled(true, true)->target = 1.2f;
        motorStep();
        if (c.throughThePin)
            EXPECT_GT(pin()->motorSpeed(), 0.0f);
        else
            EXPECT_EQ(pin()->motorSpeed(), 0.0f);
    }
}

// While the animation editor edits a jointless bone, the bone is turned with
// the editor's root torque instead of its keyframe's strength.
TEST_F(EditorPinTest, AnEditedJointlessBoneTurnsWithTheEditorsRootTorque)
{
    physicsAnimation("turn", {{0, 1.2f}, {30, 1.2f}});
    struct Case {
        const char* name;
        bool editor;
        float rootTorque;
        bool turns;
    };
    const Case cases[] = {
        {"no editor: the keyframe's strength", false, 0.0f, true},
        {"root torque 0", true, 0.0f, false},
        {"root torque 30", true, 30.0f, true},
    };
    float x = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_editor.rootTorque = c.rootTorque;
        EditMode::setEditor(c.editor ? &m_editor : nullptr);
        // A bone of its own, clear of the others.
        x += 10.0f;
        const std::string xml = "<node name=\"edited\" position=\"" + std::to_string(x) +
                                R"( 0"><Box2dBody gravityScale="0"/><PhysicsAnimator forceAdaption="none"/></node>)";
        Node* edited = loadRig(xml.c_str());
        ASSERT_NE(edited, nullptr);
        Box2dBody* body = bodyOf(edited);
        PhysicsAnimator* a = animatorOf(edited);
        a->playAnimation(Symbolize("turn"));
        a->setEdited(true);
        ASSERT_EQ(a->playbackState(), NodeAnimator::Edited);
        // A step takes what starting the animation applied; the bone starts still.
        Box2dManager::update(float(Korrin::TICK_DURATION));
        body->setAngle(0.0f);
        body->setAngularVelocity(0.0f);
        a->updateAnimation(1.0f, 0.0f);
        Box2dManager::update(float(Korrin::TICK_DURATION));
        if (c.turns)
            EXPECT_GT(body->angularVelocity(), 0.0f);
        else
            EXPECT_EQ(body->angularVelocity(), 0.0f);
    }
}
