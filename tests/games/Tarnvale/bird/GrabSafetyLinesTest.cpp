// The Grabber's safety lines on a bird whose claws hang on legs by hinges:
// rope lines to the chain roots (or the claws' parents), the target line
// from the target's own chain root, the rebuild when a chain joint goes and
// the take-down at the release.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dRopeJoint.h"

#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Hips at (-0.3, -0.6) and (0.3, -0.6) on the body; the claws' hinges 0.5
// and 0.7 below them; each rope ends 0.1 below its claw's hinge. So the
// chains measure 0.6 and 0.8 from the ropes' ends.
std::string leggedBirdXml(const std::string& grabber, int lines, bool clawBHinge = true, float lineStretch = 1.0f)
{
    std::string xml = R"(<node name="bird"><Box2dBody gravityScale="0"/>
        <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
        <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>)" +
                      grabber;
    // The lines are named safetyLine0 upwards, which is how line() finds them again. With
    // autoConfigure and autoCreate off, the tests expect no physics joint before the grab, so a
    // non-null joint() later shows that the grab built it.
    for (int i = 0; i < lines; ++i)
        xml += R"(<Box2dRopeJoint name="safetyLine)" + std::to_string(i) +
               R"(" autoConfigure="false" autoCreate="false" stretchFactor=")" + std::to_string(lineStretch) + R"("/>)";
    // Without clawBHinge, claw B keeps its body, its rope and its anchor but loses the hinge to
    // legB, so the chain from that rope to the hip is broken at the claw.
    xml += R"(<node name="legA" position="-0.3 -0.6"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/>
            <node name="clawA" position="0 -0.5"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/>
                <Box2dRopeJoint name="grabberJoint" autoConfigure="false" autoCreate="false"/>
                <node name="grabAnchor" position="0 -0.1"/></node></node>
        <node name="legB" position="0.3 -0.6"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/>
            <node name="clawB" position="0 -0.7"><Box2dBody gravityScale="0"/>)" +
           std::string(clawBHinge ? "<Box2dRevoluteJoint/>" : "") +
           R"(<Box2dRopeJoint name="grabberJoint" autoConfigure="false" autoCreate="false"/>
                <node name="grabAnchor" position="0 -0.1"/></node></node></node>)";
    return xml;
}

// A target whose seized part "scruff" hangs on its body by a hinge at (0, -2.2)
// when scruffHinge, else a plain crate; its Grabable ties the ropes to the scruff.
std::string chainedPreyXml(bool scruffHinge)
{
    // The scruff sits at (0, -3 + 0.8) = (0, -2.2). Without its hinge it is a separate body with
    // no joint to the prey, so there is no chain on the target's side for a target line to follow.
    return std::string(R"(<node name="prey" position="0 -3"><Box2dBody gravityScale="0"/>
        <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/><Box2dFixture density="1"/>
        <Grabable jointNode="owner.scruff"/>
        <node name="scruff" position="0 0.8"><Box2dBody gravityScale="0"/>)") +
           (scruffHinge ? "<Box2dRevoluteJoint/>" : "") + "</node></node>";
}

} // namespace

class GrabSafetyLinesTest : public EnvironmentTest {
public:
    KRN::Node* m_bird = nullptr;
    Grabber* m_grabber = nullptr;
    KRN::Node* m_prey = nullptr;

    // Returns void because the ASSERT macros return from the function they stand in. The last
    // check makes sure that the Grabber found both claws' ropes, as the tests index them by 0 and
    // 1.
    void setUpGrab(const std::string& grabber, int lines, bool scruffHinge, bool clawBHinge = true,
                   float lineStretch = 1.0f)
    {
        m_bird = load(leggedBirdXml(grabber, lines, clawBHinge, lineStretch));
        ASSERT_NE(m_bird, nullptr);
        m_grabber = m_bird->getComponent<Grabber>();
        m_prey = load(chainedPreyXml(scruffHinge));
        ASSERT_NE(m_prey, nullptr);
        ASSERT_EQ(m_grabber->grabJoints().size(), 2u);
    }
    // The grab point (0, -2) lies 0.2 straight above the scruff, so the two ropes are tied 0.05 to
    // either side of it, at (-0.05, -2) and (0.05, -2).
    void grab() { m_grabber->grabTarget(m_prey->getComponent<Grabable>(), KRN::V2f(0.0f, -2.0f), true); }
    KRN::Box2dRopeJoint* line(int i) const
    {
        return static_cast<KRN::Box2dRopeJoint*>(m_bird->getComponentByType(
            KRN::Box2dRopeJoint::_info.type, false, KRN::Symbolize(("safetyLine" + std::to_string(i)).c_str())));
    }
    KRN::Box2dBody* body(const char* path) const
    {
        // An empty path stands for the bird's own body, which is where the hips are hinged.
        KRN::Node* node = path[0] ? m_bird->getChildByPath(path) : m_bird;
        return node->getComponent<KRN::Box2dBody>();
    }
    static void expectNear(KRN::V2f actual, KRN::V2f expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    }
};

