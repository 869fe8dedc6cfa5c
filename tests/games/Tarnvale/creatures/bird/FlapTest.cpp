// AI flapping: when the bird asks for a flap, when it does not, and when the
// button is let go again.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/creatures/bird/Flap.h"

namespace KorrinGames::Test {

namespace {

// flapper() builds the full rig with an enabled pilot, and decide() runs the one update in which
// Flap may press the button. The result is read from the pilot, so a test sets speed, charge and
// state before calling decide().
class FlapTest : public AiBirdTest {
protected:
    KRN::Node* flapper(const std::string& more = "")
    {
        KRN::Node* node = bird({0.0f, 10.0f}, flyingRig() + "<Flap/>" + more);
        pilotOf(node)->setEnabled(true);
        return node;
    }
    static Flap* flapOf(const KRN::Node* node) { return node->getComponent<Flap>(); }
    static void decide(const KRN::Node* node) { flapOf(node)->update(KRN::UpdateStage::TickControl); }
};

} // namespace

TEST_F(FlapTest, ASlowBirdOrAnEmptyCapacitorAsksForAFlap)
{
    // Speed and charge are each enough for a flap, and both limits are strict: exactly 102 or a
    // charge of 0.9 asks for none. In the disabled and grabbed rows both would call for a flap, so
    // only the pilot or the state can prevent it.
    struct Case {
        const char* what;
        bool enabled;
        float speed; // -1: exactly the minimum velocity
        const char* charge; // of "flapImpulseCapacitor", or null for none
        const char* state;
        bool flaps;
    };
    const Case cases[] = {
        {"maxVelocity 85: below 102", true, 101.9f, nullptr, "fly", true},
        {"exactly the minimum velocity", true, -1.0f, nullptr, "fly", false},
        {"a disabled pilot, however slow", false, 0.0f, "0", "fly", false},
        {"exactly the minimum velocity and the least charge", true, -1.0f, "0.9", "fly", false},
        {"just below the least charge", true, 150.0f, "0.89", "fly", true},
        {"grabbed", true, 0.0f, "0", "grabbed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A Grabable gives the state machine its "grabbed" state.
        KRN::Node* node = flapper(std::string("<Grabable/>") +
                                  (c.charge ? std::string(R"(<Capacitor name="flapImpulseCapacitor" charge=")") +
                                                  c.charge + "\"/>"
                                            : ""));
        EXPECT_FLOAT_EQ(flapOf(node)->minVelocity(), 102.0f) << "1.2 times maxVelocity 85";
        pilotOf(node)->setEnabled(c.enabled);
        node->getComponent<BirdStateMachine>()->changeState(KRN::Symbolize(c.state));
        // Makes sure the change took place, as a refused one would test the wrong state.
        ASSERT_EQ(std::string(node->getComponent<BirdStateMachine>()->currentStateName().c_str()), c.state);
        // The -1 rows use the component's own value, so that rounding cannot put the speed beside
        // the limit.
        setVelocity(node, {0.0f, c.speed < 0.0f ? flapOf(node)->minVelocity() : c.speed});
        decide(node);
        EXPECT_EQ(pilotOf(node)->isFlapping(), c.flaps);
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(FlapTest, TheMinimumVelocityFollowsOnlyTheFactorNotLaterSpeedChanges)
{
    KRN::Node* node = flapper();
    Flap* flap = flapOf(node);
    // The minimum was worked out at the start; following this change it would be 1.2 × 50 = 60.
    node->getComponent<BirdFlyingMovement>()->setMaxVelocity(50.0f);
    EXPECT_FLOAT_EQ(flap->minVelocity(), 102.0f);
    const float one = 1.0f;
    // Setting the factor works the minimum out anew, now from the current maximum: 1 × 50 = 50.
    ASSERT_TRUE(node->setPropertyValue("Flap", "minVelocityFactor", &one));
    EXPECT_FLOAT_EQ(flap->minVelocity(), 50.0f);

    // This node has a state machine but no BirdFlyingMovement, so there is no maximum velocity to
    // multiply.
    KRN::Node* plain = load(R"(<node name="plain"><Box2dBody/><Pilot/><BirdStateMachine/><Flap/></node>)");
    EXPECT_FLOAT_EQ(flapOf(plain)->minVelocity(), 0.0f) << "without a flying movement";
}

TEST_F(FlapTest, ThePerformedFlapIsReleasedAfterTheLastAnnouncementAndAtOnceOnFlutter)
{
    KRN::Node* node = flapper();
    Flap* flap = flapOf(node);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    decide(node);
    ASSERT_TRUE(pilotOf(node)->isFlapping());
    send(node, "enterDoTheFlap", nullptr);
    // The clock moves on between the two announcements, so the task's start time tells which of
    // them it belongs to. The second replaces the first, hence a single scheduled task.
    the<KRN::GameClock>()->setCurrentTime(0.25);
    send(node, "enterDoTheFlap", nullptr);
    EXPECT_TRUE(tasks->isPending(flap->releaseTask()));
    EXPECT_FLOAT_EQ(tasks->startTime(flap->releaseTask()), 0.25f) << "timed from the second";
    EXPECT_EQ(tasks->numScheduled(), 1u);
    decide(node);
    EXPECT_TRUE(pilotOf(node)->isFlapping()) << "no second press while held";
    // The release is a task and runs when the frame ends; up to then the button stays held.
    endFrame(0.0);
    EXPECT_FALSE(pilotOf(node)->isFlapping()) << "no flap delay yet: released at the end of the frame";

    for (const char* release : {"enterFlutter", "exitActiveFlight"}) {
        // Back to a speed under the minimum, or decide() would not press again and there would be
        // nothing to release.
        setVelocity(node, {0.0f, 0.0f}); // the flaps pushed the bird
        decide(node);
        ASSERT_TRUE(pilotOf(node)->isFlapping());
        send(node, release, nullptr);
        // Checked without ending a frame: these two events release directly and not through the
        // task.
        EXPECT_FALSE(pilotOf(node)->isFlapping()) << release;
    }
}

// A missing sibling is the level's to get right: nothing is reported.
TEST_F(FlapTest, WithoutItsStateMachineTheComponentStaysInactiveUnreported)
{
    const size_t before = noticeMark();
    KRN::Node* node = load(R"(<node name="lame"><Box2dBody/><Pilot/><Flap/></node>)");
    // The body and the pilot are there, so it is the missing state machine that keeps Flap
    // inactive.
    EXPECT_FALSE(flapOf(node)->active());
    EXPECT_EQ(noticeMark(), before);
}

} // namespace KorrinGames::Test
