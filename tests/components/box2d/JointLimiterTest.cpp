// The joint limiter on real hinges (bands, events, motion, jam) and the
// posture keeper on a small rig of physics animators (posture at level
// start, weakening on "rip").
#include "components/box2d/JointFixture.h"

#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dJointLimiter.h"
#include "components/box2d/PostureKeeper.h"

#include <cstdio>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A lever on a hinge at the rig's origin; %s: the limiter's attributes.
constexpr const char* kLever = R"(<node name="rig"><Box2dBody bodyType="static"/>
    <node name="lever"><Box2dBody gravityScale="0"/>
        <Box2dRevoluteJoint name="hinge" lowerLimit="-1" upperLimit="1"/><Box2dJointLimiter %s/></node></node>)";

// The position a band event carries (valid only during the call).
struct PositionRecorder {
    float position = 0.0f;
    void on(void* payload) { position = *static_cast<const float*>(payload); }
};

// Poses the lever directly by angle or angular velocity and then runs the limiter's frame update.
// No test here calls Box2dManager::update, so each expected position follows from the value just
// set.
class JointLimiterTest : public JointTest {
protected:
    // Loads the rig with an empty attribute string, so the limiter runs on its defaults. The
    // recorders are attached after loading and therefore count only what a test itself causes.
    void SetUp() override
    {
        JointTest::SetUp();
        char text[1024];
        std::snprintf(text, sizeof text, kLever, "");
        rig = loadRig(text);
        lever = child(rig, "lever");
        limiter = lever->getComponent<Box2dJointLimiter>();
        hinge = jointOf(lever);
        lower.listen(lever, "lowerLimitReached");
        upper.listen(lever, "upperLimitReached");
        moving.listen(lever, "jointMoving");
        stopped.listen(lever, "jointStopped");
    }

    // The lever at the angle, then one frame of the limiter.
    void frameAt(float angle)
    {
        // The hinge's other body is the static root, which is never turned, so the lever's angle
        // is also the joint's position.
        bodyOf(lever)->setAngle(angle);
        ComponentManager::updateComponents(UpdateStage::FrameLogic);
    }
    // Sets only the speed; the angle stays where it was, so the motion state can change without
    // the lever leaving its place between the bands.
    void frameTurning(float speed)
    {
        bodyOf(lever)->setAngularVelocity(speed);
        ComponentManager::updateComponents(UpdateStage::FrameLogic);
    }

    Node* rig = nullptr;
    Node* lever = nullptr;
    Box2dJointLimiter* limiter = nullptr;
    Box2dRevoluteJoint* hinge = nullptr;
    EventRecorder lower, upper, moving, stopped;
};

TEST_F(JointLimiterTest, FindsItsTargetByNameOrTakesTheNodesJoint)
{
    // The XML names no target, yet target() reports the hinge: the limiter takes over the name of
    // the joint it found.
    EXPECT_EQ(limiter->targetJoint(), hinge);
    EXPECT_EQ(limiter->target(), Symbolize("hinge"));
    limiter->setTarget(Symbolize("noSuchJoint"));
    EXPECT_EQ(limiter->targetJoint(), hinge); // the last joint on the node
    // With no joint on the node there is nothing to fall back to, and the given name "x" is
    // cleared as well.
    Node* bare = loadRig(R"(<node name="bare"><Box2dBody/><Box2dJointLimiter target="x"/></node>)");
    EXPECT_EQ(bare->getComponent<Box2dJointLimiter>()->targetJoint(), nullptr);
    EXPECT_EQ(bare->getComponent<Box2dJointLimiter>()->target(), EmptySymbol);
}