TEST_F(GrabSafetyLinesTest, RootLinesRunFromTheRopesAnchorsToTheHipsAtTheChainLengths)
{
    setUpGrab("<Grabber grabJointNodes=\"legA.clawA,legB.clawB\"/>", 3, false);
    // Taken before the grab, because the check at the end compares against it: a target without a
    // hinge gives the Grabber no joint whose going it would have to hear about.
    const std::size_t subscriptions = the<KRN::EventManager>()->numSubscriptions();
    grab();
    const std::vector<KRN::Box2dRopeJoint*> ropes = m_grabber->grabJoints();
    const KRN::V2f hips[] = {{-0.3f, -0.6f}, {0.3f, -0.6f}};
    const float lengths[] = {0.6f, 0.8f};
    for (int i = 0; i < 2; ++i) {
        KRN::Box2dRopeJoint* l = line(i);
        ASSERT_NE(l->joint(), nullptr) << i;
        // The Grabable names the scruff as its joint node, so the lines hold the scruff's body and
        // not the prey's. Each line shares its target end with the grab rope of the same claw.
        EXPECT_EQ(l->bodyComponentA(), m_prey->getChildByPath("scruff")->getComponent<KRN::Box2dBody>()) << i;
        expectNear(l->globalAnchorA(), ropes[std::size_t(i)]->globalAnchorA(), "target end " + std::to_string(i));
        EXPECT_EQ(l->bodyComponentB(), body("")) << i;
        expectNear(l->globalAnchorB(), hips[i], "hip " + std::to_string(i));
        // Claw A's chain is 0.1 from the rope's end to the claw's hinge plus 0.5 up to the hip,
        // which makes 0.6. Claw B's is 0.1 + 0.7 = 0.8.
        EXPECT_NEAR(l->maxLength(), lengths[i], 1e-4f) << i;
        EXPECT_TRUE(l->collideConnected()) << i;
    }
    EXPECT_EQ(line(2)->joint(), nullptr) << "no hinge on the target's joint node";
    EXPECT_EQ(the<KRN::EventManager>()->numSubscriptions(), subscriptions) << "nothing listened to";
}

TEST_F(GrabSafetyLinesTest, TheTargetLineTiesTheTargetsChainRootAndIsRebuiltWithoutItWhenItsHingeGoes)
{
    setUpGrab("<Grabber grabJointNodes=\"legA.clawA,legB.clawB\"/>", 3, true);
    grab();
    KRN::Box2dRopeJoint* target = line(2);
    ASSERT_NE(target->joint(), nullptr);
    // The target line skips the scruff and holds the prey's own body at the scruff's hinge, so it
    // still ties the prey if the scruff's hinge stretches or gives way.
    EXPECT_EQ(target->bodyComponentA(), m_prey->getComponent<KRN::Box2dBody>());
    expectNear(target->globalAnchorA(), KRN::V2f(0.0f, -2.2f), "the target's hinge");
    EXPECT_EQ(target->bodyComponentB(), body("")) << "the hip of the shorter chain";
    expectNear(target->globalAnchorB(), KRN::V2f(-0.3f, -0.6f), "hip A");
    // Rope 0 holds the target at (-0.05, -2): to the hinge, then the shorter chain.
    const float toHinge = std::sqrt(0.05f * 0.05f + 0.2f * 0.2f);
    // The way to the hinge is sqrt(0.0025 + 0.04), about 0.206, and the shorter chain adds 0.6, so
    // the line measures about 0.806.
    EXPECT_NEAR(target->maxLength(), toHinge + 0.6f, 1e-4f);

    // The hinge goes while the target is still held. The checks follow without a tick, so the
    // rebuild has to happen inside this call, and the two root lines must be there again with
    // their old lengths.
    m_prey->getChildByPath("scruff")->getComponent<KRN::Box2dRevoluteJoint>()->destroyJoint(false);
    EXPECT_EQ(target->joint(), nullptr) << "rebuilt without the target line";
    EXPECT_NE(line(0)->joint(), nullptr);
    EXPECT_NE(line(1)->joint(), nullptr);
    EXPECT_NEAR(line(1)->maxLength(), 0.8f, 1e-4f);
}

