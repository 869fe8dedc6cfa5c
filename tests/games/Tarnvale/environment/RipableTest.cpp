// Ripable joints: ripping under load on a real hanging weight, yanking a
// hinge or a slider against its limits while grabbed, the grab events it
// watches and lets go of, and the settings.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Ripable.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dDistanceJoint.h"

#include <glm/geometric.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// The tag test compares nodes against this literal mask, 1 shifted left by 21 places or 2097152,
// so moving the tag to another bit has to be matched here.
constexpr u64 ripableTagBit = u64(1) << 21;

// A static post with an arm hinged at its pivot and locked there (both
// limits 0): the arm's mass sits 1 to 2 units east of the hinge, so the
// hinge carries its weight and the turning moment.
std::string hangingArm(const char* ripable)
{
    // The attributes are pasted into the Ripable tag, and an empty string leaves every setting at
    // its default. A text longer than the buffer is cut off by snprintf without a sign, which
    // would leave the node tags unclosed, so keep the attributes short or enlarge the array.
    char xml[768];
    std::snprintf(xml, sizeof xml, R"(<node name="post" position="0 0"><Box2dBody bodyType="static"/>
        <node name="arm" position="0 0"><Box2dBody/>
            <Path points="1 -0.25, 2 -0.25, 2 0.25, 1 0.25"/><Box2dFixture density="2"/>
            <Box2dRevoluteJoint limitEnabled="true" lowerLimit="0" upperLimit="0"/><Ripable %s/></node></node>)",
                  ripable);
    return xml;
}

// A gate plank hinged at its post, limits +-0.5, weightless; the plank
// carries the Grabable.
std::string hingedPlank(const char* ripable)
{
    // The same fixed buffer and attribute slot as in hangingArm. With no gravity on the plank, the
    // angles a test sets are not disturbed by its weight, and the Grabable on the same node is
    // what the grab helpers need.
    char xml[768];
    std::snprintf(xml, sizeof xml, R"(<node name="gate" position="0 0"><Box2dBody bodyType="static"/>
        <node name="plank" position="0 0"><Box2dBody gravityScale="0"/>
            <Path points="0 -0.1, 2 -0.1, 2 0.1, 0 0.1"/><Box2dFixture density="1"/>
            <Box2dRevoluteJoint limitEnabled="true" lowerLimit="-0.5" upperLimit="0.5"/>
            <Grabable/><Ripable %s/></node></node>)",
                  ripable);
    return xml;
}

// Builds a weightless body with a Grabber, placed at height 5 so that it starts away from the
// gate. The name is a parameter because one test needs two holders at once.
std::string ripHolderXml(const char* name)
{
    return std::string(R"(<node name=")") + name + R"(" position="0 5"><Box2dBody gravityScale="0"/><Grabber/></node>)";
}

} // namespace

// The tests drive the joint in two ways. Load tests run whole ticks, so the physics solver
// produces a real reaction. Limit tests set the angle or position by hand and run the post-physics
// stage alone, so that the Ripable reads exact values. In both, a rip shows as a physics joint
// that is null while the joint component is still on the node.
class RipableTest : public EnvironmentTest {
protected:
    static Ripable* ripableOf(KRN::Node* node) { return node->getComponent<Ripable>(); }
    static KRN::Box2dJoint* jointOf(KRN::Node* node)
    {
        // The look-up goes by the base joint type, so one helper serves hinges, sliders and ropes.
        // Callers that need the concrete type cast the result themselves, and that cast is
        // unchecked.
        return static_cast<KRN::Box2dJoint*>(node->getComponentByType(KRN::Box2dJoint::_info.type, true));
    }
    static void grabWith(KRN::Node* holder, KRN::Node* object)
    {
        // Both look-ups are used without a null test, so the holder needs a Grabber and the object
        // should carry a Grabable. The hanging arm has none and can't be used here.
        holder->getComponent<Grabber>()->grabTarget(object->getComponent<Grabable>(), KRN::V2f(1.0f, 0.0f), true);
    }
    static void letGo(KRN::Node* holder) { holder->getComponent<Grabber>()->releaseTarget(true); }
    // The hinge turned to the angle, then the Ripable's tick reads it.
    static void turnTo(KRN::Node* plank, float angle)
    {
        // No physics step runs between the two calls. The solver therefore gets no chance to push
        // the plank off its limit, and the Ripable reads precisely the angle given.
        bodyOf(plank)->setAngle(angle);
        postPhysics();
    }
    // Each reading: the hinge at that angle, then the ripable's tick.
    static void turnThrough(KRN::Node* plank, std::initializer_list<float> angles)
    {
        for (float a : angles)
            turnTo(plank, a);
    }
};

