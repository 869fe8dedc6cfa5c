// The Grabber on real bodies: choosing the nearest candidate in its trigger,
// the grab point and the rope anchors, pulling in, letting go (with the stun
// of a carried creature), the re-grab timeout, exclusive targets, the state
// events, the grip lock and targets that go away.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/Box2dRopeJoint.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// A bird at the origin whose trigger "grabberTrigger" is a circle of radius 3
// (offset by reachOffset from the body), without ropes unless extra adds them.
std::string grabbingBirdXml(const std::string& grabber, const std::string& extra = "",
                            const char* name = "bird", const char* at = "0 0", const char* reachOffset = "0 0")
{
    // Box2D lets two fixtures touch when each one's mask accepts the other's category. The crates
    // accept just "grabber", so they enter the reach but pass through the bird's body. The reach
    // has density 0, so it adds no mass and an offset reach leaves the centre of mass where it
    // was.
    return std::string(R"(<node name=")") + name + R"(" position=")" + at + R"("><Box2dBody gravityScale="0"/>
        <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
        <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>
        <Box2dFixture name="reach" shapeType="circle" pathNode="reachArea" density="0" collisionCategory="grabber" collisionMask="dynamic,creature"/>
        <Trigger name="grabberTrigger" fixture="reach"/>)" +
           grabber + extra + R"(<node name="reachArea" position=")" + reachOffset +
           R"("><Path points="3 0, 0 3, -3 0, 0 -3"/></node></node>)";
}

// A square (or, with circle, round) Grabable body of half size h at x y.
std::string grabCrateXml(const char* name, const char* at, float h, const std::string& extra = "",
                         const std::string& grabable = "<Grabable/>", bool circle = false)
{
    // The square runs counter-clockwise from its lower left corner. The round outline is four
    // points at distance h from the centre, for example (0.5, 0), (0, 0.5), (-0.5, 0) and (0,
    // -0.5), which gives radius 0.5.
    const std::string s = std::to_string(h), m = std::to_string(-h);
    // A circle's radius is its outline's largest distance from the centre.
    const std::string outline = circle ? s + " 0, 0 " + s + ", " + m + " 0, 0 " + m
                                       : m + " " + m + ", " + s + " " + m + ", " + s + " " + s + ", " + m + " " + s;
    // The mask "grabber" also keeps crates from pushing each other, so tests can overlap them.
    // Without gravity they stay where they were put while a test steps the world.
    return std::string(R"(<node name=")") + name + R"(" position=")" + at + R"("><Box2dBody gravityScale="0"/>
        <Path points=")" + outline + R"("/>
        <Box2dFixture )" + (circle ? R"(shapeType="circle" )" : "") +
           R"(density="1" collisionCategory="dynamic" collisionMask="grabber"/>)" + grabable + extra + "</node>";
}

// Two claws, each on a body below the bird with a rope "grabberJoint"; the
// first rope's end on the bird is its child "grabAnchor".
const char* const twoClawsXml = R"(
    <node name="clawA" position="-0.3 -1"><Box2dBody gravityScale="0"/>
        <Box2dRopeJoint name="grabberJoint" autoConfigure="false" autoCreate="false"/>
        <node name="grabAnchor" position="0 -0.2"/></node>
    <node name="clawB" position="0.3 -1"><Box2dBody gravityScale="0"/>
        <Box2dRopeJoint name="grabberJoint" autoConfigure="false" autoCreate="false"/></node>)";

} // namespace

// Holds the bird under test and its Grabber. The tests drive it by three separate means: settle()
// steps the world so that the trigger is up to date, control() runs the Grabber's own tick, and
// setTime() places the game clock for held times and timeouts.
class GrabberTest : public EnvironmentTest {
public:
    KRN::Node* m_bird = nullptr;
    Grabber* m_grabber = nullptr;

    // Points m_bird and m_grabber at a new bird and doesn't remove an earlier one. Tests that call
    // it in a loop destroy the old bird at the end of each round.
    void bird(const std::string& grabber = "<Grabber/>", const std::string& extra = "", const char* reachOffset = "0 0")
    {
        m_bird = load(grabbingBirdXml(grabber, extra, "bird", "0 0", reachOffset));
        ASSERT_NE(m_bird, nullptr);
        m_grabber = m_bird->getComponent<Grabber>();
        ASSERT_NE(m_grabber, nullptr);
    }
    static Grabable* grabableOf(const KRN::Node* node) { return node->getComponent<Grabable>(); }
    // The trigger learns who is inside after a step.
    static void settle() { tick(); }
    // Sets the clock to an absolute time, so that a test can stand just before or just after a
    // limit without running ticks.
    static void setTime(double t) { the<KRN::GameClock>()->setCurrentTime(t); }
};

TEST_F(GrabberTest, TheNearestOutlineIsTakenAtItsNearestPoint)
{
    // The far crate's outline begins 2.0 from the bird, the near one's 1.0. Both are inside the
    // reach of 3, so distance alone decides.
    bird();
    KRN::Node* far = load(grabCrateXml("far", "2.5 0", 0.5f));
    KRN::Node* near = load(grabCrateXml("near", "-1.5 0", 0.5f));
    settle();
    EXPECT_NEAR(m_grabber->reachRadius(), 3.0f, 1e-4f);
    EXPECT_TRUE(m_grabber->isAnyTargetInReach());
    EXPECT_TRUE(m_grabber->isTargetInReach(far));
    EnvironmentEars ears;
    ears.listen(m_bird, {"targetGrabbed"});
    // The event just starts the reaching. The target is chosen in the next control(), which is why
    // the state is checked once before it and once after it.
    send(m_bird, "enterGrab", nullptr);
    EXPECT_EQ(m_grabber->grabState(), Grabber::Reaching);
    control();
    EXPECT_EQ(m_grabber->targetGrabable(), grabableOf(near));
    EXPECT_EQ(m_grabber->grabState(), Grabber::Pulling);
    // The near crate's closest point is (-1, 0) in the world, and its centre is at (-1.5, 0), so
    // the point is (0.5, 0) in the crate's own space.
    EXPECT_NEAR(m_grabber->grabLocalPoint().x, 0.5f, 1e-4f) << "the outline's point facing the bird";
    EXPECT_NEAR(m_grabber->grabLocalPoint().y, 0.0f, 1e-4f);
    EXPECT_EQ(ears.names, std::vector<std::string>{"targetGrabbed"});
    EXPECT_EQ(ears.payloads, std::vector<void*>{m_grabber});
    EXPECT_TRUE(grabableOf(near)->isGrabbedBy(m_bird));
    EXPECT_TRUE(near->hasAnyTags(GameTags::grabbed));
    control();
    EXPECT_EQ(m_grabber->grabState(), Grabber::Holding) << "without ropes the pull ends in the next tick";
}

