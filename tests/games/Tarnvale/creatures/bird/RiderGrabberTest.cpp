// The rider grabber on a real grab: the bite cycle's timing and its damage
// record, a victim bitten to death let go, bites with nothing held, the
// release-force check and its activation, and the weightless bite.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/bird/RiderGrabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/Box2dRopeJoint.h"

#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Sets up a real grab held by a Box2D rope, then drives the bite cycle by sending the bird's state
// events by hand. The bird's bites and the victim's damage are recorded in one list, so the tests
// can check their order as well as their number.
class RiderGrabberTest : public EnvironmentTest {
protected:
    // A rider at the origin whose claw, 1 below it, holds "vole" (a 1 x 1
    // box of that density) by one rope.
    void ride(const std::string& rider = "<RiderGrabber/>", const std::string& vole = R"(gravityScale="0")",
              float density = 1.0f, const char* healthMax = "3", const std::string& claw = R"(gravityScale="0")",
              const char* riderGravity = "0")
    {
        // The joint is neither configured nor created on loading; it has to wait for the grab,
        // which supplies the body to hold.
        bird = load(std::string(R"(<node name="rider"><Box2dBody gravityScale=")") + riderGravity +
                    R"("/><Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="creature" collisionMask="environment"/>
            <Grabber grabJointNodes="claw"/>)" + rider + R"(<node name="claw" position="0 -1"><Box2dBody )" + claw +
                    R"(/><Box2dRopeJoint name="grabberJoint" autoConfigure="false" autoCreate="false"/></node></node>)");
        victim = load(R"(<node name="vole" position="0 -2"><Box2dBody )" + vole +
                      R"( allowSleep="false"/><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture density=")" + std::to_string(density) +
                      R"(" collisionCategory="dynamic" collisionMask="environment"/><Grabable/><Health healthMax=")" +
                      healthMax + R"("/></node>)");
        grabber = bird->getComponent<Grabber>();
        component = bird->getComponent<RiderGrabber>();
        // The vole's box is 1 high and centred at (0, -2), so (0, -1.5) is the middle of its top
        // edge, the side facing the claw.
        grabber->grabTarget(victim->getComponent<Grabable>(), KRN::V2f(0.0f, -1.5f), true);
        // Gives the grab time to settle into Holding before any test begins. A failed assertion
        // here leaves only ride, not the test that called it.
        ticks(60);
        ASSERT_EQ(grabber->grabState(), Grabber::Holding);
        // Listening starts after the grab, so nothing from the set-up gets into the record.
        ears.listen(bird, {"bite"});
        ears.listen(victim, {"damage"});
        // Copies the damage while the event is being handled, as the payload is only a pointer to
        // it. The cast relies on "damage" events carrying a Damage.
        ears.onHear = [this](const std::string& name, void* payload) {
            if (name == "damage")
                bites.push_back(*static_cast<const Damage*>(payload));
        };
    }
    std::vector<std::string> heard() const { return ears.names; }

    KRN::Node* bird = nullptr;
    KRN::Node* victim = nullptr;
    Grabber* grabber = nullptr;
    RiderGrabber* component = nullptr;
    // Both events end up in its names in the order heard, which is what the Heard comparisons rely
    // on.
    EnvironmentEars ears;
    std::vector<Damage> bites;
};

using Heard = std::vector<std::string>;

} // namespace

