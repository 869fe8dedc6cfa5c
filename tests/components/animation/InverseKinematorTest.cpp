// Inverse kinematics on real hinged chains: the chain and its shadows, the
// analytic two-joint solve with limits and elbow choice, the iterative
// sweeps, the hand-over to the animators, and an arm that reaches.
#include "components/animation/RigFixture.h"

#include "components/animation/InverseKinemator.h"
#include "core/EditMode.h"
#include "math/Math.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr float Pi = Math<float>::PI;

void expectNearV(V2f actual, V2f expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A 4-3 arm along x from the origin: upper (root joint at the origin, 4
// long), lower (middle joint at (4, 0), 3 long), the hand at (7, 0); each
// body's box in the middle of its bone. %s: the upper hinge's attributes,
// %s: the kinemator's.
constexpr const char* kArm = R"(<node name="base"><Box2dBody bodyType="static"/>
    <node name="upper" position="2 0" pivot="-2 0"><Box2dBody gravityScale="0"/>
        <Box2dRevoluteJoint maxMotorForce="100" %s/><PhysicsAnimator forceAdaption="none"/>
        <node name="lower" position="3.5 0" pivot="-1.5 0"><Box2dBody gravityScale="0"/>
            <Box2dRevoluteJoint maxMotorForce="100"/><PhysicsAnimator forceAdaption="none"/>
            <node name="hand" position="1.5 0"><InverseKinemator %s/></node></node></node></node>)";

// The tests load a rig, solve either directly with evaluate(point) or through a component tick,
// then read the result from bones() or from the animators. Bones are numbered from the end towards
// the root: index 0 is the node carrying the kinemator, 1 the joint nearest to it, and the last
// one the root joint. In the two-joint arm that makes bones()[1] the elbow and bones()[2] the
// shoulder at the origin.
class InverseKinematorTest : public RigTest {
protected:
    // The hinge attributes go to the upper joint alone; the elbow stays without limits whatever a
    // test passes. Attributes are pasted into the XML as text, so quotes in them must be escaped
    // in the C++ literal.
    Node* arm(const char* hinge = "", const char* ik = "")
    {
        char text[2048];
        std::snprintf(text, sizeof text, kArm, hinge, ik);
        return loadRig(text, V2f(2.0f, 0.3f));
    }
    // The path is dotted and starts below the rig's own node, which is why callers write
    // "upper.lower.hand" without "base". It has to resolve, because the node is dereferenced at
    // once.
    static InverseKinemator* ikOf(Node* rig, const char* path)
    {
        return child(rig, path)->getComponent<InverseKinemator>();
    }
    // Gives a kinemator something to aim at. The position is set before the init call, and the
    // name is what a target attribute or a later NodeManager lookup refers to.
    static Node* marker(const char* name, V2f at)
    {
        Node* n = NodeManager::create(name, SceneManager::levelScope());
        n->setPosition(at);
        n->callInit(nullptr);
        return n;
    }
};

TEST_F(InverseKinematorTest, BuildsItsChainOfShadowsFromTheEndToTheRoot)
{
    Node* rig = arm();
    InverseKinemator* ik = ikOf(rig, "upper.lower.hand");
    std::vector<InverseKinemator::Bone>& bones = ik->bones();
    ASSERT_EQ(bones.size(), 3u);
    // Lengths run from joint to joint and not from body centre to body centre: the elbow at (4, 0)
    // to the hand at (7, 0) is 3, the origin to the elbow is 4, and the chain length is their sum.
    EXPECT_FLOAT_EQ(bones[1].length, 3.0f);
    EXPECT_FLOAT_EQ(bones[2].length, 4.0f);
    EXPECT_FLOAT_EQ(ik->chainLength(), 7.0f);
    EXPECT_EQ(bones[2].jointComponent(), jointOf(child(rig, "upper")));
    EXPECT_NE(NodeManager::getNode(Symbolize("upper_ik_shadow")), nullptr);
    Node* end = bones[0].shadowNode();
    ASSERT_NE(end, nullptr);
    // The shadows nest as the rig does, end under elbow under root, although the bone list is
    // ordered the other way round.
    EXPECT_EQ(end->parent(), bones[1].shadowNode());
    EXPECT_EQ(bones[1].shadowNode()->parent(), bones[2].shadowNode());
    // A solve places the shadows on the bodies first.
    ik->evaluate(V2f(3.0f, 4.0f));
    // The target was (3, 4), yet the shadows still lie along x: they show the pose the solve
    // started from, while its result is in the pending angles.
    expectNearV(bones[1].shadowNode()->worldPosition(), V2f(4.0f, 0.0f));
    expectNearV(end->worldPosition(), V2f(7.0f, 0.0f));
}

// Two joints of 4 and 3: the triangle for a target at 5, 8 and 0.5 from the
// root, and the joint targets handed over (elbow first).
TEST_F(InverseKinematorTest, TheTwoJointSolveUsesTheLawOfCosines)
{
    Node* rig = arm();
    InverseKinemator* ik = ikOf(rig, "upper.lower.hand");
    // With sides 4 and 3 and the target d away, a is the angle at the root and b the one at the
    // elbow. For d = 5, cos a = (16 + 25 - 9) / 40 = 0.8 and cos b = (16 + 9 - 25) / 24 = 0. A d
    // of 8 exceeds the reach of 7, so the arm is straight (a = 0, b = pi); a d of 0.5 is below 4 -
    // 3 = 1, so it is folded (a = pi, b = 0).
    const struct {
        V2f target;
        float a, b;
        float root, middle; // pending angles
    } cases[] = {
        {V2f(3.0f, 4.0f), std::acos(0.8f), Pi / 2.0f, Pi / 2.0f, -Pi / 2.0f},
        {V2f(0.0f, 8.0f), 0.0f, Pi, Pi / 2.0f, 0.0f},
        {V2f(0.5f, 0.0f), Pi, 0.0f, Pi, Pi}, // folded: half a turn at each joint
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.y);
        // Nothing moves the bodies between the cases, so every solve starts from the straight arm
        // and the pending angles can be read as turns away from it.
        ik->evaluate(c.target);
        EXPECT_NEAR(ik->lastTriangle().first, c.a, 1e-4f);
        EXPECT_NEAR(ik->lastTriangle().second, c.b, 1e-4f);
        // Magnitudes are compared here because half a turn may come out as pi or as -pi, which are
        // the same pose.
        EXPECT_NEAR(std::fabs(ik->bones()[2].pendingAngle), std::fabs(c.root), 1e-3f);
        EXPECT_NEAR(std::fabs(ik->bones()[1].pendingAngle), std::fabs(c.middle), 1e-3f);
    }
    // The signs do matter for an ordinary target. The root turns by atan2(4, 3) + acos(0.8) =
    // 0.927 + 0.644 = pi / 2, putting the elbow at (0, 4); the elbow then turns back by pi / 2 so
    // that the lower bone points along x and ends at (3, 4).
    ik->evaluate(V2f(3.0f, 4.0f));
    EXPECT_NEAR(ik->bones()[2].pendingAngle, Pi / 2.0f, 1e-4f);
    EXPECT_NEAR(ik->bones()[1].pendingAngle, -Pi / 2.0f, 1e-4f);
}