// The weight's reaction, read on a first run with the defaults; then rows
// just below and just above it.
TEST_F(RipableTest, UnderLoadTheJointRipsInTheTickItsReactionExceedsTheMaximum)
{
    // The measuring run and the rows below use the same number of ticks, so an index into the
    // recorded readings is also the tick in which a row should rip.
    constexpr int runTicks = 90;
    std::vector<float> forces, torques;
    {
        KRN::Node* post = load(hangingArm(""));
        KRN::Node* arm = post->getChildByPath("arm");
        for (int i = 0; i < runTicks; ++i) {
            // The reading is taken after the tick, so element i holds the reaction that tick i
            // left behind. The rows compare their rip tick with this index.
            tick();
            forces.push_back(glm::length(jointOf(arm)->reactionForce()));
            torques.push_back(std::abs(jointOf(arm)->reactionTorque()));
        }
        // Had the defaults ripped the joint, the later readings would come from a missing joint
        // and the peaks would mean nothing, so the test stops here.
        ASSERT_NE(jointOf(arm)->joint(), nullptr) << "the defaults never rip";
        KRN::NodeManager::destroy(post, false);
    }
    const float force = *std::max_element(forces.begin(), forces.end());
    const float torque = *std::max_element(torques.begin(), torques.end());
    // A peak near zero would make the 1 percent margins vanish in the six decimals written into
    // the attributes.
    ASSERT_GT(force, 1.0f);
    ASSERT_GT(torque, 1.0f);
    // Gives the index of the first reading strictly above the limit, or the vector's size if there
    // is none. With readings 5, 9, 10 and a limit of 9.9 the answer is 2. The rows pass 99 percent
    // of the peak, so the peak itself is a match at the latest.
    auto firstAbove = [](const std::vector<float>& values, float limit) {
        return int(std::find_if(values.begin(), values.end(), [&](float v) { return v > limit; }) - values.begin());
    };

    struct Row {
        const char* name;
        std::string attributes;
        int ripTick; // -1: never
    };
    char below[64], above[64], belowT[64], aboveT[64];
    // The maximum is set 1 percent under or over the measured peak. For a peak of 10 that is 9.9,
    // which the load passes, and 10.1, which it does not reach.
    std::snprintf(below, sizeof below, "maxForce=\"%.6f\"", force * 0.99f);
    std::snprintf(above, sizeof above, "maxForce=\"%.6f\"", force * 1.01f);
    std::snprintf(belowT, sizeof belowT, "maxTorque=\"%.6f\"", torque * 0.99f);
    std::snprintf(aboveT, sizeof aboveT, "maxTorque=\"%.6f\"", torque * 1.01f);
    // Each row replays the measured scene from a fresh load, so it counts on the simulation giving
    // the same readings tick for tick. Anything that makes loading or stepping vary between runs
    // breaks the expected rip ticks.
    for (const Row& row : {Row{"force just below", below, firstAbove(forces, force * 0.99f)},
                           Row{"force just above", above, -1},
                           Row{"torque just below", belowT, firstAbove(torques, torque * 0.99f)},
                           Row{"torque just above", aboveT, -1},
                           Row{"both off", "maxForce=\"-1\" maxTorque=\"-1\"", -1}}) {
        SCOPED_TRACE(row.name);
        KRN::Node* post = load(hangingArm(row.attributes.c_str()));
        KRN::Node* arm = post->getChildByPath("arm");
        EnvironmentEars ears;
        ears.listen(arm, {"rip", "jointDestroyed"});
        int ripped = -1;
        // The loop ends at the first event heard, so ripped holds the tick of the rip, or stays -1
        // when all ticks pass in silence.
        for (int i = 0; i < runTicks && ripped < 0; ++i) {
            tick();
            if (!ears.names.empty())
                ripped = i;
        }
        EXPECT_EQ(ripped, row.ripTick);
        if (row.ripTick >= 0) {
            // The physics joint is gone before the rip is announced, so a listener to rip already
            // finds the node detached. The rip carries the node as its payload.
            EXPECT_EQ(ears.names, (std::vector<std::string>{"jointDestroyed", "rip"}));
            EXPECT_EQ(ears.payloads.back(), arm);
            EXPECT_EQ(jointOf(arm)->joint(), nullptr);
            EXPECT_NE(jointOf(arm), nullptr) << "the joint component stays";
            EXPECT_FALSE(ripableOf(arm)->active());
            EXPECT_FALSE(ripableOf(arm)->isAttached());
        } else {
            EXPECT_TRUE(ripableOf(arm)->isAttached());
            // Only the callback rips it.
            arm->triggerPropertyCallback("Ripable", "rip");
            EXPECT_EQ(jointOf(arm)->joint(), nullptr);
            EXPECT_EQ(ears.names.back(), "rip");
        }
        KRN::NodeManager::destroy(post, false);
    }
}

