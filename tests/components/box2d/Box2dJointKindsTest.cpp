// Sliders, distance joints, ropes and gears.
#include "components/box2d/JointFixture.h"

#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dGearJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/box2d/Box2dUserData.h"
#include "core/ComponentTemplate.h"
#include "core/NodeTemplate.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"

#include <memory>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Scales a point from world units to physics units, because convertToPolar takes its point as a
// b2Vec2 in the physics world's scale.
b2Vec2 metres(V2f v) { return b2Vec2(v.x * Box2dManager::PHYSICS_SCALE, v.y * Box2dManager::PHYSICS_SCALE); }

// A slider on a node at (4, 0) under a static rig at the origin.
Node* slider(const char* attributes)
{
    // The text is cut at 511 characters if the attributes run long, which would drop the closing
    // tags, so keep the attribute strings short.
    char text[512];
    std::snprintf(text, sizeof text, R"(<node name="rig"><Box2dBody bodyType="static"/>
        <node name="cart" position="4 0"><Box2dBody gravityScale="0"/><Box2dPrismaticJoint %s/></node></node>)",
                  attributes);
    return JointTest::loadRig(text);
}

class Box2dPrismaticJointTest : public JointTest {
protected:
    // A template keeps the axis its first instance taught it: the next test
    // parsing one of the same name would find this one registered.
    void TearDown() override
    {
        JointTest::TearDown();
        Singleton<TemplateManager>::instance()->clear();
    }
};

