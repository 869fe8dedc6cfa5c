// The mammal state machines over a real walker, pilot, health, stun and grab
// components: a fox rig on flat ground or high in the air. The machine and
// the walker think without physics steps, so the flags the machine reads
// stay as each case sets them.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "Tarnvale/behaviours/PickIdleAnimationBehaviour.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/creatures/mammal/MammalStateMachine.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Water.h"
#include "Tarnvale/gameplay/Health.h"
#include "base/Initializer.h"
#include "components/animation/NodeAnimator.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// The parts every mammal machine needs, as children of the fox's element.
const char* const kMammalMachineParts = R"(<Stunnable/><Health healthMax="3" health="1"/>
    <node name="head"><node name="neck"><TransformationAnimator/></node></node>)";

class MammalMachineTest : public MammalTest {
protected:
    void SetUp() override
    {
        static bool checked = false;
        if (!checked) {
            checked = true;
            KRN::Initializer::Initialize();
        }
        MammalTest::SetUp();
    }

    // A fox with that machine and parts; on the ground it settles first.
    void makeMammal(const char* machineClass = "MammalStateMachine", const std::string& extra = "",
                    bool onGround = true, const std::string& parts = kMammalMachineParts)
    {
        machineXml = std::string("<") + machineClass + "/>";
        if (onGround) {
            ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
            makeFox(0.0f, 1.7f, "", parts + extra);
            mammalTicks(90);
        } else {
            makeFox(0.0f, 60.0f, "", parts + extra);
        }
        machine = fox->getComponent<MammalStateMachine>();
        ASSERT_NE(machine, nullptr);
        body = root()->body();
    }

    // One tick of the walker and the machine, with no physics step.
    void think(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickControl);
            KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
            KRN::GameClock* clock = the<KRN::GameClock>();
            clock->setTickTime(clock->tickTime() + KRN::Korrin::TICK_DURATION);
        }
    }
    std::string now() const { return machine->currentStateName().c_str(); }
    // The states of n ticks, each once in the order reached, the present one first.
    std::vector<std::string> path(int n)
    {
        std::vector<std::string> states{now()};
        for (int i = 0; i < n; ++i) {
            think();
            if (states.back() != now())
                states.push_back(now());
        }
        return states;
    }
    void go(const char* state) { machine->machine()->changeState(state); }
    // Moving at that direction (0: stopped), walking or running.
    void steer(float x, bool walking = false)
    {
        KRN::PilotGround* p = pilotOf();
        p->setEnabled(true);
        p->setDirection(KRN::V2f(x, 0.0f));
        p->isWalking = walking;
    }
    void velocity(float x) { body->SetLinearVelocity(b2Vec2(x, 0.0f)); }
    void askJump(bool on)
    {
        pilotOf()->isJumping = on;
        pilotOf()->jumpVector = on ? KRN::V2f(4.0f, 8.0f) : KRN::V2f(0.0f, 0.0f);
    }
    KRN::NodeAnimator* neck() const
    {
        return fox->getChild(KRN::Symbolize("neck"), true)->getComponent<KRN::NodeAnimator>();
    }
    Stunnable* stun() const { return fox->getComponent<Stunnable>(); }
    Health* health() const { return fox->getComponent<Health>(); }

    MammalStateMachine* machine = nullptr;
    b2Body* body = nullptr;
};

} // namespace

TEST_F(MammalMachineTest, TheStatesAreBuiltWithTheirEventsAndIdleIsEntered)
{
    makeMammal();
    EXPECT_TRUE(machine->missing().empty());
    EXPECT_EQ(now(), "idle");
    std::vector<std::string> names;
    for (KRN::Symbol s : machine->allStates())
        names.emplace_back(s.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"dead", "duck", "fall", "idle", "idle1", "idle2", "idle3", "jump",
                                               "land", "move", "run", "stunned", "swim", "walk"}))
        << "no \"grabbed\" without a Grabable";
    KRN::StateMachine* m = machine->machine();
    EXPECT_EQ(m->getState("walk")->parent(), m->getState("move"));
    EXPECT_EQ(m->getState("idle2")->parent(), m->getState("idle"));
    EXPECT_EQ(m->getState("swim")->parent(), nullptr);
    KRN::EventManager* events = the<KRN::EventManager>();
    ASSERT_NE(m->getState("land")->enterEvent(), nullptr);
    EXPECT_EQ(m->getState("land")->enterEvent(), events->getEvent(fox, "enterLand"));
    EXPECT_EQ(m->getState("idle3")->exitEvent(), events->getEvent(fox, "exitIdle3"));

    // A child of "move" entered from outside enters "move" after it.
    EnvironmentEars ears;
    ears.listen(fox, {"enterRun", "enterMove", "exitIdle"});
    steer(1.0f);
    think();
    EXPECT_EQ(ears.names, (std::vector<std::string>{"exitIdle", "enterRun", "enterMove"}));
}