// A positive maximum is stored as its square, 7 as 49, while zero and negative values are stored
// unchanged. Squaring -3 as well would give 9, which would read back as 3 and turn a switched-off
// test into a live one.
TEST_F(RipableTest, MaxForceIsHeldSquaredAndReadsBackAsWritten)
{
    KRN::Node* post = load(hangingArm(""));
    KRN::Node* arm = post->getChildByPath("arm");
    Ripable* ripable = ripableOf(arm);
    struct Row {
        float written;
        float stored;
    };
    for (const Row row : {Row{7.0f, 49.0f}, Row{-3.0f, -3.0f}, Row{0.0f, 0.0f}}) {
        EXPECT_TRUE(arm->setPropertyValue("Ripable", "maxForce", &row.written));
        // Starts at a value no row writes, so a getter that reports success without filling it in
        // is caught.
        float read = 99.0f;
        EXPECT_TRUE(arm->getPropertyValue("Ripable", "maxForce", &read));
        EXPECT_FLOAT_EQ(read, row.written);
        EXPECT_FLOAT_EQ(ripable->storedMaxForce(), row.stored);
    }
    // 0 switches the test off: a load that would rip at any positive maximum.
    ticks(60);
    EXPECT_TRUE(ripable->isAttached());
    // The caller owns the Def that createDef hands out. The last row left the maximum at 0, and
    // that is the value the saved Def has to carry.
    std::unique_ptr<KRN::Component::Def> saved(ripable->createDef());
    EXPECT_FLOAT_EQ(static_cast<Ripable::Def*>(saved.get())->maxForce, 0.0f);
}

// Three nodes set apart what the tag depends on: a joint component with a live physics joint, no
// joint component, and a joint component whose physics joint was not created. The tag goes on the
// node that carries the Ripable and not on its parent.
TEST_F(RipableTest, AtLevelStartAJointWithItsPhysicsJointIsTaggedRipableAndOneWithoutIsNot)
{
    KRN::Node* post = load(hangingArm("mustBeGrabbed=\"true\""));
    KRN::Node* arm = post->getChildByPath("arm");
    EXPECT_TRUE(arm->hasAnyTags(ripableTagBit));
    EXPECT_FALSE(post->hasAnyTags(ripableTagBit));

    KRN::Node* bare = load(R"(<node name="bare"><Box2dBody/><Grabable/><Ripable mustBeGrabbed="true"/></node>)");
    EXPECT_FALSE(bare->hasAnyTags(ripableTagBit)) << "no joint";
    // This node does have a Grabable, so there were grab events to watch. The count is zero
    // because there is no joint.
    EXPECT_EQ(ripableOf(bare)->numWatchedEvents(), 0u);
    ripableOf(bare)->rip(); // nothing to break

    KRN::Node* idle = load(R"(<node name="idlePost"><Box2dBody bodyType="static"/>
        <node name="loose"><Box2dBody/><Grabable/><Box2dRevoluteJoint autoCreate="false"/>
        <Ripable mustBeGrabbed="true"/></node></node>)");
    KRN::Node* loose = idle->getChildByPath("loose");
    EXPECT_FALSE(loose->hasAnyTags(ripableTagBit)) << "its physics joint was never made";
    EXPECT_EQ(ripableOf(loose)->numWatchedEvents(), 0u) << "no watching either";
}