TEST_F(RiderGrabberTest, BitesComeAnIntervalAfterTheAccomplishmentAndAfterEachBiteAndHurtAMomentIn)
{
    ride();
    // Without a release force there is nothing to check each tick; the bites run on timed tasks
    // and do not need the component active.
    EXPECT_FALSE(component->active());
    send(bird, "enterAccomplished", nullptr);
    // The interval is 2 s: nothing at 1.99, the bite at 2.00.
    endFrame(1.99);
    EXPECT_EQ(heard(), Heard{});
    endFrame(0.01);
    EXPECT_EQ(heard(), Heard{"bite"});
    // The component only announces the bite; the damage waits for the biting state, which the test
    // enters in place of the bird's state machine.
    send(bird, "enterBiting", nullptr);
    // The hurt comes 0.2 s into the bite, again checked just before and right at its time.
    endFrame(0.19);
    EXPECT_EQ(heard(), Heard{"bite"});
    endFrame(0.01);
    EXPECT_EQ(heard(), (Heard{"bite", "damage"}));
    ASSERT_EQ(bites.size(), 1u);
    const Damage& d = bites[0];
    EXPECT_EQ(d.amount, 0.5f);
    EXPECT_EQ(d.kind, Damage::Ballistic);
    EXPECT_NEAR(d.impulse.x, 0.0f, 1e-5f);
    // The bird is at (0, 0) and the vole at (0, -2), an offset of length 2 that is scaled down to
    // (0, -1).
    EXPECT_NEAR(d.impulse.y, -1.0f, 1e-5f) << "from the bird to the victim, unit length";
    EXPECT_EQ(d.angularImpulse, 0.0f);
    EXPECT_EQ(d.linearDampingFactor, 0.0f);
    EXPECT_EQ(d.angularDampingFactor, 0.0f);
    EXPECT_EQ(d.recoverDuration, 0.0f);
    EXPECT_EQ(d.invincibleDuration, 0.0f);
    // Well over the 2 s interval, yet no bite comes, because the biting state has not ended.
    endFrame(5.0);
    EXPECT_EQ(heard().size(), 2u) << "the next interval starts when the bite ends";
    send(bird, "exitBiting", nullptr);
    endFrame(1.99);
    EXPECT_EQ(heard().size(), 2u);
    endFrame(0.01);
    EXPECT_EQ(heard(), (Heard{"bite", "damage", "bite"}));
    EXPECT_TRUE(grabber->hasTarget());
}

TEST_F(RiderGrabberTest, AVictimBittenToDeathIsLetGoAndNoFurtherBiteComes)
{
    // One bite does 0.5 damage, so a health of 0.5 is used up by the first.
    ride("<RiderGrabber/>", R"(gravityScale="0")", 1.0f, "0.5");
    send(bird, "enterAccomplished", nullptr);
    endFrame(2.0);
    send(bird, "enterBiting", nullptr);
    endFrame(0.2);
    ASSERT_EQ(heard(), (Heard{"bite", "damage"}));
    EXPECT_FALSE(grabber->hasTarget());
    EXPECT_FALSE(victim->getComponent<Grabable>()->isGrabbed());
    // The end of a bite would normally start the next interval; with the victim let go it must
    // not.
    send(bird, "exitBiting", nullptr);
    endFrame(10.0);
    EXPECT_EQ(heard(), (Heard{"bite", "damage"}));
}

TEST_F(RiderGrabberTest, ABiteWithNothingHeldIsSkipped)
{
    ride();
    send(bird, "enterBiting", nullptr);
    // Let go after the bite has begun but before its damage is due, so the task still runs and
    // finds nobody to hurt.
    grabber->releaseTarget(true);
    endFrame(0.2);
    EXPECT_EQ(heard(), Heard{}) << "no damage to anybody";
    send(bird, "exitBiting", nullptr);
    endFrame(5.0);
    EXPECT_EQ(heard(), Heard{}) << "nothing held: no next bite";
}

TEST_F(RiderGrabberTest, LeavingTheAccomplishmentCancelsTheNextBiteButNotTheOneUnderWay)
{
    ride();
    send(bird, "enterAccomplished", nullptr);
    // Halfway through the interval. The 5 s that follow would have brought the bite if its task
    // had not been cancelled.
    endFrame(1.0);
    send(bird, "exitAccomplished", nullptr);
    endFrame(5.0);
    EXPECT_EQ(heard(), Heard{});
    send(bird, "enterAccomplished", nullptr);
    endFrame(2.0);
    send(bird, "enterBiting", nullptr);
    // Sent while the damage is still pending. Only the wait for the next bite belongs to the
    // accomplishment, so this bite runs to its end.
    send(bird, "exitAccomplished", nullptr);
    endFrame(0.2);
    EXPECT_EQ(heard(), (Heard{"bite", "damage"}));
}