TEST_F(InverseKinematorTest, LimitsChooseTheElbowAndTheNearerEnd)
{
    const float theta = std::atan2(4.0f, 3.0f);
    const float a = std::acos(0.8f);
    // The two mirror solutions for (3, 4) have root angles theta + a = 1.571 with the elbow at -pi
    // / 2, and theta - a = 0.284 with the elbow at +pi / 2. Limits -3 to 1 rule out the first.
    // With 1.4 to 1.5 both are clipped, the first by 0.07 and the second by 1.12, so the first
    // ends nearer. With -0.1 to 0.1 both go to 0.1, and the second, moved by just 0.18, wins.
    const struct {
        const char* limits;
        float root, middle;
    } cases[] = {
        {"", Pi / 2.0f, -Pi / 2.0f},                                                  // unlimited: elbow first
        {"limitEnabled=\"true\" lowerLimit=\"-3\" upperLimit=\"1\"", theta - a, Pi / 2.0f}, // first clipped
        {"limitEnabled=\"true\" lowerLimit=\"1.4\" upperLimit=\"1.5\"", 1.5f, -Pi / 2.0f},  // both: first nearer
        {"limitEnabled=\"true\" lowerLimit=\"-0.1\" upperLimit=\"0.1\"", 0.1f, Pi / 2.0f},  // both: second nearer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits);
        Node* rig = arm(c.limits);
        InverseKinemator* ik = ikOf(rig, "upper.lower.hand");
        ik->setTarget(marker("goal", V2f(3.0f, 4.0f)));
        ik->evaluate(V2f(3.0f, 4.0f));
        EXPECT_NEAR(ik->bones()[2].pendingAngle, c.root, 1e-3f);
        EXPECT_NEAR(ik->bones()[1].pendingAngle, c.middle, 1e-3f);
        // Each case loads a rig and a marker under the same names as the last one, so both are
        // taken down before the loop goes on; otherwise the lookup of "goal" could meet a
        // leftover.
        rig->destroyCallback();
        NodeManager::destroy(NodeManager::getNode(Symbolize("goal")), false);
        NodeManager::update();
    }
}