// Yanking a hinge with limits +-0.5, threshold 0.2, three hits.
TEST_F(RipableTest, AGrabbedHingeYankedAgainstItsLimitsThreeTimesRips)
{
    // With so small a maxForce almost any load would rip the hinge. That it survives the hard push
    // further down shows that mustBeGrabbed holds back the load test too, as long as nobody holds
    // the plank.
    KRN::Node* gate = load(hingedPlank("mustBeGrabbed=\"true\" maxForce=\"0.001\""));
    KRN::Node* plank = gate->getChildByPath("plank");
    KRN::Node* holder = load(ripHolderXml("holder"));
    EnvironmentEars ears;
    std::vector<float> values;
    ears.onHear = [&](const std::string& name, void* payload) {
        // The two events carry different payloads: hitLimit a pointer to a float, rip the node.
        // Without the name check the node would be read as a float.
        if (name == "hitLimit")
            values.push_back(*static_cast<float*>(payload));
    };
    ears.listen(plank, {"hitLimit", "rip"});

    turnThrough(plank, {0.5f, -0.5f});
    bodyOf(plank)->setAngularVelocity(-20.0f); // driven hard into its stop
    ticks(20);
    EXPECT_TRUE(ears.names.empty()) << "not held: neither hits nor any load rip it";
    EXPECT_TRUE(ripableOf(plank)->isAttached());

    grabWith(holder, plank);
    // 0.45 is 0.05 away from the limit, less than the threshold of 0.2, so the hit is not re-armed
    // and the return to 0.5 adds nothing.
    turnThrough(plank, {0.5f, 0.45f, 0.5f}); // resting near the limit: one hit
    EXPECT_EQ(values, (std::vector<float>{0.5f}));
    // 0.29 lies 0.21 from the upper limit and re-arms the count. At the other end -0.4 is 0.1
    // back, which is too little, so the second -0.5 is still part of the same hit.
    turnThrough(plank, {0.29f, -0.5f, -0.4f, -0.5f}); // back by more than 0.2, then the other end once
    EXPECT_EQ(values, (std::vector<float>{0.5f, -0.5f}));
    EXPECT_TRUE(ripableOf(plank)->isAttached());
    turnThrough(plank, {0.0f, 0.5f});
    EXPECT_EQ(values, (std::vector<float>{0.5f, -0.5f, 0.5f}));
    // The third hit is announced first and the rip follows within the same tick, so listeners see
    // the hit that caused it.
    EXPECT_EQ(ears.names, (std::vector<std::string>{"hitLimit", "hitLimit", "hitLimit", "rip"}));
    EXPECT_FALSE(ripableOf(plank)->isAttached());
    EXPECT_FALSE(ripableOf(plank)->active());
    EXPECT_EQ(ripableOf(plank)->numWatchedEvents(), 0u) << "the rip lets go of every grab event";
}