TEST_F(GrabberTest, APrioritizerOfTheGrabbersNameRanksTheFartherFirst)
{
    // The Prioritizer is matched by the name "claws" that it shares with the Grabber. Its list
    // ranks candidates with a Health component first, so the crate at 2.5 beats the one at 1.5
    // that distance would have chosen.
    bird(R"(<Grabber name="claws"/><Prioritizer name="claws" priorityList="Health"/>)");
    KRN::Node* far = load(grabCrateXml("far", "2.5 0", 0.5f, "<Health/>"));
    load(grabCrateXml("near", "-1.5 0", 0.5f));
    settle();
    m_grabber->startGrabbing();
    control();
    EXPECT_EQ(m_grabber->targetGrabable(), grabableOf(far));
}

TEST_F(GrabberTest, ACircleIsMeasuredFromTheBirdsCentreOfMassAndOnlyWithinTheReachRadius)
{
    // The trigger sits 3 to the right of the body: a ball 5.5 away from the
    // bird's centre of mass is inside the trigger but 5 from the bird.
    struct Row {
        float expansionTime;
        bool taken;
    };
    for (Row row : {Row{1.0f, false}, Row{0.0f, true}, Row{-1.0f, true}}) {
        // The reach now covers x from 0 to 6. The ball's near side is at 5.5 - 0.5 = 5 from the
        // bird, which is beyond the reach radius of 3 although the trigger reports the ball as
        // inside.
        bird("<Grabber expansionTime=\"" + std::to_string(row.expansionTime) + "\"/>", "", "3 0");
        KRN::Node* ball = load(grabCrateXml("ball", "5.5 0", 0.5f, "", "<Grabable/>", true));
        settle();
        ASSERT_TRUE(m_grabber->isTargetInReach(ball));
        m_grabber->startGrabbing();
        control();
        // With a positive expansionTime the distance from the bird counts and the ball is refused
        // in this tick. With zero or a negative value, being inside the trigger is enough.
        EXPECT_EQ(m_grabber->hasTarget(), row.taken) << row.expansionTime;
        if (row.taken) {
            EXPECT_NEAR(m_grabber->grabLocalPoint().x, -0.5f, 1e-4f) << "the side facing the bird";
            EXPECT_NEAR(m_grabber->grabLocalPoint().y, 0.0f, 1e-4f);
        }
        // Bird and ball both go before the next row, so that nothing left over can be a candidate
        // or hold a place in the world.
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(ball, false);
    }
}

TEST_F(GrabberTest, ACircleCentredOnTheBirdsCentreOfMassIsSeizedAtItsCentre)
{
    // Its distance is minus its radius, nearer than anything around it.
    bird();
    // This ball's distance is 0 - 0.8 = -0.8, while the crate beside it begins 0.5 from the bird,
    // so the ball is the nearer one.
    KRN::Node* around = load(grabCrateXml("around", "0 0", 0.8f, "", "<Grabable/>", true));
    load(grabCrateXml("beside", "-1 0", 0.5f));
    settle();
    m_grabber->startGrabbing();
    control();
    ASSERT_EQ(m_grabber->targetGrabable(), grabableOf(around));
    // The bird's centre and the ball's centre coincide, so there is no direction from one to the
    // other. Normalising that zero vector would give NaN, and the grab point must fall back to the
    // centre.
    EXPECT_FALSE(std::isnan(m_grabber->grabLocalPoint().x));
    EXPECT_NEAR(m_grabber->grabLocalPoint().x, 0.0f, 1e-5f);
    EXPECT_NEAR(m_grabber->grabLocalPoint().y, 0.0f, 1e-5f);
}

TEST_F(GrabberTest, ACandidateWithoutSolidFixturesIsNeverTaken)
{
    // Inside the trigger, then its only fixture turns sensor.
    for (float expansionTime : {1.0f, 0.0f, -1.0f}) {
        // The three values cover the positive, zero and negative expansionTime, so the rule is
        // checked for each way of measuring candidates.
        bird("<Grabber expansionTime=\"" + std::to_string(expansionTime) + "\"/>");
        KRN::Node* ghost = load(grabCrateXml("ghost", "1 0", 0.5f));
        settle();
        ASSERT_TRUE(m_grabber->isTargetInReach(ghost));
        // The fixture changes after settle(), so the trigger already counts the crate as inside.
        // The Grabber itself has to notice that no solid outline is left to measure.
        ghost->getComponent<KRN::Box2dFixture>()->setSensor(true);
        m_grabber->startGrabbing();
        control();
        // Finding nothing to take is no failure: the Grabber keeps reaching and can try again in
        // the next tick.
        EXPECT_EQ(m_grabber->grabState(), Grabber::Reaching) << expansionTime;
        EXPECT_EQ(m_grabber->targetGrabable(), nullptr);
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(ghost, false);
    }
}