TEST_F(InverseKinematorTest, BothCandidatesClippedWithoutATargetNodeMeasureToThePointSolvedFor)
{
    Node* rig = arm("limitEnabled=\"true\" lowerLimit=\"-0.1\" upperLimit=\"0.1\"");
    InverseKinemator* ik = ikOf(rig, "upper.lower.hand");
    // Precondition of the test: with no target node, the distance of a clipped candidate has to
    // come from the point passed to evaluate. Measuring to the origin could not decide, since both
    // candidates keep the hand 5 away from the root.
    ASSERT_EQ(ik->targetNode(), nullptr);
    ik->evaluate(V2f(3.0f, 4.0f));
    EXPECT_NEAR(ik->bones()[2].pendingAngle, 0.1f, 1e-3f);
    EXPECT_NEAR(ik->bones()[1].pendingAngle, Pi / 2.0f, 1e-3f);
}

// Three joints of 2 along x; the end at (6, 0).
constexpr const char* kThree = R"(<node name="base"><Box2dBody bodyType="static"/>
    <node name="j3"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/><PhysicsAnimator forceAdaption="none"/>
        <node name="j2" position="2 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/>
            <PhysicsAnimator forceAdaption="none"/>
            <node name="j1" position="2 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/>
                <PhysicsAnimator forceAdaption="none"/>
                <node name="end" position="2 0"><InverseKinemator %s/></node></node></node></node></node>)";

TEST_F(InverseKinematorTest, TheIterativeSolveTurnsEachJointOncePerSweepEndFirst)
{
    // p1, p2 and p3 belong to j1, j2 and j3, thus to bones 1 to 3. For (4, 2), j1 sits at (4, 0)
    // with the end 2 further along x, so a quarter turn lands exactly on the target and leaves the
    // other joints nothing to do. In the last case the end is 0.02 away, whose square 0.0004 is
    // below 0.001.
    const struct {
        const char* ik;
        V2f target;
        float p1, p2, p3;
    } cases[] = {
        {"maxIterations=\"1\"", V2f(4.0f, 2.0f), Pi / 2.0f, 0.0f, 0.0f}, // the end joint alone gets there
        {"maxIterations=\"0\"", V2f(4.0f, 2.0f), 0.0f, 0.0f, 0.0f},
        {"maxIterations=\"5\"", V2f(6.02f, 0.0f), 0.0f, 0.0f, 0.0f}, // within sqrt(0.001): no sweep
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ik);
        char text[2048];
        std::snprintf(text, sizeof text, kThree, c.ik);
        Node* rig = loadRig(text, V2f(0.5f, 0.5f));
        InverseKinemator* ik = ikOf(rig, "j3.j2.j1.end");
        ASSERT_EQ(ik->bones().size(), 4u);
        ik->evaluate(c.target);
        EXPECT_NEAR(ik->bones()[1].pendingAngle, c.p1, 1e-3f);
        EXPECT_NEAR(ik->bones()[2].pendingAngle, c.p2, 1e-3f);
        EXPECT_NEAR(ik->bones()[3].pendingAngle, c.p3, 1e-3f);
        rig->destroyCallback();
        NodeManager::update();
    }
}

TEST_F(InverseKinematorTest, TheHandOverHoldsTheJointsWithNoSweepAndTurnsEndFirstWithOne)
{
    char text[2048];
    std::snprintf(text, sizeof text, kThree, "maxIterations=\"0\" target=\"goal\"");
    // The marker is created before the rig is loaded, and the check after loading expects the
    // target attribute to have found it already.
    marker("goal", V2f(4.0f, 2.0f));
    Node* rig = loadRig(text, V2f(0.5f, 0.5f));
    InverseKinemator* ik = ikOf(rig, "j3.j2.j1.end");
    ASSERT_NE(ik->targetNode(), nullptr);
    ComponentManager::updateComponents(UpdateStage::TickEarly);
    for (const char* path : {"j3", "j3.j2", "j3.j2.j1"}) {
        PhysicsAnimator* a = animatorOf(child(rig, path));
        EXPECT_EQ(a->playbackState(), NodeAnimator::IkControlled) << path;
        // Zero sweeps still hand over a target: the animators are taken under IK control and told
        // to stay at angle 0, so the chain is held in its pose instead of being let go.
        EXPECT_NEAR(a->snapshotKeyframe().target, 0.0f, 1e-5f) << path;
    }
    ik->setMaxIterations(1);
    ComponentManager::updateComponents(UpdateStage::TickEarly);
    // The chain still lies along x, so the one sweep gives j1 the whole quarter turn to (4, 2) and
    // j2 a target of 0.
    EXPECT_NEAR(animatorOf(child(rig, "j3.j2.j1"))->snapshotKeyframe().target, Pi / 2.0f, 1e-3f);
    EXPECT_NEAR(animatorOf(child(rig, "j3.j2"))->snapshotKeyframe().target, 0.0f, 1e-3f);
}