TEST_F(RipableTest, ReleasingStopsTheCountAndTheNextGrabStartsItFromZero)
{
    KRN::Node* gate = load(hingedPlank("mustBeGrabbed=\"true\""));
    KRN::Node* plank = gate->getChildByPath("plank");
    KRN::Node* first = load(ripHolderXml("first"));
    KRN::Node* second = load(ripHolderXml("second"));
    Ripable* ripable = ripableOf(plank);

    grabWith(first, plank);
    // Two hits, one at each end with the middle between them, which leaves the hinge one short of
    // the three that rip it.
    turnThrough(plank, {0.5f, 0.0f, -0.5f, 0.0f});
    EXPECT_EQ(ripable->hitCount(), 2u);
    letGo(first);
    turnThrough(plank, {0.5f, 0.0f});
    // Letting go freezes the count and does not clear it. The reset comes with the next grab, as
    // the check after it shows.
    EXPECT_EQ(ripable->hitCount(), 2u) << "let go: nothing counts";
    grabWith(first, plank);
    EXPECT_EQ(ripable->hitCount(), 0u);
    turnThrough(plank, {0.5f, 0.0f, -0.5f, 0.0f});
    EXPECT_TRUE(ripable->isAttached()) << "two hits of this grab";

    // Two holders; one lets go and the other still holds: no count.
    grabWith(second, plank);
    // A second holder joining counts as a new grab, so the count starts over although the first
    // holder never let go.
    EXPECT_EQ(ripable->hitCount(), 0u);
    letGo(second);
    EXPECT_TRUE(plank->getComponent<Grabable>()->isGrabbedBy(first));
    // These readings hold three hits, at 0.5, -0.5 and 0.5, enough to rip if they counted. The
    // release by the second holder has stopped the count even though the first still holds on.
    turnThrough(plank, {0.5f, 0.0f, -0.5f, 0.0f, 0.5f});
    EXPECT_EQ(ripable->hitCount(), 0u);
    EXPECT_TRUE(ripable->isAttached());
}

TEST_F(RipableTest, ACountOfZeroOrOneRipsAtTheFirstHit)
{
    for (const char* count : {"0", "1"}) {
        SCOPED_TRACE(count);
        const std::string attributes = std::string("mustBeGrabbed=\"true\" limitHitCount=\"") + count + "\"";
        KRN::Node* gate = load(hingedPlank(attributes.c_str()));
        KRN::Node* plank = gate->getChildByPath("plank");
        KRN::Node* holder = load(ripHolderXml("holder"));
        grabWith(holder, plank);
        // 0.2 is well inside the limits of -0.5 and 0.5, so it is no hit. Without this reading a
        // count of 0 that ripped on the grab itself would pass unnoticed.
        turnTo(plank, 0.2f);
        EXPECT_TRUE(ripableOf(plank)->isAttached());
        turnTo(plank, -0.5f);
        EXPECT_FALSE(ripableOf(plank)->isAttached());
        KRN::NodeManager::destroy(gate, false);
        KRN::NodeManager::destroy(holder, false);
    }
}

// A slider with limits 0 and 10: only the lower end counts, up to 1.0 (a
// tenth of the range above it).
TEST_F(RipableTest, ASliderCountsOnlyNearItsLowerLimit)
{
    // The hit count is set to 5 so that the two hits expected here can't rip the joint halfway
    // through the readings.
    KRN::Node* rail = load(R"(<node name="rail"><Box2dBody bodyType="static"/>
        <node name="cart" position="4 0"><Box2dBody gravityScale="0"/><Grabable/>
        <Box2dPrismaticJoint anchorA="0 0" limitEnabled="true" lowerLimit="0" upperLimit="10" motorEnabled="false"/>
        <Ripable mustBeGrabbed="true" limitHitCount="5"/></node></node>)");
    KRN::Node* cart = rail->getChildByPath("cart");
    // The cast is valid because the rail's XML gives the cart a prismatic joint. It is needed for
    // the axis and the translation.
    auto* slider = static_cast<KRN::Box2dPrismaticJoint*>(jointOf(cart));
    ASSERT_NE(slider->joint(), nullptr);
    KRN::Node* holder = load(ripHolderXml("holder"));
    grabWith(holder, cart);
    EnvironmentEars ears;
    std::vector<float> values;
    ears.onHear = [&](const std::string&, void* payload) { values.push_back(*static_cast<float*>(payload)); };
    ears.listen(cart, {"hitLimit"});
    // The cart moved along the axis to the translation, then the tick.
    auto slideTo = [&](float t) {
        // Moves the body by the difference between the wanted and the current translation: from 5
        // to 0.9 that is -4.1 along the axis. The joint's local axis can serve as a world
        // direction because the rail is not rotated.
        const KRN::V2f axis = slider->localAxis();
        bodyOf(cart)->setPosition(bodyOf(cart)->position() + axis * (t - slider->jointTransformation()));
        postPhysics();
    };
    // 0.9 is inside the counting range and gives the one hit. 1.15 is outside it, but just 0.15
    // past the edge at 1.0 and so short of the 0.2 threshold, which is why 0.95 does not count
    // again.
    for (float t : {5.0f, 0.9f, 1.15f, 0.95f})
        slideTo(t);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 0.9f, 1e-4f);
    // 1.25 is 0.25 past the edge and re-arms the count, and 1.0 itself still counts, so the edge
    // is inclusive. Reaching 10 twice adds nothing.
    for (float t : {1.25f, 1.0f, 10.0f, 5.0f, 10.0f})
        slideTo(t);
    ASSERT_EQ(values.size(), 2u) << "1.25 re-armed, 1.0 counts; the upper end never";
    EXPECT_NEAR(values[1], 1.0f, 1e-4f);
}