TEST_F(GrabberTest, APreparedAnchorNearerToTheBirdWinsOverTheMeasuredPoint)
{
    bird();
    // The measured point would be (1.5, 0), at 1.5 from the bird. The anchor "near" is at (1.6,
    // 0.3), about 1.63 away, and "far" is at (2.4, -0.3), about 2.42 away. So a prepared anchor
    // wins even over a closer outline point, and among the anchors the nearer one is used.
    KRN::Node* crate = load(grabCrateXml("crate", "2 0", 0.5f,
                                         R"(<node name="far" position="0.4 -0.3"/>
                                            <node name="near" position="-0.4 0.3"/>
                                            <node name="untagged" position="-0.5 0"/>)"));
    // Only two of the three children get the tag. The third lies exactly on the measured point and
    // must not count as an anchor by its position alone.
    for (const char* anchor : {"far", "near"})
        crate->getChildByPath(anchor)->addTags(GameTags::grabbedAnchor, false);
    settle();
    m_grabber->startGrabbing();
    control();
    ASSERT_EQ(m_grabber->targetGrabable(), grabableOf(crate));
    EXPECT_NEAR(m_grabber->grabLocalPoint().x, -0.4f, 1e-4f);
    EXPECT_NEAR(m_grabber->grabLocalPoint().y, 0.3f, 1e-4f);
}

TEST_F(GrabberTest, TwoRopesAreAnchoredAcrossTheLineToTheJointNode)
{
    bird(R"(<Grabber grabJointNodes="clawA,clawB"/>)", twoClawsXml);
    ASSERT_EQ(m_grabber->grabJoints().size(), 2u);
    // The crate spans y from -3.5 to -2.5, so the grab point used below is the middle of its top
    // side.
    KRN::Node* crate = load(grabCrateXml("crate", "0 -3", 0.5f));
    // The joint node lies straight below the grab point.
    m_grabber->grabTarget(grabableOf(crate), KRN::V2f(0.0f, -2.5f), true);
    const std::vector<KRN::Box2dRopeJoint*> ropes = m_grabber->grabJoints();
    // The line from the grab point to the joint node is vertical, so the ropes are spread across
    // it along x, 0.05 to either side. With one offset along the line instead, both ropes would
    // pull on the same spot and leave the crate free to turn.
    const KRN::V2f expectedA[] = {{-0.05f, -2.5f}, {0.05f, -2.5f}};
    // Claw A's end is (-0.3, -1 - 0.2) through its grabAnchor. Claw B has no such child, so its
    // rope ends at the claw's own position.
    const KRN::V2f expectedB[] = {{-0.3f, -1.2f}, {0.3f, -1.0f}}; // clawA by its grabAnchor
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_NE(ropes[i]->joint(), nullptr) << i;
        EXPECT_NEAR(ropes[i]->globalAnchorA().x, expectedA[i].x, 1e-4f) << i;
        EXPECT_NEAR(ropes[i]->globalAnchorA().y, expectedA[i].y, 1e-4f) << i;
        EXPECT_NEAR(ropes[i]->globalAnchorB().x, expectedB[i].x, 1e-4f) << i;
        EXPECT_NEAR(ropes[i]->globalAnchorB().y, expectedB[i].y, 1e-4f) << i;
        // A rope starts exactly as long as the gap it spans, so the grab itself gives no jerk. For
        // rope 0 that is sqrt(0.0625 + 1.69), about 1.32.
        EXPECT_NEAR(ropes[i]->maxLength(), glm::length(expectedA[i] - expectedB[i]), 1e-4f) << i;
        EXPECT_EQ(ropes[i]->bodyComponentA(), crate->getComponent<KRN::Box2dBody>());
    }
    EXPECT_NEAR(m_grabber->grabLocalPoint().y, 0.5f, 1e-4f);
}

TEST_F(GrabberTest, OneRopeShortensByAnEighteenthPerTickAndHoldsOnTheNineteenth)
{
    bird(R"(<Grabber grabJointNodes="clawB"/>)", twoClawsXml);
    KRN::Node* crate = load(grabCrateXml("crate", "0.3 -2.5", 0.5f));
    // A single rope is tied at the grab point itself, without a sideways offset. From (0.3, -2) to
    // claw B at (0.3, -1) it measures 1.0, which keeps the numbers below simple.
    m_grabber->grabTarget(grabableOf(crate), KRN::V2f(0.3f, -2.0f), true);
    KRN::Box2dRopeJoint* rope = m_grabber->grabJoints().at(0);
    EXPECT_NEAR(rope->maxLength(), 1.0f, 1e-5f);
    for (int tickNumber = 1; tickNumber <= 19; ++tickNumber) {
        control();
        // After 17 ticks 1 - 17/18 leaves about 0.056, still above the floor of 0.05. Tick 18
        // would reach 0 and is held at 0.05. The state changes one tick later, when the rope is
        // found at its shortest.
        const float expected = std::max(0.05f, 1.0f - float(tickNumber) / 18.0f);
        EXPECT_NEAR(rope->maxLength(), expected, 1e-5f) << tickNumber;
        EXPECT_EQ(m_grabber->grabState(), tickNumber < 19 ? Grabber::Pulling : Grabber::Holding) << tickNumber;
    }
}