// With autoCreate off no Box2D joint is made, so the polar conversion is checked on the
// component's own numbers; the last check confirms that converting did not create a joint either.
TEST_F(Box2dPrismaticJointTest, ConvertToPolarGivesDegreesAndWorldUnitsFromAnchorB)
{
    Node* rig = slider("autoCreate=\"false\"");
    Box2dPrismaticJoint* j = jointOf<Box2dPrismaticJoint>(child(rig, "cart"));
    // Offsets run from anchor B, which lies at the cart's origin (4, 0). The angle is
    // counterclockwise from +x, with straight left given as 180 and down as -90. For (2, 2) the
    // result is 45 degrees and a length of about 2.83. That row has to stay last: the check after
    // the loop expects its 45 degrees to survive a point with no direction.
    struct Case {
        V2f offset;
        float angle;
    } cases[] = {{{0, 2}, 90.0f}, {{0, -2}, -90.0f}, {{-2, 0}, 180.0f}, {{2, 0}, 0.0f}, {{2, 2}, 45.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // The argument is an absolute point, not an offset, so the cart's position is added before
        // scaling.
        j->convertToPolar(metres(V2f(4, 0) + c.offset));
        EXPECT_NEAR(j->axisAngle(), c.angle, 1e-3f);
        EXPECT_NEAR(j->axisLength(), glm::length(c.offset), 1e-4f);
    }
    // At anchor B there is no direction: the angle stays, the length is 0.
    j->convertToPolar(metres(V2f(4, 0)));
    EXPECT_NEAR(j->axisAngle(), 45.0f, 1e-3f);
    EXPECT_EQ(j->axisLength(), 0.0f);
    EXPECT_EQ(j->joint(), nullptr);
}

TEST_F(Box2dPrismaticJointTest, WithoutAnAxisLengthTheAxisComesFromTheAnchors)
{
    // Only anchor A is given. Seen from anchor B at (4, 0) it lies at (-4, 0), hence 180 degrees
    // and length 4. The angle is measured from B to A while localAxis points from A to B, so the
    // two are opposite.
    Node* rig = slider("anchorA=\"0 0\"");
    Box2dPrismaticJoint* j = jointOf<Box2dPrismaticJoint>(child(rig, "cart"));
    ASSERT_NE(j->joint(), nullptr);
    EXPECT_NEAR(j->axisAngle(), 180.0f, 1e-3f);
    EXPECT_NEAR(j->axisLength(), 4.0f, 1e-4f);
    // From anchor A towards anchor B.
    EXPECT_NEAR(j->localAxis().x, 1.0f, 1e-5f);
    EXPECT_NEAR(j->localAxis().y, 0.0f, 1e-5f);
    // Saving writes what was derived.
    std::unique_ptr<Component::Def> saved(j->createDef());
    auto* def = static_cast<Box2dPrismaticJoint::Def*>(saved.get());
    EXPECT_NEAR(def->axisAngle, 180.0f, 1e-3f);
    EXPECT_NEAR(def->axisLength, 4.0f, 1e-4f);
}

TEST_F(Box2dPrismaticJointTest, ATemplateWithoutAnAxisLearnsItFromItsFirstInstance)
{
    TiXmlDocument document;
    document.Parse(R"(<root><node templateName="Slide"><Box2dBody gravityScale="0"/>
        <Box2dPrismaticJoint anchorA="0 0"/></node></root>)");
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    templates->parseScene(document.RootElement()->FirstChildElement(), SceneManager::levelScope());
    ASSERT_NE(templates->getNodeTemplate("Slide"), nullptr);
    // Anchor B is at the node's origin, so the lengths differ by position: 4 - 0 = 4 for the
    // first, 6 - 0 = 6 for the second and 8 - 1 = 7 for the one with its own anchor. The anchors
    // are to the left in all three, so the angle is 180 throughout and only the length can differ
    // from what the template learns.
    Node* rig = loadRig(R"(<node name="rig"><Box2dBody bodyType="static"/>
        <node name="first" ref="Slide" position="4 0"/>
        <node name="second" ref="Slide" position="6 0"/>
        <node name="own" ref="Slide" position="8 0"><Box2dPrismaticJoint anchorA="1 0"/></node></node>)");
    auto* first = jointOf<Box2dPrismaticJoint>(child(rig, "first"));
    TemplateLinkInfo* link = templates->getLinkInfo(first);
    ASSERT_NE(link, nullptr);
    // Two steps down: the link leads to the component's template, and that holds the Def the
    // instances are built from. The pointer is kept to check at the end that the learned axis has
    // not moved.
    auto* templ = static_cast<Box2dPrismaticJoint::Def*>(static_cast<ComponentTemplate*>(link->templ)->def);
    EXPECT_NEAR(templ->axisAngle, 180.0f, 1e-3f);
    EXPECT_NEAR(templ->axisLength, 4.0f, 1e-4f);
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // Properties are found by the Def that declares them: the axis belongs to the prismatic Def,
    // while anchorA further down is looked up under the base Box2dJoint::Def.
    PropertyBase* lengthProperty = properties->get("Box2dPrismaticJoint::Def.axisLength");
    PropertyBase* angleProperty = properties->get("Box2dPrismaticJoint::Def.axisAngle");
    // Loaded with it (its Def applied before the template learned), the
    // second derives its own axis and keeps the length as its own.
    auto* second = jointOf<Box2dPrismaticJoint>(child(rig, "second"));
    EXPECT_NEAR(second->axisLength(), 6.0f, 1e-4f);
    EXPECT_TRUE(templates->checkOverridden(second, lengthProperty));
    // The derived angle equals the template's 180 degrees, so it does not count as overridden
    // although the length does.
    EXPECT_FALSE(templates->checkOverridden(second, angleProperty));
    // An instance made later takes the template's axis: anchor A 4 to the left.
    Node* rig2 = loadRig(R"(<node name="rig2"><Box2dBody bodyType="static"/>
        <node name="later" ref="Slide" position="6 0"/></node>)");
    auto* later = jointOf<Box2dPrismaticJoint>(child(rig2, "later"));
    // Here the axis decides the anchor and not the reverse: 6 + 4 * cos(180) = 2, even though the
    // template's XML said anchorA 0 0.
    EXPECT_NEAR(later->anchorA().x, 2.0f, 1e-4f);
    EXPECT_NEAR(later->axisLength(), 4.0f, 1e-4f);
    // An instance that sets anchor A itself derives its axis and keeps it as
    // its own; anchor A is derived from then on.
    auto* own = jointOf<Box2dPrismaticJoint>(child(rig, "own"));
    EXPECT_NEAR(own->anchorA().x, 1.0f, 1e-4f);
    EXPECT_NEAR(own->axisLength(), 7.0f, 1e-4f);
    EXPECT_TRUE(templates->checkOverridden(own, lengthProperty));
    EXPECT_FALSE(templates->checkOverridden(own, angleProperty));
    EXPECT_FALSE(templates->checkOverridden(own, properties->get("Box2dJoint::Def.anchorA")));
    // The template learns once. Lengths 6 and 7 derived by other instances leave its 4 alone.
    EXPECT_NEAR(templ->axisLength, 4.0f, 1e-4f);
}

TEST_F(Box2dPrismaticJointTest, AGivenAxisPlacesAnchorAAndTheMotorDrivesAlongIt)
{
    // Anchor A is placed from anchor B by the polar axis: (4, 0) plus 3 units at 90 degrees is (4,
    // 3). The axis from A to B is then (0, -1), so a positive motor speed moves the cart down. The
    // cart's gravityScale is 0, so the motor alone accounts for the movement.
    Node* rig = slider("axisAngle=\"90\" axisLength=\"3\" maxMotorForce=\"1000\" motorSpeed=\"2\"");
    Node* cart = child(rig, "cart");
    Box2dPrismaticJoint* j = jointOf<Box2dPrismaticJoint>(cart);
    ASSERT_NE(j->joint(), nullptr);
    EXPECT_NEAR(j->anchorA().x, 4.0f, 1e-4f);
    EXPECT_NEAR(j->anchorA().y, 3.0f, 1e-4f);
    EXPECT_NEAR(j->localAxis().x, 0.0f, 1e-5f);
    EXPECT_NEAR(j->localAxis().y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(j->motorSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(j->maxMotorForce(), 1000.0f);
    ticks(30);
    // Positive speed runs along the axis: down, and straight.
    const V2f p = bodyOf(cart)->position();
    EXPECT_LT(p.y, -0.5f);
    EXPECT_NEAR(p.x, 4.0f, 1e-3f);
    EXPECT_GT(j->jointTranslation(), 0.1f);
    EXPECT_GT(j->jointSpeed(), 0.0f);

    // Limits: a pair out of order changes nothing; single ones are stored but
    // the live joint only takes a pair in order.
    j->setLimits(-1.0f, 2.0f);
    j->setLimits(1.0f, -1.0f);
    EXPECT_EQ(j->lowerLimit(), -1.0f);
    EXPECT_EQ(j->upperLimit(), 2.0f);
    // Stored limits are now 3 and 2, out of order, so the live joint keeps its -1 while the
    // component remembers 3.
    j->setLowerLimit(3.0f);
    EXPECT_EQ(j->lowerLimit(), 3.0f);
    EXPECT_EQ(j->prismaticJoint()->GetLowerLimit(), -1.0f);
    // The stored lower limit is still 3, yet 0.5 reaches the live joint: what counts is the
    // joint's own lower limit of -1, and -1 to 0.5 is in order.
    j->setUpperLimit(0.5f);
    EXPECT_EQ(j->prismaticJoint()->GetUpperLimit(), 0.5f);
}

TEST_F(Box2dPrismaticJointTest, WithoutBodyAItRunsAlongTheWorldWhateverAttachToWorldSays)
{
    // The cart has no parent node in this rig and names no body A, so the world body is the
    // fallback even with attachToWorld off.
    Node* cart = loadRig(R"(<node name="cart"><Box2dBody/><Box2dPrismaticJoint attachToWorld="false"/></node>)");
    Box2dPrismaticJoint* j = jointOf<Box2dPrismaticJoint>(cart);
    ASSERT_NE(j->joint(), nullptr);
    EXPECT_EQ(j->joint()->GetBodyA(), Box2dManager::worldBody());
}

TEST_F(Box2dPrismaticJointTest, FlipMirrorsTheAxisAlwaysAndAnchorsOnRequest)
{
    // Anchor A starts near (5.41, 1.41) and the axis is about (-0.71, -0.71). Both components are
    // non-zero, so a mirrored one can be told from one left alone.
    Node* rig = slider("axisAngle=\"45\" axisLength=\"2\"");
    Box2dPrismaticJoint* j = jointOf<Box2dPrismaticJoint>(child(rig, "cart"));
    EventRecorder destroyed;
    destroyed.listen(child(rig, "cart"), "jointDestroyed");
    const V2f axis = j->localAxis();
    const V2f a = j->anchorA();
    j->flip(true, true, false, true);
    EXPECT_FLOAT_EQ(j->localAxis().x, -axis.x);
    EXPECT_FLOAT_EQ(j->localAxis().y, axis.y);
    EXPECT_FLOAT_EQ(j->anchorA().x, -a.x);
    // A flip replaces the live joint: jointDestroyed is sent once for the old one, and a joint
    // exists again when flip returns. Pointers to the Box2D joint must be fetched anew afterwards.
    EXPECT_EQ(destroyed.calls, 1);
    ASSERT_NE(j->joint(), nullptr);
    // A false first argument mirrors y instead of x. With the other flags off the axis still
    // turns, but anchor A stays where it was.
    j->flip(false, false, false, false);
    EXPECT_FLOAT_EQ(j->localAxis().y, -axis.y);
    EXPECT_FLOAT_EQ(j->anchorA().y, a.y);
}

// ---- Distance

class Box2dDistanceJointTest : public JointTest {};

TEST_F(Box2dDistanceJointTest, AnchorsAreTheSavedOnesAndTheSpringFollowsTheFrequency)
{
    // The pivot at 3 3 and the node at 7 7 are decoys. The anchors written in the XML have to win
    // over both, also after the joint is recreated with an anchor node set.
    Node* rig = loadRig(R"(<node name="rig"><Box2dBody bodyType="static"/>
        <node name="bob" position="0 -5" pivot="3 3"><Box2dBody/>
            <Box2dDistanceJoint bodyA="rig" anchorA="1 0" anchorB="0 1" length="1.5" frequency="0"/>
            <node name="mark" position="7 7"/></node></node>)");
    Node* bob = child(rig, "bob");
    Box2dDistanceJoint* j = jointOf<Box2dDistanceJoint>(bob);
    ASSERT_NE(j->joint(), nullptr);
    EXPECT_EQ(j->joint()->GetBodyA(), bodyOf(rig)->body());
    EXPECT_EQ(j->joint()->GetBodyB(), bodyOf(bob)->body());
    j->setAnchorNode(Symbolize("mark"));
    j->recreate(true);
    EXPECT_EQ(j->anchorA(), V2f(1, 0));
    EXPECT_EQ(j->anchorB(), V2f(0, 1));
    // Frequency 0: rigid.
    b2DistanceJoint* d = j->distanceJoint();
    // A distance joint's length goes to Box2D as written, without PHYSICS_SCALE, unlike the rope's
    // maxLength.
    EXPECT_FLOAT_EQ(d->GetMinLength(), 1.5f);
    EXPECT_FLOAT_EQ(d->GetMaxLength(), 1.5f);
    EXPECT_EQ(d->GetStiffness(), 0.0f);
    // A spring: stiff, free to stretch.
    j->setFrequency(4.0f);
    j->setDampingRatio(0.5f);
    EXPECT_GT(d->GetStiffness(), 0.0f);
    EXPECT_GT(d->GetDamping(), 0.0f);
    EXPECT_GT(d->GetMaxLength(), 1000.0f);
    j->setLength(2.0f);
    EXPECT_FLOAT_EQ(d->GetLength(), 2.0f);
    ticks(60);
    // The anchors come back in world units, so their distance is scaled before it is compared with
    // the joint's length.
    const float length = glm::length(j->globalAnchorA() - j->globalAnchorB()) * Box2dManager::PHYSICS_SCALE;
    EXPECT_GT(length, 2.0f); // the bob's weight stretches the spring
}

// ---- Rope

class Box2dRopeJointTest : public JointTest {};

// Hinges at (0, 19), (0, 15) and (0, 12): 4 and 3 apart; the last link's
// pivot marks its hinge and the rope's end.
constexpr const char* kChain = R"(<node name="root" position="0 20"><Box2dBody bodyType="static"/>
    <node name="l1" position="0 -1"><Box2dBody/><Box2dRevoluteJoint/>
    <node name="l2" position="0 -4"><Box2dBody/><Box2dRevoluteJoint/>
    <node name="l3" position="0 -2" pivot="0 -1"><Box2dBody/><Box2dRevoluteJoint/>
        <Box2dRopeJoint stretchFactor="1.5"/></node></node></node></node>)";

TEST_F(Box2dRopeJointTest, ASelfConfiguringRopeMeasuresItsChainWhenTheLevelStarts)
{
    // Made during the load, nothing yet.
    Node* early = loadRig(kChain);
    Box2dRopeJoint* waiting = jointOf<Box2dRopeJoint>(child(early, "l1.l2.l3"));
    EXPECT_EQ(waiting->joint(), nullptr);
    EXPECT_FALSE(waiting->attachToParent());

    // Has to be set before the rig is loaded: the rope looks for its chain while the level is
    // starting, and the first chain showed that it otherwise stays unmade.
    setSceneState(SceneManager::SceneStarting);
    Node* root = loadRig(kChain);
    Node* l3 = child(root, "l1.l2.l3");
    Box2dRopeJoint* rope = jointOf<Box2dRopeJoint>(l3);
    ASSERT_NE(rope->joint(), nullptr);
    // The hinges lie 3 and 4 apart along the chain, 7 in all, and the stretch factor makes that
    // 10.5.
    EXPECT_NEAR(rope->maxLength(), 7.0f * 1.5f, 1e-4f);
    EXPECT_EQ(rope->bodyComponentA(), bodyOf(root));
    EXPECT_EQ(rope->bodyComponentB(), bodyOf(l3));
    EXPECT_EQ(rope->bodyA(), root->fullName());
    // From the owner's pivot to the root hinge.
    EXPECT_NEAR(rope->globalAnchorA().y, 19.0f, 1e-4f);
    EXPECT_NEAR(rope->globalAnchorB().y, 12.0f, 1e-4f);
    EXPECT_TRUE(rope->useGlobalAnchorA());

    // The walk itself.
    Box2dRevoluteJoint* h0 = jointOf(l3);
    // The walk starts at the last hinge, at y 12, and climbs: 3 to the hinge at 15, then 4 to the
    // one at 19. It ends at the root, whose body has no hinge of its own. The length is returned
    // without the stretch factor.
    RopeChainEnd end = Box2dRopeJoint::getOtherEnd(h0, h0->globalAnchor());
    EXPECT_EQ(end.body, bodyOf(root));
    EXPECT_NEAR(end.length, 7.0f, 1e-4f);
    EXPECT_NEAR(end.anchor.y, 19.0f, 1e-4f);
    // A hinge without a live joint: no body, the point, nothing walked.
    h0->destroyJoint(false);
    end = Box2dRopeJoint::getOtherEnd(h0, V2f(5, 6));
    EXPECT_EQ(end.body, nullptr);
    EXPECT_EQ(end.anchor, V2f(5, 6));
    EXPECT_EQ(end.length, 0.0f);
}

TEST_F(Box2dRopeJointTest, WithoutAHingeTheRopeStaysUnmade)
{
    setSceneState(SceneManager::SceneStarting);
    // The parent has a body, but the rope configures itself from a chain of revolute joints, and
    // bob has none to start from.
    Node* rig = loadRig(R"(<node name="rig"><Box2dBody bodyType="static"/>
        <node name="bob"><Box2dBody/><Box2dRopeJoint/></node></node>)");
    EXPECT_EQ(jointOf<Box2dRopeJoint>(child(rig, "bob"))->joint(), nullptr);
}

// Two static posts 10 apart, tied by a rope of the given attributes.
Node* posts(const char* attributes)
{
    char text[512];
    // With autoConfigure and attachToParent off, body A and both anchors come from the attributes.
    // Such a rope does not wait for the level to start, so the tests below need no scene state.
    std::snprintf(text, sizeof text, R"(<node name="posts"><node name="west"><Box2dBody bodyType="static"/></node>
        <node name="east" position="10 0"><Box2dBody bodyType="static"/>
            <Box2dRopeJoint bodyA="posts.west" attachToParent="false" autoConfigure="false" anchorA="0 0" anchorB="0 0" %s/></node></node>)",
                  attributes);
    return JointTest::loadRig(text);
}

TEST_F(Box2dRopeJointTest, TheLengthCarriesTheStretchLiveAndSavesWithout)
{
    Node* rig = posts("stretchFactor=\"1.5\" maxLength=\"10\"");
    Box2dRopeJoint* rope = jointOf<Box2dRopeJoint>(child(rig, "east"));
    ASSERT_NE(rope->joint(), nullptr);
    // The component holds the stretched length: 10 * 1.5 = 15. Setting 4 later gives 6 in the same
    // way.
    EXPECT_NEAR(rope->maxLength(), 15.0f, 1e-4f);
    EXPECT_NEAR(rope->distanceJoint()->GetMaxLength(), 15.0f * Box2dManager::PHYSICS_SCALE, 1e-4f);
    rope->setMaxLength(4.0f);
    EXPECT_NEAR(rope->maxLength(), 6.0f, 1e-4f);
    EXPECT_NEAR(rope->distanceJoint()->GetMaxLength(), 6.0f * Box2dManager::PHYSICS_SCALE, 1e-4f);

    // Dumped and restored, the rope keeps its length.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<Component::Def> saved(rope->createDef());
        EXPECT_NEAR(static_cast<Box2dRopeJoint::Def*>(saved.get())->maxLength, 4.0f, 1e-4f);
        rope->fromDef(saved.get(), true);
        EXPECT_NEAR(rope->maxLength(), 6.0f, 1e-4f);
    }
}