// Grabber ropes and the revival's orb ropes are rope joints: while the
// ripable node is built and held, its physics joint stays, unannounced.
TEST_F(RipableTest, AJointOfAnotherKindNeverCountsHits)
{
    for (const char* joint : {R"(<Box2dDistanceJoint anchorA="0 0"/>)",
                              R"(<Box2dRopeJoint autoConfigure="false" anchorA="0 0" maxLength="3"/>)"}) {
        SCOPED_TRACE(joint);
        // A limitHitCount of 0 rips at the first hit, so even one wrongly counted hit would show
        // as a rip.
        KRN::Node* post = load(std::string(R"(<node name="ropePost"><Box2dBody bodyType="static"/>
            <node name="bucket" position="0 -3"><Box2dBody gravityScale="0"/><Grabable/>)") +
                               joint + R"(<Ripable mustBeGrabbed="true" limitHitCount="0"/></node></node>)");
        KRN::Node* bucket = post->getChildByPath("bucket");
        ASSERT_TRUE(ripableOf(bucket)->isAttached());
        KRN::Node* holder = load(ripHolderXml("holder"));
        EnvironmentEars ears;
        ears.listen(bucket, {"rip", "jointDestroyed"});
        grabWith(holder, bucket);
        // Puts the bucket back where its XML placed it, 3 below the post, whatever the grab did to
        // its position, before the physics runs.
        bodyOf(bucket)->setPosition(KRN::V2f(0.0f, -3.0f));
        ticks(30);
        EXPECT_TRUE(ears.names.empty()) << (ears.names.empty() ? "" : ears.names[0]);
        EXPECT_TRUE(ripableOf(bucket)->isAttached());
        EXPECT_EQ(ripableOf(bucket)->hitCount(), 0u);
        KRN::NodeManager::destroy(holder, false);
        KRN::NodeManager::destroy(post, false);
    }
}

