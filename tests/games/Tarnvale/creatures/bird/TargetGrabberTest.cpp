// Target grabbing: the alarm's delayed chase, waiting off a target another
// creature holds, the grab button, the hold, and the alarm boost taken back.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/CatchTarget.h"
#include "Tarnvale/creatures/bird/TargetGrabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "core/NodeManager.h"

namespace KorrinGames::Test {

namespace {

// Drives the thief through the brain's moods and steps the updates by hand. Grabs are staged by
// filling the Grabable's list and sending its events, so no test has to fly the bird to the
// pebble.
class TargetGrabberTest : public AiBirdTest {
protected:
    // A thief at (0, 10) after the pebble at (3, 10).
    void thief(const std::string& grabber = "", const char* target = "pebble")
    {
        pebble = load(R"(<node name="pebble" position="3 10"><Box2dBody gravityScale="0"/><Grabable/></node>)");
        // A reach of 2 and a waiting distance of 0 are the navigation's own values. A chase
        // overrides them, so the tests can tell an overridden value from a restored one.
        crow = bird({0.0f, 10.0f}, flyingRig() + R"(<FlyToPosition usePathFinder="false" targetReachedDistance="2"
            waitingDistance="0"/><CatchTarget/><CreatureBrain/><Grabber/><TargetGrabber targetNodeName=")" +
                                       target + "\" " + grabber + "/>");
        grabberComponent = crow->getComponent<TargetGrabber>();
        the<KRN::GameClock>()->setDt(1.0 / 60.0);
    }
    void mood(const char* state) const
    {
        crow->getComponent<CreatureBrain>()->setCurrentStateName(KRN::Symbolize(state));
    }
    std::string brainState() const { return crow->getComponent<CreatureBrain>()->currentStateName().c_str(); }
    CatchTarget* catcher() const { return crow->getComponent<CatchTarget>(); }
    BirdFlyingMovement* flight() const { return crow->getComponent<BirdFlyingMovement>(); }
    Grabable* grabable() const { return pebble->getComponent<Grabable>(); }
    // The catcher's and the grabber's updates of one tick.
    void think() const
    {
        // Runs in the order the results are needed: the catcher settles whether the target is in
        // reach, the grabber acts on it, and the brain comes last with whatever state the grabber
        // asked for.
        catcher()->update(KRN::UpdateStage::TickEarly);
        grabberComponent->update(KRN::UpdateStage::TickLogic);
        crow->getComponent<CreatureBrain>()->update(KRN::UpdateStage::TickLogic);
    }