TEST_F(InverseKinematorTest, StopAtBranchEndsTheChainBelowTheBranchingAncestor)
{
    // The torso carries two arms' bodies.
    constexpr const char* kTorso = R"(<node name="base"><Box2dBody bodyType="static"/>
        <node name="torso"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/><PhysicsAnimator/>
            <node name="armA" position="1 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/><PhysicsAnimator/>
                <node name="hand" position="1 0"><InverseKinemator %s/></node></node>
            <node name="armB" position="-1 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/>
                <PhysicsAnimator/></node></node></node>)";
    // Without the attribute the chain is hand, armA and torso. The torso has two jointed bodies
    // below it, so a value of 1 ends the chain at armA, while 2 tolerates both arms and keeps the
    // torso in.
    const struct {
        const char* ik;
        size_t bones;
    } cases[] = {{"", 3u}, {"stopAtBranch=\"1\"", 2u}, {"stopAtBranch=\"2\"", 3u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ik);
        char text[2048];
        std::snprintf(text, sizeof text, kTorso, c.ik);
        Node* rig = loadRig(text, V2f(0.5f, 0.5f));
        EXPECT_EQ(ikOf(rig, "torso.armA.hand")->bones().size(), c.bones);
        rig->destroyCallback();
        NodeManager::update();
    }
}

TEST_F(InverseKinematorTest, AHingeWithoutABodyEndsTheChain)
{
    Node* rig = loadRig(R"(<node name="base"><Box2dBody bodyType="static"/>
        <node name="ghost"><Box2dRevoluteJoint/>
            <node name="bone" position="1 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/>
                <node name="tip" position="1 0"><InverseKinemator/></node></node></node></node>)");
    InverseKinemator* ik = ikOf(rig, "ghost.bone.tip");
    // The tip and "bone" make up the two entries. The ghost's hinge has no body to turn, so it is
    // left out even though it lies on the way to the root.
    EXPECT_EQ(ik->bones().size(), 2u);
    ik->evaluate(V2f(1.0f, 1.0f)); // bones without animators: nothing handed over, no crash
}

TEST_F(InverseKinematorTest, AMiddleJointWithoutAnAnimatorIsHandedNothing)
{
    Node* rig = arm();
    Node* lower = child(rig, "upper.lower");
    lower->removeComponent(lower->getComponent<PhysicsAnimator>(), true);
    InverseKinemator* ik = ikOf(rig, "upper.lower.hand");
    ik->evaluate(V2f(3.0f, 4.0f));
    EXPECT_NEAR(ik->bones()[2].pendingAngle, Pi / 2.0f, 1e-4f);
    // The triangle is solved as before, so the root still gets its quarter turn; the elbow's -pi /
    // 2 is not stored because there is no animator to receive it.
    EXPECT_FLOAT_EQ(ik->bones()[1].pendingAngle, 0.0f);
    ik->setTarget(marker("goal", V2f(3.0f, 4.0f)));
    ComponentManager::updateComponents(UpdateStage::TickEarly);
    EXPECT_EQ(animatorOf(child(rig, "upper"))->playbackState(), NodeAnimator::IkControlled);
    // A bone whose body went is skipped too.
    lower->removeComponent(bodyOf(lower), true);
    // There is no expectation after this tick: the test passes if the solve gets through a chain
    // whose middle bone has lost its body as well.
    ComponentManager::updateComponents(UpdateStage::TickEarly);
}