TEST_F(GrabberTest, ACarriedBirdComesOutStunnedOnlyWhenLetGoLoudlyAfterAFifthOfASecond)
{
    struct Row {
        std::uint64_t tags;
        double heldFor;
        bool silent;
        bool stunned;
    };
    const std::uint64_t creature = GameTags::creature, mammal = GameTags::creature | GameTags::mammal;
    // The first row meets all the conditions, and each later row breaks one: held for less than
    // 0.2 seconds, a mammal, a silent release, not a creature.
    for (Row row : {Row{creature, 0.25, false, true}, Row{creature, 0.15, false, false},
                    Row{mammal, 0.25, false, false}, Row{creature, 0.25, true, false}, Row{0, 0.25, false, false}}) {
        bird();
        KRN::Node* prey = load(R"(<node name="prey" position="1 0">
            <Box2dBody gravityScale="0"/><Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
            <Box2dFixture density="1"/><Grabable/></node>)");
        prey->addTags(row.tags, false);
        std::vector<Damage> heard;
        EnvironmentEars ears;
        // The Damage is copied while the event is delivered, so the checks after the release don't
        // depend on how long the payload lives.
        ears.onHear = [&](const std::string&, void* payload) { heard.push_back(*static_cast<Damage*>(payload)); };
        ears.listen(prey, {"damage"});
        EnvironmentEars birdEars;
        birdEars.listen(m_bird, {"targetReleased"});
        // The clock is set before the grab and again before the release, because the held time is
        // the difference between the two, here heldFor.
        setTime(10.0);
        m_grabber->grabTarget(grabableOf(prey), KRN::V2f(1.0f, 0.0f), true);
        setTime(10.0 + row.heldFor);
        m_grabber->releaseTarget(row.silent);
        EXPECT_EQ(birdEars.names, std::vector<std::string>{"targetReleased"});
        EXPECT_EQ(birdEars.payloads, std::vector<void*>{m_grabber});
        EXPECT_EQ(m_grabber->grabState(), Grabber::Idle);
        // The Grabber remembers what it let go of. The re-grab timeout needs this, so
        // targetGrabable() being set doesn't mean that something is held; hasTarget() tells that.
        EXPECT_EQ(m_grabber->targetGrabable(), grabableOf(prey)) << "kept after the release";
        ASSERT_EQ(heard.size(), row.stunned ? 1u : 0u) << row.tags << " " << row.heldFor << " " << row.silent;
        if (row.stunned) {
            EXPECT_EQ(heard[0].kind, Damage::Stun);
            EXPECT_FLOAT_EQ(heard[0].recoverDuration, 1.5f);
            EXPECT_FLOAT_EQ(heard[0].linearDampingFactor, 0.0f);
            EXPECT_FLOAT_EQ(heard[0].angularDampingFactor, 0.0f);
            EXPECT_FLOAT_EQ(heard[0].amount, 0.0f);
        }
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(prey, false);
    }
}

TEST_F(GrabberTest, WhatItDroppedIsNotTakenBackBeforeItsTimeoutButAnotherIs)
{
    bird();
    // The crate is dropped at 5.0 with a timeout of 0.5, so it is barred until 5.5. The two times
    // tried, 5.49 and 5.51, lie close on either side.
    KRN::Node* dropped = load(grabCrateXml("dropped", "1 0", 0.5f, "", R"(<Grabable timeout="0.5"/>)"));
    settle();
    setTime(5.0);
    m_grabber->startGrabbing();
    control();
    ASSERT_EQ(m_grabber->targetGrabable(), grabableOf(dropped));
    send(m_bird, "grabStopped", nullptr);
    EXPECT_FALSE(grabableOf(dropped)->isGrabbed());
    // Reaching begins while the crate is still barred and is not started again afterwards. The
    // later control() must pick the crate up as soon as its timeout has passed.
    m_grabber->startGrabbing();
    setTime(5.49);
    control();
    EXPECT_EQ(m_grabber->grabState(), Grabber::Reaching) << "the only candidate, still timed out";
    setTime(5.51);
    control();
    EXPECT_EQ(m_grabber->targetGrabable(), grabableOf(dropped)) << "its timeout has passed";
    EXPECT_TRUE(m_grabber->hasTarget());

    send(m_bird, "grabStopped", nullptr);
    // The second drop was at 5.51, so at 5.6 the first crate is barred again until about 6.01.
    // This one begins 1.5 from the bird against 0.5 and would lose if the timeout were ignored.
    KRN::Node* other = load(grabCrateXml("other", "-2 0", 0.5f));
    settle();
    m_grabber->startGrabbing();
    setTime(5.6);
    control();
    EXPECT_EQ(m_grabber->targetGrabable(), grabableOf(other)) << "the farther one, not timed out";
}