    KRN::Node* pebble = nullptr;
    KRN::Node* crow = nullptr;
    TargetGrabber* grabberComponent = nullptr;
};

} // namespace

TEST_F(TargetGrabberTest, WithNoStartDelayTheChaseStartsAtTheEndOfTheAlarmsFrame)
{
    thief();
    EXPECT_FALSE(grabberComponent->active());
    mood("alarm");
    EXPECT_FALSE(grabberComponent->isChasing());
    // No time passes, but tasks that are due still run. The chase is started by such a task and
    // not by the alarm itself, which is why isChasing was still false just before.
    endFrame(0.0);
    EXPECT_TRUE(grabberComponent->isChasing());
    EXPECT_TRUE(grabberComponent->active());
    EXPECT_EQ(catcher()->target(), KRN::Symbolize("pebble"));
    EXPECT_EQ(flightOf(crow)->waitingDistance(), 0.0f);
    EXPECT_EQ(flightOf(crow)->targetReachedDistance(), 0.0f) << "nobody holds it: fly right in";
}

TEST_F(TargetGrabberTest, ATargetAnotherCreatureHoldsIsWaitedForUnlessTheBirdIsAggressive)
{
    for (bool aggressive : {false, true}) {
        SCOPED_TRACE(aggressive);
        thief(aggressive ? R"(aggressive="true")" : "");
        KRN::Node* owl = bird({30.0f, 10.0f}, "<Grabber/>", "owl");
        // The owl only has to be listed as the holder; it is 27 units away from the pebble and
        // plays no other part.
        holdBy(owl, grabable());
        mood("alarm");
        endFrame(0.0);
        ASSERT_TRUE(grabberComponent->isChasing());
        // The normal bird keeps 10 units off a target that somebody holds; the aggressive one
        // flies right in.
        EXPECT_EQ(flightOf(crow)->waitingDistance(), aggressive ? 0.0f : 10.0f);
        // The pebble is 3 away and the bird does not move here, so a reach of 5 puts the target
        // within reach at once.
        catcher()->targetReachedDistance = 5.0f;
        think();
        ASSERT_TRUE(catcher()->targetReached());
        EXPECT_EQ(pilotOf(crow)->isGrabbing(), aggressive) << "within reach";
        // Pressing the button is not yet holding: the pebble is still the owl's.
        EXPECT_FALSE(grabberComponent->hasTarget());
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(TargetGrabberTest, HoldingTheTargetAccomplishesAndLettingGoEndsTheChase)
{
    thief();
    mood("alarm");
    endFrame(0.0);
    catcher()->targetReachedDistance = 5.0f;
    think();
    ASSERT_TRUE(pilotOf(crow)->isGrabbing()) << "nobody holds it";
    // Stages the grab in two steps, first the list of holders and then the event, so that the
    // grabber finds itself listed when it hears of the attachment.
    holdBy(crow, grabable());
    send(pebble, "onAttach", crow);
    EXPECT_FLOAT_EQ(grabable()->timeout(), 1.0f);
    EXPECT_TRUE(grabable()->restoreTimeoutOnGrab);
    think();
    EXPECT_EQ(brainState(), "accomplished");
    // The catcher has nothing left to fly to, but the chase itself goes on until the pebble is let
    // go.
    EXPECT_TRUE(catcher()->target().empty());
    EXPECT_TRUE(grabberComponent->isChasing()) << "still marked";
    // Emptied before the event, as above, so that nobody is listed as a holder when the grabber
    // reacts.
    grabable()->grabbers.clear();
    send(pebble, "onDetach", crow);
    EXPECT_FALSE(grabberComponent->isChasing());
    EXPECT_FALSE(pilotOf(crow)->isGrabbing());
    think();
    // Losing the pebble does not calm the bird: the brain falls back from "accomplished" to
    // "alarm".
    EXPECT_EQ(brainState(), "alarm");
}

TEST_F(TargetGrabberTest, AnotherCreaturesGrabMidChaseMakesANormalBirdWait)
{
    thief();
    mood("alarm");
    endFrame(0.0);
    ASSERT_EQ(flightOf(crow)->waitingDistance(), 0.0f);
    // This owl needs no Grabber: the event alone, naming a node other than the crow, tells the
    // grabber that somebody else has the pebble.
    KRN::Node* owl = bird({30.0f, 10.0f}, "", "owl");
    send(pebble, "onAttach", owl);
    EXPECT_EQ(flightOf(crow)->waitingDistance(), 10.0f);
    // The chase had set this to 0 to fly right in; a waiting bird gets its own reach of 2 back.
    EXPECT_EQ(flightOf(crow)->targetReachedDistance(), 2.0f) << "the saved one";
}

TEST_F(TargetGrabberTest, AfterAChaseTheBirdFliesWithExactlyItsSavedSpeeds)
{
    thief(R"(alarmedImpulseFactor="2" alarmedMaxVelocityFactor="1.5")");
    // Read before the alarm, since the boost changes it and the test needs the original for both
    // comparisons.
    const float acceleration = flight()->getMaxAcceleration();
    mood("alarm");
    // The impulse has its own factor, 70 * 2 = 140. The other factor covers both speeds and the
    // acceleration: 85 * 1.5 = 127.5 and 60 * 1.5 = 90. The boost comes with the alarm, before the
    // chase has started.
    EXPECT_FLOAT_EQ(flight()->impulse(), 140.0f);
    EXPECT_FLOAT_EQ(flight()->maxVelocity(), 127.5f);
    EXPECT_FLOAT_EQ(flight()->maxGlideVelocity(), 90.0f);
    EXPECT_FLOAT_EQ(flight()->getMaxAcceleration(), acceleration * 1.5f);
    endFrame(0.0);
    ASSERT_TRUE(grabberComponent->isChasing());
    mood("routine");
    EXPECT_FALSE(grabberComponent->isChasing());
    // Compared exactly, unlike the boosted values: the saved numbers are put back, whereas
    // dividing by the factor could leave a rounding error.
    EXPECT_EQ(flight()->impulse(), 70.0f);
    EXPECT_EQ(flight()->maxVelocity(), 85.0f);
    EXPECT_EQ(flight()->maxGlideVelocity(), 60.0f);
    EXPECT_EQ(flight()->getMaxAcceleration(), acceleration);
}

TEST_F(TargetGrabberTest, EachAlarmWithoutAChaseBoostsOnce)
{
    // No node is called "nobody", so the alarm boosts the bird but no chase follows. The boost
    // must still be taken back without the end of a chase to do it.
    thief(R"(alarmedImpulseFactor="2" alarmedMaxVelocityFactor="2")", "nobody");
    for (int alarm = 0; alarm < 2; ++alarm) {
        mood("alarm");
        endFrame(0.0);
        EXPECT_FALSE(grabberComponent->isChasing()) << "nothing to grab";
        // A boost left over from the first alarm would show in the second as 280 instead of 140.
        EXPECT_FLOAT_EQ(flight()->impulse(), 140.0f) << alarm;
        EXPECT_FLOAT_EQ(flight()->maxVelocity(), 170.0f) << alarm;
        EXPECT_FLOAT_EQ(flight()->maxGlideVelocity(), 120.0f) << alarm;
        mood("routine");
        EXPECT_EQ(flight()->impulse(), 70.0f) << alarm;
    }
}

TEST_F(TargetGrabberTest, ATargetDestroyedMidChaseIsLeftAlone)
{
    thief();
    mood("alarm");
    endFrame(0.0);
    ASSERT_TRUE(grabberComponent->isChasing());
    // The component still has the chase marked when its target goes. From here on the test must
    // not use pebble or grabable() either.
    KRN::NodeManager::destroy(pebble, false);
    think();
    EXPECT_EQ(grabberComponent->targetGrabable(), nullptr);
    EXPECT_FALSE(pilotOf(crow)->isGrabbing());
    // Ending the chase normally touches the target as well; here it has to finish with none left.
    mood("routine");
    EXPECT_FALSE(grabberComponent->isChasing());
    EXPECT_FALSE(grabberComponent->hasTarget());
}

TEST_F(TargetGrabberTest, TheIntruderChangingWhileTheStartIsPendingKeepsItsDelay)
{
    // Both ends of the range are 2, so the delay is exactly 2 s and the remaining time can be
    // checked.
    thief(R"(grabIntruder="true" startDelayRange="2 2")");
    KRN::Node* other = load(R"(<node name="other" position="8 10"><Grabable/></node>)");
    mood("alarm");
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    ASSERT_TRUE(tasks->isPending(grabberComponent->startTask()));
    EXPECT_TRUE(grabberComponent->targetNodeName().empty()) << "no AlarmedByIntruder: no selection";
    endFrame(1.0);
    send(crow, "intruderTargetChanged", other);
    EXPECT_EQ(grabberComponent->targetNodeName(), other->fullName());
    // One second of the two is left. A delay started anew by the change would show 2 here.
    EXPECT_FLOAT_EQ(tasks->timeUntilCompletion(grabberComponent->startTask()), 1.0f);
    endFrame(1.0);
    EXPECT_TRUE(grabberComponent->isChasing());
    // The chase goes to the intruder known when the delay ends, not to the one at the alarm.
    EXPECT_EQ(catcher()->target(), other->fullName());
}

TEST_F(TargetGrabberTest, TheCatcherReachesAsFarAsTheGrabber)
{
    // The trigger's circle passes through points 3 units from its centre, so its radius is 3. The
    // catcher is given no distance of its own and has to take this one over.
    KRN::Node* node = bird({0.0f, 10.0f}, R"(<node name="reachArea"><Path points="3 0, 0 3, -3 0, 0 -3"/></node>
        <Box2dFixture name="reach" shapeType="circle" pathNode="reachArea" density="0" collisionCategory="grabber"
            collisionMask="dynamic"/>
        <Trigger name="grabberTrigger" fixture="reach"/><Grabber/>
        <FlyToPosition/><CatchTarget/><CreatureBrain/><TargetGrabber/>)");
    EXPECT_FLOAT_EQ(node->getComponent<CatchTarget>()->targetReachedDistance, 3.0f);
}

// A missing sibling is the level's to get right: nothing is reported.
TEST_F(TargetGrabberTest, WithoutItsBrainTheComponentNeverChasesAndStaysUnreported)
{
    const size_t before = noticeMark();
    // The pebble is really there, so a missing target cannot be the reason that no chase starts.
    load(R"(<node name="pebble" position="3 10"><Grabable/></node>)");
    KRN::Node* node = bird({0.0f, 10.0f}, R"(<FlyToPosition/><CatchTarget/><TargetGrabber targetNodeName="pebble"/>)");
    auto* lone = node->getComponent<TargetGrabber>();
    // Called directly, as no brain is there to raise the alarm that would normally lead to it.
    lone->startChasing();
    EXPECT_FALSE(lone->isChasing());
    EXPECT_FALSE(lone->active());
    EXPECT_EQ(noticeMark(), before);
}

} // namespace KorrinGames::Test