// Switched on at run time, the Ripable watches its root's whole tree; once
// it is removed, a grab elsewhere in that tree must not reach it.
TEST_F(RipableTest, WatchingTheRootsTreeEndsWithTheComponent)
{
    KRN::Node* gate = load(R"(<node name="yard"><Box2dBody bodyType="static"/>
        <node name="plank"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/><Ripable/></node>
        <node name="crate" position="3 0"><Box2dBody gravityScale="0"/><Grabable/></node></node>)");
    KRN::Node* plank = gate->getChildByPath("plank");
    KRN::Node* crate = gate->getChildByPath("crate");
    KRN::Node* holder = load(ripHolderXml("holder"));
    Ripable* ripable = ripableOf(plank);
    EXPECT_EQ(ripable->numWatchedEvents(), 0u);
    const bool on = true;
    ASSERT_TRUE(plank->setPropertyValue("Ripable", "mustBeGrabbed", &on));
    // The plank has no Grabable of its own, so both events come from its sibling. This shows that
    // the search starts at the root and not at the Ripable's own node.
    EXPECT_EQ(ripable->numWatchedEvents(), 2u) << "the crate's two events, once each";
    // Switching off and on again must drop the old connections before making new ones, or the
    // count would grow to 4.
    ripable->setMustBeGrabbed(false);
    ripable->setMustBeGrabbed(true);
    EXPECT_EQ(ripable->numWatchedEvents(), 2u);
    grabWith(holder, crate);
    EXPECT_TRUE(ripable->grabActive()) << "a grab anywhere in the tree";
    letGo(holder);
    EXPECT_FALSE(ripable->grabActive());

    plank->removeComponent(ripable, true);
    // The component is gone by now. Its old address is passed on just to ask whether a connection
    // is left, and nothing here may call through it.
    EXPECT_FALSE(the<KRN::EventManager>()->getEvent(crate, "onAttach")->isConnected(ripable));
    EXPECT_FALSE(the<KRN::EventManager>()->getEvent(crate, "onDetach")->isConnected(ripable));
    grabWith(holder, crate); // nothing may call the freed component
    letGo(holder);
    EXPECT_FALSE(crate->getComponent<Grabable>()->isGrabbed());
}

// The rip lets go of what the run-time switch watched too, beyond its own subtree.
TEST_F(RipableTest, ARipDropsEveryGrabEventItWatched)
{
    KRN::Node* yard = load(R"(<node name="yard"><Box2dBody bodyType="static"/>
        <node name="plank"><Box2dBody gravityScale="0"/><Grabable/><Box2dRevoluteJoint/><Ripable/></node>
        <node name="crate" position="3 0"><Box2dBody gravityScale="0"/><Grabable/></node></node>)");
    KRN::Node* plank = yard->getChildByPath("plank");
    KRN::Node* crate = yard->getChildByPath("crate");
    Ripable* ripable = ripableOf(plank);
    ripable->setMustBeGrabbed(true);
    // Two nodes with a Grabable, each with onAttach and onDetach, make four watched events.
    EXPECT_EQ(ripable->numWatchedEvents(), 4u);
    ripable->rip();
    EXPECT_EQ(ripable->numWatchedEvents(), 0u);
    for (KRN::Node* node : {plank, crate})
        for (const char* name : {"onAttach", "onDetach"})
            EXPECT_FALSE(the<KRN::EventManager>()->getEvent(node, name)->isConnected(ripable))
                << node->name().c_str() << " " << name;
}

// The joint component removed: the Ripable finds none and does nothing.
TEST_F(RipableTest, AJointComponentThatWentReadsAsNone)
{
    // Under this maximum the arm's weight would rip the joint as soon as it was tested, so the
    // ticks below would show a Ripable still reading the removed component.
    KRN::Node* post = load(hangingArm("maxForce=\"0.001\""));
    KRN::Node* arm = post->getChildByPath("arm");
    arm->removeComponent(jointOf(arm), true);
    ticks(5);
    EXPECT_EQ(ripableOf(arm)->joint(), nullptr);
    EXPECT_FALSE(ripableOf(arm)->isAttached());
    ripableOf(arm)->rip();
    // A rip that found no joint leaves the component active, unlike a real one, which switches it
    // off.
    EXPECT_TRUE(ripableOf(arm)->active());
}

TEST_F(RipableTest, RipWithTheJointGoneDoesNothing)
{
    KRN::Node* post = load(hangingArm(""));
    KRN::Node* arm = post->getChildByPath("arm");
    EnvironmentEars ears;
    ears.listen(arm, {"rip"});
    // Here the joint component stays on the node and its physics joint alone is destroyed. The rip
    // must test for the physics joint, since finding the component is not enough.
    jointOf(arm)->destroyJoint(false);
    ripableOf(arm)->rip();
    EXPECT_TRUE(ears.names.empty());
    EXPECT_TRUE(ripableOf(arm)->active());
}

} // namespace KorrinGames::Test