TEST_F(RiderGrabberTest, BitingMakesTheBirdAndItsChildBodiesWeightlessUntilItEnds)
{
    // The bird has a gravity scale of 1 and the claw 0.5. Two different values show that each body
    // gets its own back, not a common one.
    ride("<RiderGrabber/>", R"(gravityScale="0")", 1.0f, "3", R"(gravityScale="0.5")", "1");
    KRN::Box2dBody* claw = bird->getChild(KRN::Symbolize("claw"), false)->getComponent<KRN::Box2dBody>();
    send(bird, "enterBiting", nullptr);
    EXPECT_EQ(bodyOf(bird)->gravityScale(), 0.0f);
    EXPECT_EQ(claw->gravityScale(), 0.0f);
    send(bird, "exitBiting", nullptr);
    EXPECT_EQ(bodyOf(bird)->gravityScale(), 1.0f);
    EXPECT_EQ(claw->gravityScale(), 0.5f);
}

TEST_F(RiderGrabberTest, TheReleaseForceCheckRunsFromAFractionAfterTheAccomplishmentUntilItsEnd)
{
    // The vole hangs from a static claw: a pull of its weight, 6.
    const float density = 6.0f / std::fabs(KRN::Box2dManager::gravity().y);
    // A release force, whether it switches the check on, and whether the pull of 6 then breaks the
    // grab.
    struct Row {
        float releaseForce;
        bool checks;
        bool released;
    };
    // Zero and negative forces switch the check off. A force of 7 is more than the pull of 6, so
    // the vole stays held; 5 is less, so it is let go.
    for (Row row : {Row{-1.0f, false, false}, Row{0.0f, false, false}, Row{7.0f, true, false},
                    Row{5.0f, true, true}}) {
        SCOPED_TRACE(row.releaseForce);
        ride("<RiderGrabber releaseForce=\"" + std::to_string(row.releaseForce) + "\"/>", "", density, "3",
             R"(bodyType="static")");
        // The rope has to carry the full weight before the limits around it mean anything.
        ASSERT_NEAR(grabber->grabJoints().at(0)->reactionForceLen(), 6.0f, 0.1f);
        send(bird, "enterAccomplished", nullptr);
        // The check starts somewhere between 0.28 and 0.32 s after the accomplishment: still off
        // at the first step, on after the second.
        endFrame(0.28);
        EXPECT_FALSE(component->active());
        endFrame(0.04);
        EXPECT_EQ(component->checkingForce(), row.checks);
        EXPECT_EQ(component->active(), row.checks) << "the check activates the component";
        // The force is compared in the component's update, so it takes ticks, not just time
        // passing, for the grab to break.
        ticks(2);
        EXPECT_EQ(grabber->hasTarget(), !row.released);
        send(bird, "exitAccomplished", nullptr);
        EXPECT_FALSE(component->checkingForce());
        EXPECT_FALSE(component->active());
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
        // The record and the listened-to nodes belong to the pass just torn down; the next ride
        // listens to new ones.
        ears.clear();
    }
}

TEST_F(RiderGrabberTest, AnAccomplishmentEndingBeforeTheCheckStartsLeavesItOff)
{
    // The pull of 6 exceeds the limit of 5, so a check that started after all would let the vole
    // go and fail the last line.
    ride(R"(<RiderGrabber releaseForce="5"/>)", "", 6.0f / std::fabs(KRN::Box2dManager::gravity().y), "3", R"(bodyType="static")");
    send(bird, "enterAccomplished", nullptr);
    // Ends before the delay that precedes the check is over, so the pending start has to be
    // cancelled too, not just a running check stopped.
    endFrame(0.1);
    send(bird, "exitAccomplished", nullptr);
    endFrame(1.0);
    EXPECT_FALSE(component->checkingForce());
    ticks(2);
    EXPECT_TRUE(grabber->hasTarget());
}

// Without its Grabber or body it stays inactive; a missing sibling is the
// level's to get right, so nothing is reported.
TEST_F(RiderGrabberTest, WithoutItsGrabberOrBodyItStaysInactiveUnreported)
{
    // The first node lacks the Grabber, the second the body; either one missing is enough to keep
    // the component inactive.
    for (const char* node : {R"(<node name="lone"><Box2dBody/><RiderGrabber/></node>)",
                             R"(<node name="lone"><Grabber/><RiderGrabber/></node>)"}) {
        SCOPED_TRACE(node);
        const size_t before = noticeMark();
        KRN::Node* lone = load(node);
        EXPECT_FALSE(lone->getComponent<RiderGrabber>()->active());
        EXPECT_EQ(noticeMark(), before);
        // Both passes use the name "lone", so the first node goes before the second is loaded.
        KRN::NodeManager::destroy(lone, false);
    }
}

} // namespace KorrinGames::Test