TEST_F(Box2dRopeJointTest, AStretchedRopeSendsRipEveryTickOnBothEnds)
{
    // The posts are static, so they stay 10 apart whatever the rope allows. Without a rip factor
    // nothing is sent; with 1.1, a rope of 2 is far over its limit, and one of 20 is slack.
    struct Case {
        const char* attributes;
        int rips;
    } cases[] = {{"maxLength=\"2\"", 0}, {"maxLength=\"2\" ripStretchFactor=\"1.1\"", 3},
                 {"maxLength=\"20\" ripStretchFactor=\"1.1\"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Node* rig = posts(c.attributes);
        Node* east = child(rig, "east");
        Node* west = child(rig, "west");
        EventRecorder ownEnd, otherEnd;
        ownEnd.listen(east, "ropeRip");
        otherEnd.listen(west, "ropeRip");
        // Only the logic stage is run, three times, so the expected count is one rip per update.
        for (int i = 0; i < 3; ++i)
            ComponentManager::updateComponents(UpdateStage::TickLogic);
        EXPECT_EQ(ownEnd.calls, c.rips);
        EXPECT_EQ(otherEnd.calls, c.rips);
        if (c.rips) {
            // The event carries the body at the receiving node's own end, not the other one.
            EXPECT_EQ(ownEnd.last, bodyOf(east));
            EXPECT_EQ(otherEnd.last, bodyOf(west));
        }
        // Body A is found by the name posts.west, so this rig has to go before the next case loads
        // another with the same names.
        NodeManager::destroy(rig, false);
    }
}

// ---- Gear

class Box2dGearJointTest : public JointTest {};

// The gear names the two wheels' bodies by path and couples the revolute joints that hinge them to
// the box; its own node needs no body.
constexpr const char* kGears = R"(<node name="box"><Box2dBody bodyType="static"/>
    <node name="w1" position="-2 0"><Box2dBody/><Box2dRevoluteJoint/></node>
    <node name="w2" position="2 0"><Box2dBody/><Box2dRevoluteJoint/></node>
    <node name="gear"><Box2dGearJoint bodyA="box.w1" bodyB="box.w2" ratio="2"/></node></node>)";

