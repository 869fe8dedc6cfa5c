// Mirroring a physical rig: bone positions across the mirror line, fixtures,
// revolute limits, bodies joined from outside, "dontFlip" subtrees, and the
// model placement that unflips first.
#include "components/animation/AnimationController.h"
#include "components/animation/PhysicsAnimator.h"

#include "components/box2d/Box2dFixture.h"
#include "components/box2d/JointFixture.h"
#include "core/tasks/TaskManager.h"
#include "components/box2d/Box2dPrismaticJoint.h"

#include <algorithm>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr u64 DontFlip = 1ull << 59;

class ControllerFlipTest : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        setSceneState(SceneManager::SceneStarting);
        Singleton<TaskManager>::instance()->init(64);
    }
    void TearDown() override
    {
        Singleton<TaskManager>::destroyInstance();
        JointTest::TearDown();
    }

    // The x of the fixture component's polygon vertices, sorted (world units, body frame).
    static std::vector<float> polygonXs(const Node* node)
    {
        std::vector<float> xs;
        const auto* fixture = node->getComponent<Box2dFixture>();
        for (const b2Fixture* f : fixture->fixtures()) {
            const auto* shape = static_cast<const b2PolygonShape*>(f->GetShape());
            for (int i = 0; i < shape->m_count; ++i)
                xs.push_back(shape->m_vertices[i].x * Box2dManager::INV_PHYSICS_SCALE);
        }
        std::sort(xs.begin(), xs.end());
        return xs;
    }
};

// A rig on a static body with a hinged bone carrying a triangle, a tail on
// the bone, and a ball hinged to the bone from outside the rig.
constexpr const char* kRig = R"(<node name="rig" position="0 10">
    <Box2dBody bodyType="static"/><AnimationController flipExternalJoints="true"/>
    <node name="bone" position="3 0" pivot="-3 0"><Box2dBody gravityScale="0"/>
        <Path points="0 0, 2 0, 0 1"/><Box2dFixture/>
        <Box2dRevoluteJoint limitEnabled="true" lowerLimit="-0.5" upperLimit="1"/>
        <node name="tail" position="2 0" pivot="-2 0"><Box2dBody gravityScale="0"/>
            <Path points="0 0, 2 0, 0 1"/><Box2dFixture/><Box2dRevoluteJoint/></node>
    </node>
</node>)";

TEST_F(ControllerFlipTest, AFlipMirrorsBonesFixturesLimitsAndOutsideBodiesButNotDontFlipSubtrees)
{
    Node* rig = loadRig(kRig, V2f(0.2f, 0.2f), [](Node* r) { r->getChildByPath("bone.tail")->addTags(DontFlip, true); });
    Node* ball = loadRig(R"(<node name="ball" position="6 12"><Box2dBody gravityScale="0"/>
        <Box2dRevoluteJoint bodyA="rig.bone" attachToParent="false"/></node>)");
    Node* bone = child(rig, "bone");
    Node* tail = child(rig, "bone.tail");
    ASSERT_NE(jointOf(ball)->joint(), nullptr);
    const std::vector<float> tailBefore = polygonXs(tail);
    EXPECT_EQ(polygonXs(bone), (std::vector<float>{0.0f, 0.0f, 2.0f}));

    auto* controller = rig->getComponent<AnimationController>();
    EventRecorder flipped;
    flipped.listen(rig, "flipped");
    controller->setFlip(true);
    EXPECT_EQ(flipped.calls, 1);
    EXPECT_TRUE(controller->isFlipped());

    EXPECT_EQ(rig->scale().x, -1.0f);
    EXPECT_EQ(bone->scale().x, -1.0f);
    EXPECT_NEAR(bodyOf(bone)->position().x, -3.0f, 1e-4f);
    EXPECT_NEAR(bodyOf(bone)->position().y, 10.0f, 1e-4f);
    EXPECT_EQ(polygonXs(bone), (std::vector<float>{-2.0f, 0.0f, 0.0f}));
    Box2dRevoluteJoint* hinge = jointOf(bone);
    ASSERT_NE(hinge->joint(), nullptr);
    EXPECT_NEAR(hinge->lowerLimit(), -1.0f, 1e-5f);
    EXPECT_NEAR(hinge->upperLimit(), 0.5f, 1e-5f);

    // The "dontFlip" tail keeps its scale and shape.
    EXPECT_EQ(tail->scale().x, 1.0f);
    EXPECT_EQ(polygonXs(tail), tailBefore);

    // The ball moves to its mirrored place at the end of the frame.
    EXPECT_NEAR(bodyOf(ball)->position().x, 6.0f, 1e-4f);
    Singleton<TaskManager>::instance()->update();
    EXPECT_NEAR(bodyOf(ball)->position().x, -6.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(ball)->position().y, 12.0f, 1e-3f);

    controller->setFlip(true); // flipped already
    EXPECT_EQ(flipped.calls, 1);
}