// Braking turns a run into "duck"; the duck ends in "idle" as soon as
// braking ends, before the run is tested, and the run follows one tick later.
TEST_F(MammalMachineTest, BrakingDucksAndTheDuckEndsInIdleBeforeRunning)
{
    makeMammal();
    steer(1.0f);
    think();
    EXPECT_EQ(now(), "run");
    steer(0.0f);
    velocity(5.0f);
    think();
    EXPECT_EQ(now(), "duck");
    think();
    EXPECT_EQ(now(), "duck") << "still braking";
    steer(1.0f, true); // a moving pilot is not braking
    think();
    EXPECT_EQ(now(), "idle");
    think();
    EXPECT_EQ(now(), "walk");
    steer(0.0f);
    velocity(0.0f);
    think();
    EXPECT_EQ(now(), "idle") << "stopped, not braking";
}

// A jump needs the pilot's request, a wheel near the ground and a jump the
// walker needs, and starts only from idle, walk or run.
TEST_F(MammalMachineTest, AJumpStartsOnlyFromIdleWalkOrRunWhenAllThreeHold)
{
    makeMammal();
    neck()->setPause(true); // an animation running
    struct Case {
        const char* from;
        bool jumping, needs;
        const char* expected;
    } cases[] = {
        {"idle", true, true, "jump"},   {"walk", true, true, "jump"}, {"run", true, true, "jump"},
        {"idle", false, true, "idle"},  {"idle", true, false, "idle"}, {"duck", true, true, "idle"}, // jumping is not braking
        {"land", true, true, "idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.jumping ? " jumping" : "") + (c.needs ? " needs" : ""));
        askJump(false);
        go(c.from);
        if (std::string(c.from) == "walk")
            steer(1.0f, true);
        else if (std::string(c.from) == "run")
            steer(1.0f);
        else
            steer(0.0f);
        velocity(std::string(c.from) == "duck" ? 5.0f : 0.0f);
        pilotOf()->isJumping = c.jumping;
        pilotOf()->jumpVector = c.needs ? KRN::V2f(4.0f, 8.0f) : KRN::V2f(0.0f, 0.0f);
        think();
        EXPECT_EQ(now(), c.expected);
    }
    // In the air: nothing near the ground, so no jump but a fall.
    steer(0.0f);
    velocity(0.0f);
    askJump(false);
    go("idle");
    root()->setModelPosition(KRN::V2f(0.0f, 40.0f));
    think(6); // the ground probe runs every 0.02 s
    EXPECT_EQ(now(), "fall");
    askJump(true);
    think(6);
    EXPECT_EQ(now(), "fall");
}

// "jump" lasts until the neck's animation has ended; a fall meets ground
// ahead or under a wheel and lands; landing on ground ends in idle, with
// nothing near or ahead it falls again.
TEST_F(MammalMachineTest, JumpFallLandFollowTheNeckAndTheGround)
{
    makeMammal();
    neck()->setPause(true);
    go("jump");
    think(3);
    EXPECT_EQ(now(), "jump");
    neck()->setPause(false);
    think();
    EXPECT_EQ(now(), "fall");
    // "jump" left the wheels unprobed; the next probe finds the ground.
    EXPECT_EQ(path(8), (std::vector<std::string>{"fall", "land", "idle"}));

    root()->setModelPosition(KRN::V2f(0.0f, 40.0f));
    think(6);
    EXPECT_EQ(now(), "fall");
    go("land");
    think();
    EXPECT_EQ(now(), "fall") << "nothing near or ahead";
    think(3);
    EXPECT_EQ(now(), "fall");
}

// "swim" needs the tag and no wheel near the ground; stuns wait until the
// mammal has left "swim", which it does when the tag goes.
TEST_F(MammalMachineTest, SwimmingNeedsTheTagAndIgnoresStuns)
{
    makeMammal("MammalStateMachine", "", false);
    think(6);
    EXPECT_EQ(now(), "fall");
    fox->addTags(Water::UnderwaterTag, false);
    think();
    EXPECT_EQ(now(), "swim");
    stun()->stun(KRN::V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
    think(3);
    EXPECT_EQ(now(), "swim");
    fox->removeTags(Water::UnderwaterTag, false);
    think();
    EXPECT_EQ(now(), "idle");
    think();
    EXPECT_EQ(now(), "fall") << "in the air";
    think();
    EXPECT_EQ(now(), "stunned");
}

// Death comes only through "stunned", and a recovery there is tested first.
TEST_F(MammalMachineTest, DeathComesOnlyFromStunnedAndRecoveryIsTestedFirst)
{
    makeMammal();
    steer(1.0f, true);
    think();
    EXPECT_EQ(now(), "walk");
    health()->kill();
    ASSERT_FALSE(health()->alive());
    think(3);
    EXPECT_EQ(now(), "walk") << "not dead until stunned";
    stun()->stun(KRN::V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
    think();
    EXPECT_EQ(now(), "stunned");
    think();
    EXPECT_EQ(now(), "dead");
    stun()->recover();
    think(3);
    EXPECT_EQ(now(), "dead") << "final";

    // Stunned but alive recovers; stunned, dead and recovered at once: idle.
    KRN::NodeManager::destroy(fox, false);
    KRN::NodeManager::destroy(ground, false);
    makeMammal();
    stun()->stun(KRN::V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
    think();
    EXPECT_EQ(now(), "stunned");
    health()->kill();
    stun()->recover();
    think();
    EXPECT_EQ(now(), "idle");
}

// A Grabable on a child makes "grabbed" and is read there; a mammal whose
// grabber holds something is never grabbed.
TEST_F(MammalMachineTest, AGrabableOnAChildMakesGrabbedUnlessTheMammalHoldsATarget)
{
    const std::string grabablePart = R"(<node name="scruff"><Grabable/></node>)";
    for (const bool holding : {false, true}) {
        SCOPED_TRACE(holding ? "holding" : "empty-handed");
        makeMammal("MammalStateMachine", grabablePart + "<Grabber/>");
        ASSERT_NE(machine->machine()->getState("grabbed"), nullptr);
        Grabable* grabable = fox->getChild(KRN::Symbolize("scruff"), false)->getComponent<Grabable>();
        ASSERT_EQ(machine->grabable(), grabable);
        if (holding)
            fox->getComponent<Grabber>()->setGrabState(Grabber::Holding);
        KRN::Node* hawk = load(R"(<node name="hawk"><Grabber/></node>)");
        holdBy(hawk, grabable);
        think();
        EXPECT_EQ(now(), holding ? "idle" : "grabbed");
        grabable->grabbers.clear();
        think();
        EXPECT_EQ(now(), holding ? "idle" : "fall");
        KRN::NodeManager::destroy(hawk, false);
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// With the idle behaviour: a pick wins over moving, "idleChanged" returns to
// "idle", which picks again; a pick above 3 stays in "idle".
TEST_F(MammalMachineTest, IdleVariantsFollowThePicksAndReturnThroughIdle)
{
    makeMammal("MammalStateMachine", "<PickIdleAnimationBehaviour/>");
    auto* picker = fox->getComponent<PickIdleAnimationBehaviour>();
    ASSERT_NE(picker, nullptr);
    // Picks until the draw shows that variant; each pick says "idleChanged".
    auto pickVariant = [&](uint32_t count, int variant) {
        picker->animationCount = count;
        for (int i = 0; i < 1000 && picker->picked() != variant; ++i)
            picker->pick();
        ASSERT_EQ(picker->picked(), variant);
    };
    pickVariant(1, 1);
    steer(1.0f);
    think();
    EXPECT_EQ(now(), "idle1") << "the pick is tested before running";
    steer(0.0f);
    think(3);
    EXPECT_EQ(now(), "idle1");
    picker->onExitState(nullptr); // clears the pick without a word
    think(3);
    EXPECT_EQ(now(), "idle1") << "only \"idleChanged\" ends a variant";
    pickVariant(3, 3);
    think();
    EXPECT_EQ(now(), "idle");
    think();
    EXPECT_EQ(now(), "idle3");
    pickVariant(5, 4);
    think(3);
    EXPECT_EQ(now(), "idle") << "no variant above 3";
}

TEST_F(MammalMachineTest, WithoutTheIdleBehaviourIdleChangedDoesNothing)
{
    makeMammal();
    go("idle1");
    the<KRN::EventManager>()->emitNodeEvent(fox, "idleChanged", nullptr);
    think(3);
    EXPECT_EQ(now(), "idle1") << "no way back without the behaviour";
    go("idle");
    think(3);
    EXPECT_EQ(now(), "idle");
}

// The grabbing variant grabs from the pilot's flag alone without a trigger,
// only with intruders with one; the eating variant eats while holding.
TEST_F(MammalMachineTest, GrabbingAndEatingVariants)
{
    makeMammal("GrabbingMammalStateMachine", "<Grabber/>");
    ASSERT_NE(machine->machine()->getState("grab"), nullptr);
    EXPECT_EQ(machine->machine()->getState("eating"), nullptr);
    pilotOf()->setIsGrabbing(true);
    think();
    EXPECT_EQ(now(), "grab");
    fox->getComponent<Grabber>()->setGrabState(Grabber::Holding);
    think();
    EXPECT_EQ(now(), "idle") << "a target is held";
    think();
    EXPECT_EQ(now(), "idle");
    KRN::NodeManager::destroy(fox, false);
    KRN::NodeManager::destroy(ground, false);

    makeMammal("GrabbingMammalStateMachine",
               R"(<Grabber/><Box2dFixture name="grabberTrigger" sensor="true" pathNode="torsoShape"
                  collisionCategory="creature" collisionMask="dynamic"/><Trigger name="grabberTrigger"/>)");
    pilotOf()->setIsGrabbing(true);
    think(3);
    EXPECT_EQ(now(), "idle") << "the trigger is empty";
    KRN::NodeManager::destroy(fox, false);
    KRN::NodeManager::destroy(ground, false);

    makeMammal("EatingMammalStateMachine", "<Grabber/>");
    fox->getComponent<Grabber>()->setGrabState(Grabber::Holding);
    think();
    EXPECT_EQ(now(), "eating");
    steer(1.0f);
    think(3);
    EXPECT_EQ(now(), "eating");
    fox->getComponent<Grabber>()->setGrabState(Grabber::Idle);
    think();
    EXPECT_EQ(now(), "idle");
}

// A missing required part is reported once as a warning and leaves the
// machine without states; nothing reaches a missing component.
TEST_F(MammalMachineTest, AMissingRequiredPartIsReportedOnceAndBuildsNothing)
{
    struct Case {
        const char* machineClass;
        const char* parts;
        const char* missing;
    } cases[] = {
        {"MammalStateMachine", R"(<Health/><node name="neck"><TransformationAnimator/></node>)", "Stunnable"},
        {"MammalStateMachine", R"(<Stunnable/><node name="neck"><TransformationAnimator/></node>)", "Health"},
        {"MammalStateMachine", R"(<Stunnable/><Health/><node name="neck"/>)", "\"neck\" with a NodeAnimator"},
        {"MammalStateMachine", R"(<Stunnable/><Health/>)", "\"neck\" with a NodeAnimator"},
        {"GrabbingMammalStateMachine", kMammalMachineParts, "Grabber"},
        {"EatingMammalStateMachine", kMammalMachineParts, "Grabber"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machineClass) + " without " + c.missing);
        const size_t before = noticeMark();
        makeMammal(c.machineClass, "", true, c.parts);
        ASSERT_EQ(machine->missing(), std::vector<std::string>{c.missing});
        EXPECT_TRUE(machine->allStates().empty());
        ASSERT_EQ(noticeMark(), before + 1);
        EXPECT_NE(notifications().back().text.find(c.missing), std::string::npos);
        think(5);
        EXPECT_EQ(now(), "");
        KRN::NodeManager::destroy(fox, false);
        KRN::NodeManager::destroy(ground, false);
    }
    // Without the pilot the walker is missing it too.
    std::string xml = foxXml(0.0f, 1.7f, "", kMammalMachineParts, false, "<MammalStateMachine/>");
    xml.erase(xml.find("<PilotGround/>"), 14);
    fox = load(xml);
    machine = fox->getComponent<MammalStateMachine>();
    EXPECT_EQ(machine->missing(), std::vector<std::string>{"PilotGround"});
}

} // namespace KorrinGames::Test