TEST_F(GrabberTest, AnExclusiveTargetIsRefusedWhilePulledAndHandedOverSilentlyOnceHeld)
{
    bird(R"(<Grabber grabJointNodes="clawB"/>)", twoClawsXml);
    KRN::Node* rival = load(grabbingBirdXml("<Grabber/>", "", "rival", "6 0"));
    Grabber* rivalGrabber = rival->getComponent<Grabber>();
    // With polygamous off, the Grabable takes one grabber at a time, so a second grab must either
    // be refused or replace the first one.
    KRN::Node* prey = load(grabCrateXml("prey", "0.3 -2.5", 0.5f, "", R"(<Grabable polygamous="false"/>)"));
    prey->addTags(GameTags::creature, false);
    Grabable* grabable = grabableOf(prey);
    setTime(1.0);
    m_grabber->grabTarget(grabable, KRN::V2f(0.3f, -2.0f), true);
    ASSERT_EQ(m_grabber->grabState(), Grabber::Pulling);
    EXPECT_TRUE(grabable->isPulled());
    rivalGrabber->grabTarget(grabable, KRN::V2f(0.3f, -2.0f), true);
    EXPECT_EQ(rivalGrabber->grabState(), Grabber::Idle) << "refused while the first still pulls";
    // The list holds handles of the birds' nodes, not of their Grabber components. A refused grab
    // must leave it untouched.
    EXPECT_EQ(grabable->grabbers, std::vector<KRN::PoolHandle>{m_bird->handle});

    // The target can be handed over once the rope is fully in. The loop ends when the Grabber
    // changes to Holding, after which isPulled() is false.
    while (m_grabber->grabState() == Grabber::Pulling)
        control();
    EXPECT_FALSE(grabable->isPulled());
    EnvironmentEars ears;
    // One listener hears both the prey and the first bird, so its list shows the order of events
    // across the two nodes. "damage" is included so that an unwanted stun would show up.
    ears.listen(prey, {"onDetach", "onAttach", "damage"});
    ears.listen(m_bird, {"targetReleased"});
    setTime(2.0); // long enough for a stun, were the release loud
    rivalGrabber->grabTarget(grabable, KRN::V2f(0.3f, -2.0f), true);
    // The old grabber is let go completely before the new one is attached, so the prey never has
    // two grabbers. That "damage" is missing proves the release was silent, although a creature
    // held for 1 second would otherwise be stunned.
    EXPECT_EQ(ears.names, (std::vector<std::string>{"onDetach", "targetReleased", "onAttach"}));
    EXPECT_EQ(ears.payloads[0], m_bird);
    EXPECT_EQ(ears.payloads[2], rival);
    EXPECT_EQ(m_grabber->grabState(), Grabber::Idle);
    EXPECT_EQ(m_grabber->grabJoints().at(0)->joint(), nullptr);
    EXPECT_EQ(rivalGrabber->grabState(), Grabber::Pulling);
    EXPECT_EQ(grabable->grabbers, std::vector<KRN::PoolHandle>{rival->handle});
}

TEST_F(GrabberTest, StateEventsStartEndAndReleaseAsTheStateAllows)
{
    // The event, the state before it, and the state after.
    struct Row {
        const char* event;
        Grabber::GrabState before;
        Grabber::GrabState after;
        bool released;
    };
    // An "enterGrab" while holding drops the target and reaches anew, but during the pull it does
    // nothing. "exitGrab" ends just the reaching, whereas "grabStopped" also lets go. The hurt
    // events let go of a target but don't interrupt a reach.
    const Row rows[] = {
        {"enterGrab", Grabber::Idle, Grabber::Reaching, false},
        {"enterGrab", Grabber::Pulling, Grabber::Pulling, false},
        {"enterGrab", Grabber::Holding, Grabber::Reaching, true},
        {"exitGrab", Grabber::Reaching, Grabber::Idle, false},
        {"exitGrab", Grabber::Holding, Grabber::Holding, false},
        {"exitGrab", Grabber::Pulling, Grabber::Pulling, false},
        {"grabStopped", Grabber::Holding, Grabber::Idle, true},
        {"grabStopped", Grabber::Reaching, Grabber::Idle, false},
        {"die", Grabber::Holding, Grabber::Idle, true},
        {"ballisticDamage", Grabber::Pulling, Grabber::Idle, true},
        {"kineticDamage", Grabber::Reaching, Grabber::Reaching, false},
    };
    for (const Row& row : rows) {
        // The rope makes the pull last many ticks, so Pulling and Holding can be set up as two
        // clearly separate states.
        bird(R"(<Grabber grabJointNodes="clawB"/>)", twoClawsXml);
        KRN::Node* crate = load(grabCrateXml("crate", "0.3 -2.5", 0.5f));
        // No control() follows in this case, so the Grabber can't choose a target before the event
        // is sent.
        if (row.before == Grabber::Reaching)
            m_grabber->startGrabbing();
        if (row.before == Grabber::Pulling || row.before == Grabber::Holding)
            m_grabber->grabTarget(grabableOf(crate), KRN::V2f(0.3f, -2.0f), true);
        // Does nothing for the other rows. For Holding it reels the rope in until the state
        // changes.
        while (row.before == Grabber::Holding && m_grabber->grabState() == Grabber::Pulling)
            control();
        ASSERT_EQ(m_grabber->grabState(), row.before) << row.event;
        EnvironmentEars ears;
        ears.listen(m_bird, {"targetReleased"});
        send(m_bird, row.event, nullptr);
        EXPECT_EQ(m_grabber->grabState(), row.after) << row.event << " " << row.before;
        EXPECT_EQ(ears.names.size(), row.released ? 1u : 0u) << row.event << " " << row.before;
        // The crate's own view has to agree with the Grabber's state: it counts as grabbed exactly
        // while the Grabber is Pulling or Holding.
        EXPECT_EQ(grabableOf(crate)->isGrabbed(), row.after == Grabber::Pulling || row.after == Grabber::Holding);
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(crate, false);
    }
}

TEST_F(GrabberTest, WithoutReleaseOnStunnedHurtKeepsTheTarget)
{
    bird(R"(<Grabber releaseOnStunned="false"/>)");
    KRN::Node* crate = load(grabCrateXml("crate", "1 0", 0.5f));
    m_grabber->grabTarget(grabableOf(crate), KRN::V2f(1.0f, 0.0f), true);
    // The same events that end a hold by default are sent one after another, and none of them may
    // loosen the grip when releaseOnStunned is off.
    for (const char* hurt : {"die", "ballisticDamage", "kineticDamage"})
        send(m_bird, hurt, nullptr);
    EXPECT_TRUE(m_grabber->hasTarget());
}