// A chain facing about a half turn, mirrored across its heading: the bones'
// mirrored angles lie across the half turn from their parents', yet every
// hinge reads its mirrored angle, not one a whole turn off.
TEST_F(ControllerFlipTest, HingesAcrossTheHalfTurnReadTheirMirroredAnglesAfterAFlipAlongTheHeading)
{
    struct Case {
        float root, bone, tip; // the root's angle, the hinges' angles
    };
    for (const Case& c : {Case{3.0f, -0.3f, 0.2f}, Case{-3.05f, 0.25f, 0.3f}, Case{0.2f, -0.3f, 0.2f}}) {
        Node* rig = loadRig(R"(<node name="rig"><Box2dBody gravityScale="0"/><AnimationController flipX="false"/>
            <node name="bone" position="1 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint referenceAngle="0"/>
                <node name="tip" position="2 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint referenceAngle="0"/>
            </node></node></node>)",
                            V2f(0.2f, 0.2f));
        ASSERT_NE(rig, nullptr);
        Node* bone = child(rig, "bone");
        Node* tip = child(rig, "bone.tip");
        bodyOf(rig)->setAngle(c.root);
        bodyOf(bone)->setAngle(c.root + c.bone);
        bodyOf(tip)->setAngle(c.root + c.bone + c.tip);
        for (Node* n : {rig, bone, tip})
            bodyOf(n)->updateNodeTransformation();
        ASSERT_NEAR(jointOf(bone)->jointTransformation(), c.bone, 1e-4f);
        ASSERT_NEAR(jointOf(tip)->jointTransformation(), c.tip, 1e-4f);

        rig->getComponent<AnimationController>()->setFlip(true);
        ASSERT_NE(jointOf(bone)->joint(), nullptr);
        EXPECT_NEAR(jointOf(bone)->jointTransformation(), -c.bone, 1e-3f) << "root at " << c.root;
        EXPECT_NEAR(jointOf(tip)->jointTransformation(), -c.tip, 1e-3f) << "root at " << c.root;
        rig->destroy(true);
    }
}

TEST_F(ControllerFlipTest, PlacingAFlippedModelUnflipsItFirst)
{
    Node* rig = loadRig(kRig, V2f(0.2f, 0.2f));
    auto* controller = rig->getComponent<AnimationController>();
    controller->setFlip(true);
    ASSERT_TRUE(controller->isFlipped());
    bodyOf(rig)->setModelPosition(V2f(20.0f, 10.0f));
    EXPECT_FALSE(controller->isFlipped());
    EXPECT_EQ(rig->scale().x, 1.0f);
    EXPECT_NEAR(bodyOf(child(rig, "bone"))->position().x, 23.0f, 1e-3f);
}

TEST_F(ControllerFlipTest, AnOutsideBodyRemovedBeforeTheFrameEndsIsSkipped)
{
    Node* rig = loadRig(kRig, V2f(0.2f, 0.2f));
    Node* ball = loadRig(R"(<node name="ball" position="6 12"><Box2dBody gravityScale="0"/>
        <Box2dRevoluteJoint bodyA="rig.bone" attachToParent="false"/></node>)");
    rig->getComponent<AnimationController>()->setFlip(true);
    ball->destroy(true);
    Singleton<TaskManager>::instance()->update(); // clean under ASan
    EXPECT_TRUE(rig->getComponent<AnimationController>()->isFlipped());
}

TEST_F(ControllerFlipTest, OnlyAPhysicsAnimatorOnASliderHasItsTargetsScaled)
{
    Node* rig = loadRig(R"(<node name="rig"><Box2dBody bodyType="static"/>
        <node name="slide"><Box2dBody gravityScale="0"/>
            <Box2dPrismaticJoint axisAngle="0" axisLength="1"/><PhysicsAnimator/></node>
        <node name="hinge" position="2 0"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/><PhysicsAnimator/></node>
        </node>)");
    EXPECT_TRUE(child(rig, "slide")->getComponent<PhysicsAnimator>()->drivesPrismaticJoint());
    EXPECT_FALSE(child(rig, "hinge")->getComponent<PhysicsAnimator>()->drivesPrismaticJoint());
}

} // namespace