TEST_F(InverseKinematorTest, OnlyAPositivePendingAngleWakesTheBody)
{
    const struct {
        float fixedAngle;
        bool wakes;
    } cases[] = {{0.5f, false}, {-0.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixedAngle);
        // maxIterations of 0 keeps the sweeps from adding any turn, so the pending angle comes
        // from fixedAngle alone. The target node is there to make the tick solve at all; where it
        // stands has no influence.
        Node* rig = loadRig(R"(<node name="base"><Box2dBody bodyType="static"/>
            <node name="bone"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/><PhysicsAnimator/>
                <node name="tip" position="1 0"><InverseKinemator maxIterations="0" target="base"/></node></node></node>)");
        InverseKinemator* ik = ikOf(rig, "bone.tip");
        ASSERT_EQ(ik->bones().size(), 2u);
        ik->bones()[1].fixedAngle = c.fixedAngle; // pending = -(fixed - 0)
        Box2dBody* body = bodyOf(child(rig, "bone"));
        // Put to sleep by hand, so that being awake after the tick can be traced to the hand-over.
        // A fixedAngle of 0.5 gives a pending angle of -0.5 and the body sleeps on; -0.5 gives
        // +0.5 and wakes it.
        body->setAwake(false);
        ComponentManager::updateComponents(UpdateStage::TickEarly);
        EXPECT_EQ(body->awake(), c.wakes);
        // The keyframe target is written in both cases, so a body left asleep has still been given
        // its new angle.
        EXPECT_NEAR(animatorOf(child(rig, "bone"))->snapshotKeyframe().target, -c.fixedAngle, 1e-5f);
        rig->destroyCallback();
        NodeManager::update();
    }
}

TEST_F(InverseKinematorTest, ANewTargetReleasesTheAnimatorsUntilTheNextTick)
{
    Node* rig = arm();
    InverseKinemator* ik = ikOf(rig, "upper.lower.hand");
    ik->setTarget(marker("first", V2f(3.0f, 4.0f)));
    ComponentManager::updateComponents(UpdateStage::TickEarly);
    PhysicsAnimator* upper = animatorOf(child(rig, "upper"));
    EXPECT_EQ(upper->playbackState(), NodeAnimator::IkControlled);
    ik->setTarget(marker("second", V2f(4.0f, 3.0f)));
    // Changing from one target to another lets go of the animator at once; the following tick
    // takes it back for the new target.
    EXPECT_FALSE(upper->isRemoteControlled());
    ComponentManager::updateComponents(UpdateStage::TickEarly);
    EXPECT_EQ(upper->playbackState(), NodeAnimator::IkControlled);
    ik->setTarget(static_cast<Node*>(nullptr)); // stops solving, leaves them be
    EXPECT_EQ(upper->playbackState(), NodeAnimator::IkControlled);
}

TEST_F(InverseKinematorTest, TheArmsHandReachesATargetFiveAway)
{
    marker("goal", V2f(3.0f, 4.0f));
    Node* rig = arm("", "target=\"goal\"");
    run(3.0);
    Node* hand = child(rig, "upper.lower.hand");
    // The hand has no body, so its place is worked out from the lower arm and its local offset,
    // then compared in x with what the hand itself reports. The wider tolerance below allows for
    // motors settling near the target.
    const V2f at = child(rig, "upper.lower")->localToGlobal(hand->position());
    EXPECT_NEAR(hand->pivotWorldPosition().x, at.x, 1e-3f);
    EXPECT_NEAR(at.x, 3.0f, 0.1f);
    EXPECT_NEAR(at.y, 4.0f, 0.1f);
}

TEST_F(InverseKinematorTest, AnIkTargetDrivesItsChainAsRemoteControl)
{
    Node* rig = arm();
    Node* goal = loadRig(R"(<node name="goal" position="3 4"><IkTarget ikNode="base.upper.lower.hand" apply="true"/></node>)");
    ASSERT_NE(goal, nullptr);
    // The kinemator has no target of its own here; the goal's IkTarget names it by its full path
    // and works in the TickControl stage. The animators therefore end up RemoteControlled and not
    // IkControlled, with the same quarter turn for the shoulder.
    ComponentManager::updateComponents(UpdateStage::TickControl);
    PhysicsAnimator* upper = animatorOf(child(rig, "upper"));
    EXPECT_EQ(upper->playbackState(), NodeAnimator::RemoteControlled);
    EXPECT_NEAR(upper->snapshotKeyframe().target, Pi / 2.0f, 1e-3f);
    run(3.0);
    const V2f at = child(rig, "upper.lower")->localToGlobal(V2f(1.5f, 0.0f));
    EXPECT_NEAR(at.x, 3.0f, 0.1f);
    EXPECT_NEAR(at.y, 4.0f, 0.1f);
    // Inert in the editor's animation mode.
    the<EditMode>()->setMode(Mode::Animation);
    bodyOf(child(rig, "upper"))->setAngle(0.0f);
    // Control is released first, so that an IkTarget still at work in this mode would show by
    // taking the animator back on the next tick.
    upper->setRemoteControlled(false, false);
    ComponentManager::updateComponents(UpdateStage::TickControl);
    EXPECT_FALSE(upper->isRemoteControlled());
}

} // namespace