TEST_F(GrabberTest, ALockedGripNeitherStartsNorStopsNorLetsGo)
{
    bird();
    KRN::Node* crate = load(grabCrateXml("crate", "1 0", 0.5f));
    m_grabber->grabTarget(grabableOf(crate), KRN::V2f(1.0f, 0.0f), true);
    // Without ropes a single control() brings the Grabber from Pulling to Holding, so the lock is
    // tested on a finished grab.
    control();
    ASSERT_EQ(m_grabber->grabState(), Grabber::Holding);
    m_grabber->setGripLocked(true);
    EnvironmentEars ears;
    ears.listen(m_bird, {"targetReleased"});
    // Each way of changing the grip is tried: the direct calls, the state events, a hurt event and
    // the property callback. The lock has to stop them all, and no "targetReleased" may be sent.
    m_grabber->startGrabbing();
    m_grabber->stopGrabbing();
    send(m_bird, "exitGrab", nullptr);
    send(m_bird, "grabStopped", nullptr);
    send(m_bird, "die", nullptr);
    m_grabber->releaseTarget(false);
    m_bird->triggerPropertyCallback("Grabber", "releaseTarget");
    EXPECT_EQ(m_grabber->grabState(), Grabber::Holding);
    EXPECT_TRUE(grabableOf(crate)->isGrabbedBy(m_bird));
    EXPECT_TRUE(ears.names.empty());
    m_grabber->setGripLocked(false);
    // The same callback works once the lock is off, which shows that it was the lock that stopped
    // it before and not a callback without effect.
    m_bird->triggerPropertyCallback("Grabber", "releaseTarget");
    EXPECT_EQ(m_grabber->grabState(), Grabber::Idle);
}

TEST_F(GrabberTest, AGoneTargetNodeMatchesNothingUntilTheTargetIsCleared)
{
    bird();
    KRN::Node* wanted = load(grabCrateXml("wanted", "1 0", 0.5f));
    KRN::Node* other = load(grabCrateXml("other", "-2 0", 0.5f));
    m_grabber->setTarget(KRN::Symbolize("wanted"));
    EXPECT_EQ(m_grabber->targetNode(), wanted);
    // The wish for this target outlives its node. If a gone node were treated like no wish at all,
    // the Grabber would take the other crate, which is well inside the reach.
    KRN::NodeManager::destroy(wanted, false);
    settle();
    m_grabber->startGrabbing();
    control();
    EXPECT_EQ(m_grabber->grabState(), Grabber::Reaching) << "waits as for a target outside the trigger";
    // Setting null is the explicit way to drop the wish. The Grabber is still reaching, so the
    // next control() takes the other crate without a new start.
    m_grabber->setTargetNode(nullptr);
    control();
    EXPECT_EQ(m_grabber->targetGrabable(), grabableOf(other));
}

TEST_F(GrabberTest, TheTargetNodeIsTheOnlyCandidateOnceInside)
{
    bird();
    load(grabCrateXml("near", "1 0", 0.5f));
    KRN::Node* wanted = load(grabCrateXml("wanted", "-2 0", 0.5f));
    KRN::Node* outside = load(grabCrateXml("outside", "9 0", 0.5f));
    bool value = false;
    settle();
    // The crate at 9 is outside the reach of 3. Two others are inside, but the Grabber must wait
    // for the one it was given.
    m_grabber->setTargetNode(outside);
    m_grabber->startGrabbing();
    control();
    EXPECT_EQ(m_grabber->grabState(), Grabber::Reaching);
    // The target can also be set by name through the property, which takes a pointer to a Symbol.
    // "wanted" begins 1.5 from the bird and "near" 0.5, so the choice can't come from distance.
    const KRN::Symbol name = KRN::Symbolize("wanted");
    m_bird->setPropertyValue("Grabber", "target", &name);
    control();
    EXPECT_EQ(m_grabber->targetGrabable(), grabableOf(wanted));
    EXPECT_TRUE(m_bird->getPropertyValue("Grabber", "hasTarget", &value));
    EXPECT_TRUE(value);
}

TEST_F(GrabberTest, AShardSetsHasShardWhileHeldAndAGoneOneAnswersNoMore)
{
    bird();
    KRN::Node* shard = load(grabCrateXml("shard", "1 0", 0.5f));
    // The tag is added before the grab, since the bird's own hasShard tag is checked directly
    // after it.
    shard->addTags(GameTags::shard, false);
    m_grabber->grabTarget(grabableOf(shard), KRN::V2f(1.0f, 0.0f), true);
    EXPECT_TRUE(m_grabber->hasShard());
    EXPECT_TRUE(m_bird->hasAnyTags(GameTags::hasShard));
    EXPECT_TRUE(m_grabber->canDragTarget());
    // After the release hasShard() is false and the bird's tag is gone, but hadShard() and
    // canDragTarget() still answer from the remembered target.
    m_grabber->releaseTarget(false);
    EXPECT_FALSE(m_bird->hasAnyTags(GameTags::hasShard));
    EXPECT_FALSE(m_grabber->hasShard());
    EXPECT_TRUE(m_grabber->hadShard());
    EXPECT_TRUE(m_grabber->canDragTarget());
    // The remembered target must be looked up through something that notices its end. With a plain
    // pointer the two questions below would read a component that is gone.
    KRN::NodeManager::destroy(shard, false);
    EXPECT_FALSE(m_grabber->hadShard());
    EXPECT_FALSE(m_grabber->canDragTarget());
    EXPECT_EQ(m_grabber->targetGrabable(), nullptr);
    // A new Grabable in the old one's pool slot is not the one dropped last.
    KRN::Node* next = load(grabCrateXml("next", "1 0", 0.5f, "", R"(<Grabable timeout="100"/>)"));
    // The new crate has a timeout of 100. If it were mistaken for the one dropped last because it
    // sits at the same address, it would be refused here.
    settle();
    m_grabber->startGrabbing();
    control();
    EXPECT_EQ(m_grabber->targetGrabable(), grabableOf(next));
}