// Lower band: limit + threshold >= p; upper band strictly p > limit - threshold.
TEST_F(JointLimiterTest, TheBandsInsideTheLimitsCountAsReached)
{
    // The default threshold lies between 0.005 and 0.02, since -0.995 counts as reached and -0.98
    // does not. The -1.2 row lies beyond the limit itself: the lower band has no outer edge, so
    // overshoot still counts.
    const struct {
        float angle;
        bool lower, upper;
    } cases[] = {{-0.995f, true, false}, {-0.98f, false, false}, {-1.2f, true, false}, {0.995f, false, true},
                 {0.98f, false, false},  {0.0f, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        frameAt(c.angle);
        EXPECT_EQ(limiter->lowerLimitReached(), c.lower);
        EXPECT_EQ(limiter->upperLimitReached(), c.upper);
    }
}

// With limits of -1 and 1 and a threshold of 0.25, the lower test is -1 + 0.25 >= -0.75, which
// holds, and the upper one is 0.75 > 1 - 0.25, which does not. Powers of two keep both sides free
// of rounding, so the comparison operator alone decides.
TEST_F(JointLimiterTest, TheUpperTestIsStrictTheLowerIsNot)
{
    // Exactly on the band's edge; a threshold of a quarter is exact in floats.
    limiter->setTarget(Symbolize("hinge"));
    PropertyBase* threshold = ComponentManager::getComponentProperty(FixedSymbolize("Box2dJointLimiter"), "threshold");
    ASSERT_NE(threshold, nullptr);
    float quarter = 0.25f;
    // setValue reads the new value through a pointer, hence the named local instead of a literal.
    threshold->setValue(limiter, &quarter);
    hinge->setLimits(-1.0f, 1.0f);
    frameAt(-0.75f);
    EXPECT_TRUE(limiter->lowerLimitReached());
    frameAt(0.75f);
    EXPECT_FALSE(limiter->upperLimitReached());
}

// The event marks the step from outside to inside. The angles -0.999 and -0.997 stay in the band
// and add nothing; 0 leaves it and arms the event again, so -1 makes the second call. The upper
// band keeps its own state and counts separately.
TEST_F(JointLimiterTest, EachBandEntrySendsOneEventWithThePosition)
{
    PositionRecorder carried;
    the<EventManager>()->getEvent(lever, "lowerLimitReached")->connectMethod<PositionRecorder, &PositionRecorder::on>(
        &carried);
    frameAt(-0.995f);
    ASSERT_EQ(lower.calls, 1);
    // The tolerance is tight enough to tell the joint's real position, -0.995, from the limit, -1.
    EXPECT_NEAR(carried.position, -0.995f, 1e-4f);
    frameAt(-0.999f);
    frameAt(-0.997f);
    EXPECT_EQ(lower.calls, 1);
    frameAt(0.0f); // leaving sends nothing
    EXPECT_EQ(lower.calls, 1);
    frameAt(-1.0f);
    EXPECT_EQ(lower.calls, 2);
    frameAt(0.999f);
    frameAt(0.999f);
    EXPECT_EQ(upper.calls, 1);
}

TEST_F(JointLimiterTest, MotionStartsAndStopsOnlyPastTheThreshold)
{
    frameTurning(0.5f); // exactly the threshold: nothing
    EXPECT_EQ(moving.calls, 0);
    frameTurning(0.6f);
    EXPECT_EQ(moving.calls, 1);
    // This event hands over the limiter itself, unlike the band events, whose payload is a float.
    EXPECT_EQ(moving.last, limiter);
    EXPECT_TRUE(limiter->moving());
    frameTurning(-0.5f); // still at the threshold: still moving
    EXPECT_EQ(stopped.calls, 0);
    frameTurning(0.1f);
    EXPECT_EQ(stopped.calls, 1);
    EXPECT_FALSE(limiter->moving());
    frameTurning(-0.7f);
    EXPECT_EQ(moving.calls, 2);
}

// Jamming replaces both limits with the current position and switches the limit on. Unjamming must
// give back three things: the two limits and the enabled flag, which was off before.
TEST_F(JointLimiterTest, JamClosesTheLimitsOnThePositionAndUnjamRestoresThem)
{
    // An unjam without a jam gives nothing back.
    limiter->unjam();
    EXPECT_FLOAT_EQ(hinge->lowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(hinge->upperLimit(), 1.0f);
    EXPECT_FALSE(hinge->limitEnabled());

    bodyOf(lever)->setAngle(0.3f);
    limiter->jam();
    EXPECT_TRUE(limiter->jammed());
    EXPECT_NEAR(hinge->lowerLimit(), 0.3f, 1e-5f);
    EXPECT_NEAR(hinge->upperLimit(), 0.3f, 1e-5f);
    EXPECT_TRUE(hinge->limitEnabled());
    // Asks the Box2D joint too, since the component's own flag could change without reaching the
    // simulation.
    EXPECT_TRUE(hinge->revoluteJoint()->IsLimitEnabled());
    limiter->unjam();
    EXPECT_FALSE(limiter->jammed());
    EXPECT_FLOAT_EQ(hinge->lowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(hinge->upperLimit(), 1.0f);
    EXPECT_FALSE(hinge->limitEnabled());

    // Deactivating a jammed limiter frees the joint.
    limiter->jam();
    // Deactivation has to undo the jam by itself; otherwise the hinge would stay locked with no
    // active limiter to free it.
    limiter->setActive(false);
    EXPECT_FALSE(limiter->jammed());
    EXPECT_FALSE(hinge->limitEnabled());
    EXPECT_FLOAT_EQ(hinge->upperLimit(), 1.0f);
}

// The limiter accepts a distance joint as its target but gets zero for its position, speed and
// limits. Both band tests then hold for a positive threshold t: 0 + t >= 0 and 0 > 0 - t.
TEST_F(JointLimiterTest, ADistanceJointReadsNothing)
{
    Node* r = loadRig(R"(<node name="r2"><Box2dBody bodyType="static"/>
        <node name="bob" position="0 -2"><Box2dBody gravityScale="0"/><Box2dDistanceJoint/>
            <Box2dJointLimiter movingThreshold="0.1"/></node></node>)");
    Node* bob = child(r, "bob");
    auto* l = bob->getComponent<Box2dJointLimiter>();
    ASSERT_NE(l->targetJoint(), nullptr);
    EventRecorder bobMoving;
    bobMoving.listen(bob, "jointMoving");
    // Linear and angular speed are both far above the threshold of 0.1, so a limiter that read
    // either one would send jointMoving.
    bodyOf(bob)->setVelocity(V2f(5.0f, 0.0f));
    bodyOf(bob)->setAngularVelocity(5.0f);
    ComponentManager::updateComponents(UpdateStage::FrameLogic);
    EXPECT_EQ(bobMoving.calls, 0);
    // Position 0 against limits 0: inside both bands.
    EXPECT_TRUE(l->lowerLimitReached());
    EXPECT_TRUE(l->upperLimitReached());
}

// The limiter must notice that its joint is gone instead of keeping the old pointer. An angle of
// -1 would normally enter the lower band, and here it sends nothing.
TEST_F(JointLimiterTest, ARemovedTargetIsLeftAlone)
{
    lever->removeComponent(hinge, true);
    EXPECT_EQ(limiter->targetJoint(), nullptr);
    frameAt(-1.0f);
    EXPECT_EQ(lower.calls, 0);
    limiter->jam();
    EXPECT_FALSE(limiter->jammed());
    // These two calls have no expectation after them; they only have to return with no joint to
    // restore.
    limiter->unjam();
    limiter->setActive(false);
}

// ---- Posture keeper

// root (static) -> upper -> lower -> tip, each on a hinge with an animator.
constexpr const char* kKeeperRig = R"(<node name="rig"><Box2dBody bodyType="static"/><PostureKeeper %s/>
    <node name="upper" position="0 -1"><Box2dBody gravityScale="0"/>
        <Box2dRevoluteJoint maxMotorForce="50"/><PhysicsAnimator/>
        <node name="lower" position="0 -2"><Box2dBody gravityScale="0"/>
            <Box2dRevoluteJoint maxMotorForce="50"/><PhysicsAnimator/>
            <node name="tip" position="0 -3"><Box2dBody gravityScale="0"/>
                <Box2dRevoluteJoint maxMotorForce="50"/><PhysicsAnimator/></node></node></node></node>)";

class PostureKeeperTest : public JointTest {
protected:
    // Puts the attributes on the root's PostureKeeper. loadRig reaches LevelStarted only if the
    // scene state allows it, so the stage is called here explicitly: it is the moment the keeper
    // takes hold of the animators.
    Node* rigWith(const char* attributes)
    {
        char text[2048];
        std::snprintf(text, sizeof text, kKeeperRig, attributes);
        Node* rig = loadRig(text);
        rig->callInit(nullptr, InitStage::LevelStarted, true);
        return rig;
    }
    // Reads the force limit in effect now, which a rip lowers, not the saved one.
    static float strength(Node* rig, const char* path) { return jointOf(child(rig, path))->maxMotorForce(); }
    static PhysicsAnimator* animator(Node* rig, const char* path)
    {
        return child(rig, path)->getComponent<PhysicsAnimator>();
    }
};

TEST_F(PostureKeeperTest, AtLevelStartEveryAnimatorHoldsItsPosture)
{
    Node* rig = rigWith("");
    for (const char* path : {"upper", "upper.lower", "upper.lower.tip"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(animator(rig, path)->isKeepingPosture());
        EXPECT_TRUE(animator(rig, path)->isRemoteControlled());
    }
    // Writing keepPosture false lets every animator go.
    PropertyBase* keep = ComponentManager::getComponentProperty(FixedSymbolize("PostureKeeper"), "keepPosture");
    ASSERT_NE(keep, nullptr);
    bool off = false;
    // Writing the property releases the animators at once; no update runs between this line and
    // the checks.
    keep->setValue(rig->getComponent<PostureKeeper>(), &off);
    for (const char* path : {"upper", "upper.lower", "upper.lower.tip"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(animator(rig, path)->isKeepingPosture());
        EXPECT_FALSE(animator(rig, path)->isRemoteControlled());
    }
}

// The keeper does its setup at level start only. Activated later, it neither takes the posture nor
// reacts to a rip: the strength stays at 50 where an active keeper would leave 5.
TEST_F(PostureKeeperTest, AnInactiveKeeperNeverCatchesUp)
{
    Node* rig = rigWith("active=\"false\"");
    EXPECT_FALSE(animator(rig, "upper")->isKeepingPosture());
    rig->getComponent<PostureKeeper>()->setActive(true);
    EXPECT_FALSE(animator(rig, "upper")->isKeepingPosture());
    the<EventManager>()->emitNodeEvent(rig, "rip", child(rig, "upper"));
    EXPECT_FLOAT_EQ(strength(rig, "upper"), 50.0f);
}

TEST_F(PostureKeeperTest, ARipWeakensOnlyTheRippedSubtree)
{
    Node* rig = rigWith("");
    Node* lower = child(rig, "upper.lower");
    // The event is sent on the rig, where the keeper sits, and carries the ripped node. Weakening
    // covers that node and its descendants, so "upper", its parent, keeps 50.
    the<EventManager>()->emitNodeEvent(rig, "rip", lower);
    EXPECT_FLOAT_EQ(strength(rig, "upper"), 50.0f);
    EXPECT_NEAR(strength(rig, "upper.lower"), 5.0f, 1e-4f);
    EXPECT_NEAR(strength(rig, "upper.lower.tip"), 5.0f, 1e-4f);
    // Each rip takes a tenth of the current strength, not of the saved one: 50 becomes 5, then
    // 0.5.
    the<EventManager>()->emitNodeEvent(rig, "rip", lower);
    EXPECT_NEAR(strength(rig, "upper.lower"), 0.5f, 1e-4f);
    // The saved strength stays, so a save brings it back.
    EXPECT_FLOAT_EQ(jointOf(lower)->savedMaxMotorForce(), 50.0f);
    jointOf(lower)->resetMaxMotorForce();
    EXPECT_FLOAT_EQ(strength(rig, "upper.lower"), 50.0f);
}

// Rips at "upper" so that all three joints lie in the affected subtree; with the default influence
// each would fall to 5.
TEST_F(PostureKeeperTest, NoInfluenceNoWeakening)
{
    Node* rig = rigWith("ripTorqueInfluence=\"0\"");
    the<EventManager>()->emitNodeEvent(rig, "rip", child(rig, "upper"));
    for (const char* path : {"upper", "upper.lower", "upper.lower.tip"})
        EXPECT_FLOAT_EQ(strength(rig, path), 50.0f) << path;
}

} // namespace