// Lines with a stretch factor keep it: each is that many times its chain,
// slack while the ropes still reel the target in.
TEST_F(GrabSafetyLinesTest, StretchedLinesAreTheirStretchFactorTimesTheChains)
{
    setUpGrab("<Grabber grabJointNodes=\"legA.clawA,legB.clawB\"/>", 3, true, true, 2.5f);
    grab();
    const float toHinge = std::sqrt(0.05f * 0.05f + 0.2f * 0.2f);
    const float lengths[] = {0.6f, 0.8f, toHinge + 0.6f};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(line(i)->joint(), nullptr) << i;
        EXPECT_NEAR(line(i)->maxLength(), 2.5f * lengths[i], 1e-4f) << i;
    }
    // The stretch factor belongs to the safety lines alone. Rope 0 runs from (-0.05, -2) to (-0.3,
    // -1.2) and starts at that distance, about 0.84.
    for (KRN::Box2dRopeJoint* rope : m_grabber->grabJoints())
        EXPECT_NEAR(rope->maxLength(), glm::length(rope->globalAnchorA() - rope->globalAnchorB()), 1e-4f)
            << "a grab rope starts at its length";
}

TEST_F(GrabSafetyLinesTest, WithParentLinesFiveLinesAreBuiltAndTheReleaseTakesAllFiveDown)
{
    // Two claws with two lines each and one target line need five joints. The parent lines are
    // interleaved with the root lines, so the target line moves from index 2 to index 4.
    setUpGrab("<Grabber grabJointNodes=\"legA.clawA,legB.clawB\" safetyLineToParent=\"true\"/>", 5, true);
    grab();
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(line(i)->joint(), nullptr) << i;
    // Lines 0 and 2 run to the hips, 1 and 3 to the legs at the claws' hinges.
    struct Row {
        int line;
        const char* bodyB;
        KRN::V2f anchorB;
        float length;
    };
    for (Row row : {Row{0, "", {-0.3f, -0.6f}, 0.6f}, Row{1, "legA", {-0.3f, -1.1f}, 0.1f},
                    Row{2, "", {0.3f, -0.6f}, 0.8f}, Row{3, "legB", {0.3f, -1.3f}, 0.1f}}) {
        EXPECT_EQ(line(row.line)->bodyComponentB(), body(row.bodyB)) << row.line;
        expectNear(line(row.line)->globalAnchorB(), row.anchorB, "line " + std::to_string(row.line));
        EXPECT_NEAR(line(row.line)->maxLength(), row.length, 1e-4f) << row.line;
    }
    const float toHinge = std::sqrt(0.05f * 0.05f + 0.2f * 0.2f);
    // The target line adds the way to the hinge to the shortest line of the claws, which is now a
    // parent line of 0.1 and no longer the hip line of 0.6. That gives about 0.306.
    EXPECT_NEAR(line(4)->maxLength(), toHinge + 0.1f, 1e-4f) << "the shortest line counts";

    m_grabber->releaseTarget(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(line(i)->joint(), nullptr) << i;
    // The release stopped listening to the target's chain.
    m_prey->getChildByPath("scruff")->getComponent<KRN::Box2dRevoluteJoint>()->destroyJoint(false);
    EXPECT_EQ(line(0)->joint(), nullptr);
}

TEST_F(GrabSafetyLinesTest, AClawWithoutAHingeGetsNoLineAndIsNotTheBestRope)
{
    // Claw B's rope still exists and still grabs. Its line stays empty at index 1 and the target
    // line keeps index 2, so a missing line doesn't shift the later ones.
    setUpGrab("<Grabber grabJointNodes=\"legA.clawA,legB.clawB\"/>", 3, true, false);
    grab();
    EXPECT_NE(line(0)->joint(), nullptr);
    EXPECT_EQ(line(1)->joint(), nullptr);
    ASSERT_NE(line(2)->joint(), nullptr);
    expectNear(line(2)->globalAnchorB(), KRN::V2f(-0.3f, -0.6f), "the best rope is the hinged claw's");
}

TEST_F(GrabSafetyLinesTest, WithoutSafetyLinesGrabbingIsUnchanged)
{
    // With no safetyLine joints on the bird, the Grabber has nothing to build lines from. The grab
    // must still tie both ropes and the release must still end in Idle.
    setUpGrab("<Grabber grabJointNodes=\"legA.clawA,legB.clawB\"/>", 0, true);
    grab();
    EXPECT_EQ(m_grabber->grabState(), Grabber::Pulling);
    for (KRN::Box2dRopeJoint* rope : m_grabber->grabJoints())
        EXPECT_NE(rope->joint(), nullptr);
    m_grabber->releaseTarget(false);
    EXPECT_EQ(m_grabber->grabState(), Grabber::Idle);
}

} // namespace KorrinGames::Test