TEST_F(GrabberTest, ATargetDestroyedWhileTargetedOrHeldLeavesNothingDangling)
{
    // The first round destroys a target that was merely chosen, the second one that is tied by two
    // ropes.
    for (bool held : {false, true}) {
        bird(R"(<Grabber grabJointNodes="clawA,clawB"/>)", twoClawsXml);
        KRN::Node* crate = load(grabCrateXml("crate", "0 -2.5", 0.5f));
        settle();
        m_grabber->setTargetNode(crate);
        m_grabber->startGrabbing();
        if (held) {
            control();
            ASSERT_TRUE(m_grabber->hasTarget());
        }
        EnvironmentEars ears;
        ears.listen(m_bird, {"targetReleased"});
        KRN::NodeManager::destroy(crate, false);
        // A few ticks run before the checks, so that a leftover pointer would be used by the
        // Grabber's normal work.
        ticks(3);
        EXPECT_EQ(m_grabber->targetGrabable(), nullptr);
        EXPECT_EQ(m_grabber->targetNode(), nullptr);
        for (KRN::Box2dRopeJoint* rope : m_grabber->grabJoints())
            EXPECT_EQ(rope->joint(), nullptr) << "its joints went with its body";
        EXPECT_FALSE(m_grabber->hasTarget()) << "a target destroyed in the claws is a release";
        // A lost target in the claws ends the grab in Idle. If nothing was held yet, the Grabber
        // goes on reaching until it is told to stop.
        EXPECT_EQ(m_grabber->grabState(), held ? Grabber::Idle : Grabber::Reaching);
        EXPECT_EQ(ears.names, held ? std::vector<std::string>{"targetReleased"} : std::vector<std::string>{});
        // The release was already announced when the crate went, so stopping now must not send a
        // second "targetReleased".
        send(m_bird, "grabStopped", nullptr);
        EXPECT_EQ(m_grabber->grabState(), Grabber::Idle);
        EXPECT_EQ(ears.names.size(), held ? 1u : 0u) << "nothing more to let go";
        KRN::NodeManager::destroy(m_bird, false);
    }
}

// The ropes a grab ties (built then, not at the load) tell their claws when
// their physics joints go, whether the grabber lets go or the target is
// destroyed, and a rope taken off its claw takes its joint out of the world
// and out of the grabber's ropes; the rope left keeps working.
TEST_F(GrabberTest, RopesTiedAtTheGrabAnnounceTheirJointsGoingAndLeaveWhenRemoved)
{
    enum End { Released, TargetDestroyed, RopeRemoved };
    for (const End end : {Released, TargetDestroyed, RopeRemoved}) {
        SCOPED_TRACE(int(end));
        bird(R"(<Grabber grabJointNodes="clawA,clawB"/>)", twoClawsXml);
        KRN::Node* crate = load(grabCrateXml("crate", "0 -3", 0.5f));
        // The world's joint count shows whether joints are really gone from Box2D, beyond the
        // components reporting none. It is compared with the count before the grab, as the world
        // may hold other joints.
        b2World* world = KRN::Box2dManager::world();
        const int jointsBefore = world->GetJointCount();
        const std::vector<KRN::Box2dRopeJoint*> ropes = m_grabber->grabJoints();
        ASSERT_EQ(ropes.size(), 2u);
        for (KRN::Box2dRopeJoint* rope : ropes)
            ASSERT_EQ(rope->joint(), nullptr) << "no rope before the grab";
        m_grabber->grabTarget(grabableOf(crate), KRN::V2f(0.0f, -2.5f), true);
        for (KRN::Box2dRopeJoint* rope : ropes)
            ASSERT_NE(rope->joint(), nullptr) << "tied at the grab";
        EXPECT_EQ(world->GetJointCount(), jointsBefore + 2);
        KRN::Node* clawA = m_bird->getChildByPath("clawA");
        KRN::Node* clawB = m_bird->getChildByPath("clawB");
        EnvironmentEars a, b;
        // Each claw gets its own listener, so the test can tell which rope's joint went. The
        // payload is the rope component itself.
        a.listen(clawA, {"jointDestroyed"});
        b.listen(clawB, {"jointDestroyed"});
        control();
        EXPECT_TRUE(a.names.empty() && b.names.empty()) << "pulling in keeps the joints";

        if (end == Released) {
            // The joints go but the rope components stay with the Grabber in the same order, so a
            // later grab can tie them again.
            m_grabber->releaseTarget(true);
            EXPECT_EQ(a.payloads, std::vector<void*>{ropes[0]});
            EXPECT_EQ(b.payloads, std::vector<void*>{ropes[1]});
            EXPECT_EQ(m_grabber->grabJoints(), ropes) << "kept for the next grab";
        } else if (end == TargetDestroyed) {
            KRN::NodeManager::destroy(crate, false);
            // Box2D destroys a body's joints together with the body. The pointer is cleared so
            // that the clean-up at the end doesn't destroy the crate twice.
            crate = nullptr;
            EXPECT_EQ(a.payloads, std::vector<void*>{ropes[0]});
            EXPECT_EQ(b.payloads, std::vector<void*>{ropes[1]});
        } else {
            // The rope is removed in the middle of the pull. The Grabber has to drop it from its
            // own list at once, otherwise its next control() would shorten a rope that is gone.
            clawA->removeComponent(ropes[0], true);
            EXPECT_EQ(a.names.size(), 1u);
            EXPECT_TRUE(b.names.empty());
            EXPECT_EQ(m_grabber->grabJoints(), std::vector<KRN::Box2dRopeJoint*>{ropes[1]});
            EXPECT_EQ(world->GetJointCount(), jointsBefore + 1);
            control();
            m_grabber->releaseTarget(true);
            EXPECT_EQ(b.payloads, std::vector<void*>{ropes[1]}) << "the rope left still ties and unties";
        }
        EXPECT_EQ(world->GetJointCount(), jointsBefore);
        // Walks the Grabber's current list and not the copy in ropes, whose first entry is no
        // longer the Grabber's after the removal.
        for (KRN::Box2dRopeJoint* rope : m_grabber->grabJoints())
            EXPECT_EQ(rope->joint(), nullptr);
        if (end == Released) {
            m_grabber->grabTarget(grabableOf(crate), KRN::V2f(0.0f, -2.5f), true);
            for (KRN::Box2dRopeJoint* rope : ropes)
                EXPECT_NE(rope->joint(), nullptr) << "tied again";
            m_grabber->releaseTarget(true);
        }
        ticks(2);
        KRN::NodeManager::destroy(m_bird, false);
        if (crate)
            KRN::NodeManager::destroy(crate, false);
    }
}