TEST_F(Box2dGearJointTest, MadeWhenTheLevelStartsAndGoneBeforeItsJoints)
{
    Node* early = loadRig(kGears);
    Box2dGearJoint* waiting = jointOf<Box2dGearJoint>(child(early, "gear"));
    EXPECT_EQ(waiting->joint(), nullptr);
    // Even an explicit request makes nothing before the level starts.
    waiting->createJoint(true);
    EXPECT_EQ(waiting->joint(), nullptr);
    NodeManager::destroy(early, false);

    setSceneState(SceneManager::SceneStarting);
    // Box2D requires a gear joint to be destroyed before either joint it links. These are four
    // ways to lose a hinge, spread over both wheels, and in each the gear joint has to go too.
    struct Case {
        const char* what;
        std::function<void(Node*)> remove;
    } cases[] = {
        {"destroyed", [](Node* box) { jointOf(child(box, "w1"))->destroyJoint(false); }},
        {"flipped", [](Node* box) { jointOf(child(box, "w2"))->flip(true, true, true, true); }},
        {"body gone", [](Node* box) { child(box, "w1")->removeComponent(bodyOf(child(box, "w1")), true); }},
        {"removed", [](Node* box) { child(box, "w2")->removeComponent(jointOf(child(box, "w2")), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* box = loadRig(kGears);
        Node* gearNode = child(box, "gear");
        Box2dGearJoint* gear = jointOf<Box2dGearJoint>(gearNode);
        ASSERT_NE(gear->joint(), nullptr);
        EXPECT_FLOAT_EQ(gear->gearJoint()->GetRatio(), 2.0f);
        EventRecorder destroyed;
        destroyed.listen(gearNode, "jointDestroyed");
        c.remove(box);
        EXPECT_EQ(gear->joint(), nullptr);
        EXPECT_EQ(destroyed.calls, 1);
        EXPECT_EQ(destroyed.last, gear);
        // Only the Box2D joint is gone; the component lives on, and the ticks that follow run with
        // it in that state.
        EXPECT_FALSE(gear->isDestroyed());
        ticks(3);
        NodeManager::destroy(box, false);
        ticks(1);
    }
    // The cases share one world, so a hinge or gear joint left behind by any of them would show up
    // here.
    EXPECT_EQ(Box2dManager::world()->GetJointCount(), 0);
}

TEST_F(Box2dGearJointTest, TheRatioCouplesTheWheels)
{
    setSceneState(SceneManager::SceneStarting);
    Node* box = loadRig(kGears);
    Node* w1 = child(box, "w1");
    Node* w2 = child(box, "w2");
    // Gravity is off so that the spin given to the first wheel is the only thing driving the pair.
    bodyOf(w1)->body()->SetGravityScale(0.0f);
    bodyOf(w2)->body()->SetGravityScale(0.0f);
    bodyOf(w1)->setAngularVelocity(1.0f);
    ticks(30);
    const float a1 = jointOf(w1)->jointAngle();
    const float a2 = jointOf(w2)->jointAngle();
    // Guards the next check, which two wheels at rest would pass as well.
    EXPECT_GT(std::fabs(a1), 0.01f);
    // Box2D holds angle 1 + ratio * angle 2 constant, and both angles start at 0. With ratio 2 the
    // second wheel turns half as far the other way: 0.4 on the first means -0.2 on the second.
    EXPECT_NEAR(a1 + 2.0f * a2, 0.0f, 1e-3f);
}

} // namespace