// Whether the whole bird goes or only its Grabber, pulling or holding: the
// target hears "onDetach" once and is free.
TEST_F(GrabberTest, AGrabberThatGoesWhileItHasATargetLetsGo)
{
    struct Row {
        bool wholeNode;
        bool holding;
    };
    for (Row row : {Row{true, false}, Row{true, true}, Row{false, false}, Row{false, true}}) {
        bird();
        KRN::Node* crate = load(grabCrateXml("crate", "1 0", 0.5f));
        m_grabber->grabTarget(grabableOf(crate), KRN::V2f(1.0f, 0.0f), true);
        // The bird has no ropes, so one control() is enough to go from Pulling to Holding.
        if (row.holding)
            control();
        ASSERT_EQ(m_grabber->grabState(), row.holding ? Grabber::Holding : Grabber::Pulling);
        EnvironmentEars ears;
        ears.listen(crate, {"onDetach"});
        if (row.wholeNode)
            KRN::NodeManager::destroy(m_bird, false);
        else
            m_bird->removeComponent(m_grabber, true);
        // A single "onDetach" is expected in all four cases. The crate must also lose its tag and
        // its list entry, or it would count as held by a bird that is gone.
        EXPECT_EQ(ears.names, std::vector<std::string>{"onDetach"}) << row.wholeNode << row.holding;
        EXPECT_FALSE(grabableOf(crate)->isGrabbed());
        EXPECT_TRUE(grabableOf(crate)->grabbers.empty());
        EXPECT_FALSE(crate->hasAnyTags(GameTags::grabbed));
        // Removing just the component leaves the bird's node behind, which still has to be
        // destroyed. In the other rows it went with the Grabber.
        if (!row.wholeNode)
            KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(crate, false);
    }
}

// An "onDetach" listener destroys the carried creature and a new creature
// takes its pool slots: the release stuns nobody, and a "targetReleased"
// listener that destroys the bird ends the release there.
TEST_F(GrabberTest, AReleaseLooksItsTargetAndItselfUpAgainAfterEachEvent)
{
    const char* const preyXml = R"(<node name="prey" position="1 0">
        <Box2dBody gravityScale="0"/><Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
        <Box2dFixture density="1"/><Grabable/></node>)";
    bird();
    KRN::Node* prey = load(preyXml);
    prey->addTags(GameTags::creature, false);
    Grabable* const grabable = grabableOf(prey);
    setTime(10.0);
    m_grabber->grabTarget(grabable, KRN::V2f(1.0f, 0.0f), true);
    // Half a second lies beyond the 0.2 seconds that a stun needs, and the release is loud, so
    // only the loss of the creature can prevent the stun.
    setTime(10.5);
    KRN::Node* successor = nullptr;
    EnvironmentEars ears, successorEars;
    // Runs in the middle of releaseTarget(). It swaps the prey for a new creature that listens for
    // "damage", so a release that went on with its old pointer would stun the wrong animal and be
    // heard.
    ears.onHear = [&](const std::string&, void*) {
        KRN::NodeManager::destroy(prey, false);
        successor = load(preyXml);
        successor->addTags(GameTags::creature, false);
        successorEars.listen(successor, {"damage"});
    };
    ears.listen(prey, {"onDetach"});
    m_grabber->releaseTarget(false);
    ASSERT_NE(successor, nullptr);
    // This is the premise of the test: both Grabables have the same address, so comparing pointers
    // can't tell them apart.
    ASSERT_EQ(grabableOf(successor), grabable) << "the pool gives the Grabable's slot to the next one";
    EXPECT_EQ(m_grabber->grabState(), Grabber::Idle);
    EXPECT_TRUE(successorEars.names.empty());

    m_grabber->grabTarget(grabableOf(successor), KRN::V2f(1.0f, 0.0f), true);
    setTime(11.0);
    EnvironmentEars birdEars;
    // Destroys the bird, and with it the Grabber, while releaseTarget() is still running. After
    // this event the release must not touch its own members, and the test doesn't use m_grabber
    // again either.
    birdEars.onHear = [&](const std::string&, void*) { KRN::NodeManager::destroy(m_bird, false); };
    birdEars.listen(m_bird, {"targetReleased"});
    m_grabber->releaseTarget(false);
    EXPECT_EQ(birdEars.names, std::vector<std::string>{"targetReleased"});
    EXPECT_TRUE(successorEars.names.empty()) << "no stun from a bird that went";
    // The prey and the bird were destroyed by the listeners, so just the successor is left to
    // clean up.
    KRN::NodeManager::destroy(successor, false);
}

TEST_F(GrabberTest, PropertiesInOrderWithTheirSavedMarks)
{
    // The whole list is compared in order, so a property that is added, renamed or moved makes
    // this test fail and the list has to be changed along with it.
    EXPECT_EQ(classPropertyNames("Grabber"),
              (std::vector<std::string>{"expansionTime", "pullSpeed", "grabJointLength", "releaseOnStunned",
                                        "safetyLineToParent", "grabJointNodes", "grabNodeOffset", "target",
                                        "hasTarget", "hasShard", "canDragTarget", "releaseTarget"}));
}

} // namespace KorrinGames::Test
