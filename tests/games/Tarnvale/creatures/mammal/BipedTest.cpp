// The procedural biped and its state machine on a two-legged rig (torso,
// thigh, shin and foot per leg, IK chains on the feet, ground joints on the
// feet) in a real physics world. Most cases pose the bodies and run the
// walker and its machine without physics steps; the landing and the grip
// run whole ticks.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/mammal/Biped.h"
#include "Tarnvale/creatures/mammal/BipedStateMachine.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/animation/InverseKinemator.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "core/stateMachine/StateMachine.h"

#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// One leg: thigh from the hip, shin, foot at the ankle, 0.8 per bone.
std::string bipedLegXml(const char* name, float hipX)
{
    const char* bone = R"(<Box2dBody/><Path points="-0.08 -0.8, 0.08 -0.8, 0.08 0, -0.08 0"/>
        <Box2dFixture density="1" collisionCategory="creature" collisionMask="environment"/>
        <Box2dRevoluteJoint/><PhysicsAnimator/>)";
    return std::string("<node name=\"") + name + "\" position=\"" + std::to_string(hipX) + " -0.6\">" + bone +
           "<node name=\"shin\" position=\"0 -0.8\">" + bone + R"(<node name="foot" position="0 -0.8">
            <Box2dBody/><Path points="-0.15 -0.1, 0.3 -0.1, 0.3 0.05, -0.15 0.05"/>
            <Box2dFixture density="1" friction="1" collisionCategory="creature" collisionMask="environment"/>
            <Box2dRevoluteJoint/><PhysicsAnimator/><InverseKinemator/>
            <Box2dDistanceJoint autoCreate="false" attachToParent="false" length="0.1" frequency="0"/>
        </node></node></node>)";
}

// One arm: upper arm from the shoulder, forearm with the grabber, hand.
std::string bipedArmXml(const char* name, float shoulderX)
{
    const char* bone = R"(<Box2dBody/><Path points="-0.06 -0.55, 0.06 -0.55, 0.06 0, -0.06 0"/>
        <Box2dFixture density="0.5" collisionCategory="creature" collisionMask="environment"/>
        <Box2dRevoluteJoint/><PhysicsAnimator/>)";
    return std::string("<node name=\"") + name + "\" position=\"" + std::to_string(shoulderX) + " 0.45\">" + bone +
           "<node name=\"forearm\" position=\"0 -0.55\">" + bone + R"(<Grabber/>
            <node name="hand" position="0 -0.55"><Box2dBody/><Path points="-0.08 -0.08, 0.08 -0.08, 0.08 0.08, -0.08 0.08"/>
            <Box2dFixture density="0.5" collisionCategory="creature" collisionMask="environment"/>
            <Box2dRevoluteJoint/><PhysicsAnimator/><InverseKinemator/></node></node></node>)";
}

std::string bipedXml(float x, float y, const std::string& biped = "", const std::string& legs = "")
{
    return std::string("<node name=\"walker\" position=\"") + std::to_string(x) + " " + std::to_string(y) +
           R"("><Box2dBody/><Path points="-0.4 -0.6, 0.4 -0.6, 0.4 0.6, -0.4 0.6"/>
        <Box2dFixture density="2" collisionCategory="creature" collisionMask="environment"/>
        <Biped )" + biped + "/><BipedStateMachine/>" +
           (legs.empty() ? bipedLegXml("frontleg", 0.15f) + bipedLegXml("backleg", -0.15f) : legs) + "</node>";
}

class BipedTest : public MammalTest {
protected:
    void makeBiped(float x = 0.0f, float y = 2.35f, const std::string& biped = "")
    {
        walker = load(bipedXml(x, y, biped));
        ASSERT_NE(walker, nullptr);
        biped_ = walker->getComponent<Biped>();
        machine = walker->getComponent<BipedStateMachine>();
        ASSERT_TRUE(biped_ && machine);
        ASSERT_FALSE(biped_->inert()) << biped_->missing();
    }
    // A biped with both arms at (0, 20), in the air.
    void makeArmedBiped()
    {
        const std::string limbs = bipedLegXml("frontleg", 0.15f) + bipedLegXml("backleg", -0.15f) +
                                  bipedArmXml("frontarm", 0.1f) + bipedArmXml("backarm", -0.1f);
        walker = load(bipedXml(0.0f, 20.0f, "", limbs));
        biped_ = walker->getComponent<Biped>();
        ASSERT_FALSE(biped_->inert()) << biped_->missing();
    }
    KRN::Box2dBody* footBody(Biped::Bodypart leg) const { return biped_->footBody(leg); }
    b2Body* torso() const { return bodyOf(walker)->body(); }
    void pose(b2Body* body, float x, float y) { body->SetTransform(b2Vec2(x, y), 0.0f); }
    void poseFeet(float back, float front, float y = 0.15f)
    {
        pose(footBody(Biped::BackLeg)->body(), back, y);
        pose(footBody(Biped::FrontLeg)->body(), front, y);
    }
    // Moves the torso so that the rig's mass centre lies at x.
    void massCentreAt(float x)
    {
        std::vector<KRN::Component*> bodies;
        walker->getComponents(&bodies, KRN::Box2dBody::_info.type, true, true, true);
        float total = 0.0f;
        for (KRN::Component* c : bodies)
            total += static_cast<KRN::Box2dBody*>(c)->body()->GetMass();
        const float dx = (x - biped_->massCenter().x) * total / torso()->GetMass();
        pose(torso(), torso()->GetPosition().x + dx, torso()->GetPosition().y);
    }
    std::string state() const { return machine->currentStateName().c_str(); }
    void go(const char* name) { machine->machine()->changeState(name); }
    // One walker tick and one machine update, no physics.
    void think(const Biped::Controls& controls = {})
    {
        biped_->step(controls);
        machine->update(KRN::UpdateStage::TickLogic);
    }
    static Biped::Controls walking(float walk)
    {
        Biped::Controls c;
        c.walk = walk;
        return c;
    }
    // A whole tick of the main loop.
    static void fullTick()
    {
        for (auto stage : {KRN::UpdateStage::TickFirst, KRN::UpdateStage::TickEarly, KRN::UpdateStage::TickControl,
                           KRN::UpdateStage::TickLogic})
            KRN::ComponentManager::updateComponents(stage);
        step();
        postPhysics();
        KRN::GameClock* clock = the<KRN::GameClock>();
        clock->setTickTime(clock->tickTime() + KRN::Korrin::TICK_DURATION);
    }
    // Standing over the ground, legs placed: probes, "idle" entered.
    void standing()
    {
        ground = box("ground", -50.0f, -2.0f, 50.0f, 0.0f);
        makeBiped();
        poseFeet(-0.3f, 0.3f);
        think();
        go("idle");
        ASSERT_EQ(state(), "idle");
    }

    KRN::Node* walker = nullptr;
    Biped* biped_ = nullptr;
    BipedStateMachine* machine = nullptr;
};

} // namespace

TEST_F(BipedTest, TheRigIsFoundAndTheTargetsAreLeftInTheLevel)
{
    makeBiped(3.0f, 10.0f);
    EXPECT_NEAR(biped_->legLength(), 1.6f, 1e-4f);
    for (Biped::Bodypart part : {Biped::FrontLeg, Biped::BackLeg}) {
        ASSERT_NE(biped_->chain(part), nullptr);
        EXPECT_FALSE(biped_->chain(part)->bones().back().followBody) << "the biped places leg roots";
        ASSERT_NE(biped_->groundJoint(part), nullptr);
        EXPECT_EQ(biped_->groundJoint(part)->joint(), nullptr);
    }
    EXPECT_EQ(biped_->chain(Biped::FrontArm), nullptr) << "arms are optional";
    KRN::Node* back = biped_->targetNode(Biped::BackLeg);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name().c_str(), "leBback");
    EXPECT_STREQ(biped_->targetNode(Biped::FrontLeg)->name().c_str(), "legFront");
    EXPECT_FLOAT_EQ(back->position().y, 5.0f);
    EXPECT_EQ(state(), "fall");
    const KRN::PoolHandle target = back->handle;
    KRN::NodeManager::destroy(walker, false);
    EXPECT_NE(KRN::Node::get(target), nullptr);
}

TEST_F(BipedTest, LandingOnFeetNeedsTheTorsoBetweenTheFeetOrNoTorsoGround)
{
    struct Case {
        const char* name;
        float torsoX, torsoY, backX, frontX, feetY, frontY;
        bool expected;
    } cases[] = {
        {"no torso hit, both feet over ground", 0.0f, 5.0f, -0.3f, 0.3f, 0.15f, 0.15f, true},
        {"no torso hit, one foot over ground", 0.0f, 5.0f, -0.3f, 0.3f, 0.15f, 9.0f, true},
        {"no hit at all", 0.0f, 9.0f, -0.3f, 0.3f, 9.0f, 9.0f, false},
        {"torso between the feet", 0.0f, 1.0f, -0.3f, 0.3f, 0.15f, 0.15f, true},
        {"torso outside the feet", 0.0f, 1.0f, 0.3f, 0.6f, 0.15f, 0.15f, false},
        {"torso at the back foot's x", -0.3f, 1.0f, -0.3f, 0.3f, 0.15f, 0.15f, false},
        {"torso below the feet", 0.0f, 1.0f, -0.3f, 0.3f, 1.2f, 1.2f, false},
        {"torso hit, one foot probe", 0.0f, 1.0f, -0.3f, 0.3f, 0.15f, 9.0f, false},
    };
    ground = box("ground", -50.0f, -2.0f, 50.0f, 0.0f);
    makeBiped(0.0f, 20.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pose(torso(), c.torsoX, c.torsoY);
        pose(footBody(Biped::BackLeg)->body(), c.backX, c.feetY);
        pose(footBody(Biped::FrontLeg)->body(), c.frontX, c.frontY);
        biped_->step({}); // in "fall": the probes only
        EXPECT_EQ(biped_->isLandingOnFeet(), c.expected);
    }
}

// Balance is lost when the mass centre passes the standing foot and the
// stepping foot by more than 0.7 leg lengths, in the walking direction.
TEST_F(BipedTest, BalanceIsLostBeyondTheStandingFootAndTheSteppingFootsReach)
{
    struct Case {
        float walk, massCentre;
        bool expected;
    } cases[] = {
        {1.0f, 0.7f, true},   {1.0f, 0.6f, false},  {1.0f, 0.45f, false},
        {-1.0f, -0.7f, true}, {-1.0f, -0.6f, false}, {-1.0f, 0.7f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.walk) + " " + std::to_string(c.massCentre));
        standing();
        EXPECT_FALSE(biped_->hasLostBalance()) << "no step";
        think(walking(c.walk));
        ASSERT_EQ(state(), "walk");
        EXPECT_EQ(biped_->steppingLeg(), c.walk > 0.0f ? Biped::BackLeg : Biped::FrontLeg);
        EXPECT_EQ(biped_->direction(), c.walk);
        poseFeet(-0.5f, 0.5f);
        massCentreAt(c.massCentre);
        EXPECT_NEAR(biped_->massCenter().x, c.massCentre, 1e-3f);
        EXPECT_EQ(biped_->hasLostBalance(), c.expected);
        KRN::NodeManager::destroy(walker, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

TEST_F(BipedTest, StepLengthFollowsTheTorsoSpeed)
{
    struct Case {
        float speed, halfAngle;
    } cases[] = {{0.0f, 0.25f}, {1.0f, 0.25f}, {5.5f, 0.425f}, {10.0f, 0.6f}, {30.0f, 0.6f}, {-30.0f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        standing();
        torso()->SetLinearVelocity(b2Vec2(c.speed, 0.0f));
        const float other = biped_->targetNode(Biped::FrontLeg)->position().x;
        think(walking(1.0f));
        ASSERT_EQ(state(), "walk");
        const float expected = 2.0f * biped_->legLength() * std::sin(c.halfAngle);
        EXPECT_NEAR(biped_->stepDestination().x - other, expected, 1e-3f);
        EXPECT_NEAR(biped_->stepDestination().y, 0.0f, 1e-3f) << "on the ground";
        EXPECT_EQ(biped_->groundJoint(Biped::BackLeg)->joint(), nullptr) << "the stepping foot lifts";
        KRN::NodeManager::destroy(walker, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// Start and end balance at the same x: the step is done at once and the
// foot's target is the destination; otherwise it is on its way.
TEST_F(BipedTest, AStepWithoutBalanceTravelIsDoneAtOnce)
{
    for (const bool equal : {true, false}) {
        SCOPED_TRACE(equal);
        standing();
        if (equal) {
            biped_->massCenterOffset = 1.0f; // balance: the back target; step end: the front target
            const KRN::V2f back = biped_->targetNode(Biped::BackLeg)->position();
            biped_->targetNode(Biped::FrontLeg)->setPosition(back);
            go("land");
            go("idle");
        }
        think(walking(1.0f));
        ASSERT_EQ(state(), "walk");
        ASSERT_EQ(biped_->stepEndBalance().x == biped_->balancePoint().x, equal);
        massCentreAt(biped_->balancePoint().x - 0.01f);
        biped_->step({});
        const KRN::V2f target = biped_->targetNode(Biped::BackLeg)->position();
        if (equal) {
            EXPECT_NEAR(target.x, biped_->stepDestination().x, 1e-4f);
            EXPECT_NEAR(target.y, biped_->stepDestination().y, 1e-4f);
        } else {
            EXPECT_NEAR(target.x, biped_->stepStart().x, 1e-4f) << "no progress yet";
        }
        KRN::NodeManager::destroy(walker, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

TEST_F(BipedTest, CrouchingLowersTheHipsToPointSixOfTheStance)
{
    standing();
    const float ground = (biped_->footProbe(Biped::BackLeg).point.y + biped_->footProbe(Biped::FrontLeg).point.y) / 2;
    biped_->step({});
    const float stand = biped_->stanceHeight() - ground;
    Biped::Controls crouch;
    crouch.crouch = true;
    biped_->step(crouch);
    const float low = biped_->stanceHeight() - ground;
    const float full = std::cos(0.3f) * biped_->legLength();
    EXPECT_NEAR(stand, 0.99f * full, 1e-4f);
    EXPECT_NEAR(low, 0.6f * full, 1e-4f);
}

// Standing within the threshold, no walk input takes no step and pushes
// nothing; a walk input steps with the leg behind and pushes the torso.
TEST_F(BipedTest, WithoutAWalkInputNoStepAndNoForce)
{
    KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    for (const float walk : {0.0f, 1.0f, -1.0f}) {
        SCOPED_TRACE(walk);
        makeBiped(0.0f, 30.0f, R"(movementForceFactor="100")");
        poseFeet(-0.3f, 0.3f, 27.8f);
        go("idle");
        massCentreAt(biped_->balancePoint().x);
        biped_->step(walking(walk));
        step();
        EXPECT_EQ(biped_->isStepping(), walk != 0.0f);
        if (walk == 0.0f)
            EXPECT_NEAR(torso()->GetLinearVelocity().x, 0.0f, 0.02f);
        else
            EXPECT_GT(torso()->GetLinearVelocity().x, 0.1f) << "towards the last step's direction";
        KRN::NodeManager::destroy(walker, false);
    }
}

// The mass centre beyond the threshold makes a standing biped step by itself
// with the leg on that side's other.
TEST_F(BipedTest, ABipedOffBalanceStepsByItself)
{
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        standing();
        massCentreAt(biped_->balancePoint().x + side * 1.2f);
        think();
        ASSERT_EQ(state(), "walk");
        EXPECT_EQ(biped_->steppingLeg(), side > 0.0f ? Biped::BackLeg : Biped::FrontLeg);
        KRN::NodeManager::destroy(walker, false);
        KRN::NodeManager::destroy(ground, false);
    }
}

// Without ground at the step's destination or for the second foot, the
// targets stay where they are: finite, never an unset hit point.
TEST_F(BipedTest, NoGroundUnderAStepLeavesTheTargetsWhereTheyAre)
{
    ground = box("ledge", -50.0f, -2.0f, 0.2f, 0.0f);
    makeBiped();
    poseFeet(0.0f, 0.1f);
    biped_->step({});
    massCentreAt(1.0f); // the second foot would go to the right, over nothing
    const KRN::V2f before = biped_->targetNode(Biped::FrontLeg)->position();
    go("idle");
    const KRN::V2f after = biped_->targetNode(Biped::FrontLeg)->position();
    EXPECT_EQ(after, before);
    think(walking(1.0f));
    ASSERT_EQ(state(), "walk");
    EXPECT_TRUE(std::isfinite(biped_->stepDestination().x) && std::isfinite(biped_->stepDestination().y));
    EXPECT_EQ(biped_->stepDestination(), biped_->stepStart());
    biped_->step({});
    const KRN::V2f target = biped_->targetNode(Biped::BackLeg)->position();
    EXPECT_TRUE(std::isfinite(target.x) && std::isfinite(target.y));
}

// The machine: a level starts in "fall", which lands on the feet, and only
// "land" leads to "idle", once a foot is pinned.
TEST_F(BipedTest, ALevelStartsInFallAndStandsOnlyThroughLanding)
{
    ground = box("ground", -50.0f, -2.0f, 50.0f, 0.0f);
    makeBiped(0.0f, 2.6f);
    std::vector<std::string> states{state()};
    for (int i = 0; i < 240 && states.size() < 3; ++i) {
        fullTick();
        if (state() != states.back())
            states.push_back(state());
    }
    EXPECT_EQ(states, (std::vector<std::string>{"fall", "land", "idle"}));
    EXPECT_TRUE(biped_->oneFootOnGround());
}

// A step given up while no foot is pinned goes to "idle" first and falls on
// the next update.
TEST_F(BipedTest, AnAbandonedStepWithoutAPinnedFootStandsThenFalls)
{
    standing();
    ASSERT_FALSE(biped_->oneFootOnGround());
    think(walking(1.0f));
    ASSERT_EQ(state(), "walk");
    // Fallen back behind the start of the step, moving backwards.
    massCentreAt(biped_->balancePoint().x - 0.3f);
    torso()->SetLinearVelocity(b2Vec2(-1.0f, 0.0f));
    biped_->step({});
    EXPECT_FALSE(biped_->isStepping());
    machine->update(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(state(), "idle");
    machine->update(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(state(), "fall");
}

// A Biped removed from its node (an editor edit) is never asked again: the
// machine's conditions read as not holding instead of calling the freed one.
TEST_F(BipedTest, AMachineWhoseBipedWasRemovedStaysWhereItIs)
{
    standing();
    biped_->step(walking(1.0f));
    ASSERT_TRUE(biped_->isStepping()) << "the next machine update would start the step";
    walker->removeComponent(biped_, true);
    biped_ = nullptr;
    machine->update(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(state(), "idle");
    machine->update(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(state(), "idle") << "neither stepping nor falling without its walker";
}

// A ground joint breaks above "maxGripForce" and is made again when the foot
// touches ground while standing.
TEST_F(BipedTest, AGroundJointBreaksAboveTheGripAndReformsOnContact)
{
    ground = box("ground", -50.0f, -2.0f, 50.0f, 0.0f);
    makeBiped(0.0f, 2.6f, R"(maxGripForce="1000000")");
    for (int i = 0; i < 240 && state() != "idle"; ++i)
        fullTick();
    ASSERT_EQ(state(), "idle");
    const Biped::Bodypart pinned = biped_->groundJoint(Biped::BackLeg)->joint() ? Biped::BackLeg : Biped::FrontLeg;
    ASSERT_NE(biped_->groundJoint(pinned)->joint(), nullptr);
    footBody(pinned)->body()->SetLinearVelocity(b2Vec2(0.0f, 20.0f));
    step();
    ASSERT_GT(biped_->groundJoint(pinned)->reactionForceLen(), 10.0f);
    biped_->maxGripForce = 10.0f;
    endFrame(0.0); // the contact flags clear at the end of the frame
    EXPECT_FALSE(biped_->contact(pinned));
    biped_->step({});
    EXPECT_EQ(biped_->groundJoint(pinned)->joint(), nullptr) << "broken";
    EXPECT_NE(biped_->groundJoint(pinned), nullptr) << "the component stays";
    biped_->maxGripForce = 1000000.0f;
    bool reformed = false;
    for (int i = 0; i < 120 && !reformed; ++i) {
        fullTick();
        reformed = biped_->groundJoint(pinned)->joint() != nullptr;
    }
    EXPECT_TRUE(reformed);
}

// The sticks put each arm's target at its shoulder plus the stick times the
// arm's length, a resting stick releases the arm; L1 and R1 grip.
TEST_F(BipedTest, SticksReachWithTheArmsAndTheShoulderButtonsGrip)
{
    ASSERT_NO_FATAL_FAILURE(makeArmedBiped());
    for (Biped::Bodypart arm : {Biped::FrontArm, Biped::BackArm}) {
        KRN::InverseKinemator* ik = biped_->chain(arm);
        ASSERT_NE(ik, nullptr);
        EXPECT_TRUE(ik->bones().back().followBody) << "an arm's root follows its body";
        ASSERT_NE(biped_->grabber(arm), nullptr);
        EXPECT_EQ(biped_->grabber(arm)->owner(), ik->owner()->parent());
    }
    EXPECT_STREQ(biped_->targetNode(Biped::FrontArm)->name().c_str(), "armFront");
    EXPECT_STREQ(biped_->targetNode(Biped::BackArm)->name().c_str(), "armBack");

    Biped::Controls c;
    c.sticks[0] = KRN::V2f(0.6f, 0.8f);
    c.grip[1] = true;
    biped_->step(c);
    KRN::InverseKinemator* front = biped_->chain(Biped::FrontArm);
    const KRN::V2f shoulder = front->bones().back().shadowNode()->pivotWorldPosition();
    const KRN::V2f reach = biped_->targetNode(Biped::FrontArm)->position() - shoulder;
    EXPECT_NEAR(reach.x, 0.6f * front->chainLength(), 1e-4f);
    EXPECT_NEAR(reach.y, 0.8f * front->chainLength(), 1e-4f);
    EXPECT_EQ(front->targetNode(), biped_->targetNode(Biped::FrontArm));
    EXPECT_EQ(biped_->chain(Biped::BackArm)->targetNode(), nullptr) << "a resting stick";
    EXPECT_EQ(biped_->grabber(Biped::FrontArm)->grabState(), Grabber::Idle);
    EXPECT_NE(biped_->grabber(Biped::BackArm)->grabState(), Grabber::Idle) << "R1 grips with the back arm";
    biped_->step({});
    EXPECT_EQ(front->targetNode(), nullptr);
    EXPECT_EQ(biped_->grabber(Biped::BackArm)->grabState(), Grabber::Idle) << "released";
}

// Letting go of a shoulder button lets go of what that arm holds: the target
// is released, not only the grabber's state set back to idle.
TEST_F(BipedTest, ReleasingAShoulderButtonLetsGoOfWhatTheArmHolds)
{
    ASSERT_NO_FATAL_FAILURE(makeArmedBiped());
    KRN::Node* stick = load(R"(<node name="stick" position="-0.5 19"><Grabable/></node>)");
    auto* grabable = stick->getComponent<Grabable>();
    Grabber* back = biped_->grabber(Biped::BackArm);
    Biped::Controls held;
    held.grip[1] = true;
    biped_->step(held);
    back->grabTarget(grabable, stick->position(), true);
    ASSERT_TRUE(back->hasTarget());
    biped_->step(held);
    EXPECT_TRUE(grabable->isGrabbedBy(back->owner())) << "held while the button is";
    EnvironmentEars armEars, stickEars;
    armEars.listen(back->owner(), {"targetReleased"});
    stickEars.listen(stick, {"onDetach"});
    biped_->step({});
    EXPECT_EQ(back->grabState(), Grabber::Idle);
    EXPECT_FALSE(grabable->isGrabbed()) << "let go";
    EXPECT_EQ(armEars.names, std::vector<std::string>{"targetReleased"}) << "as a bird's release";
    EXPECT_EQ(stickEars.names, std::vector<std::string>{"onDetach"});
}

// Missing rig parts are reported once and leave the biped inert; a machine
// without a Biped is reported and has no states.
TEST_F(BipedTest, MissingRigPartsAreReportedOnceAndLeaveTheBipedInert)
{
    std::string legs = bipedLegXml("frontleg", 0.15f) + bipedLegXml("backleg", -0.15f);
    const size_t joint = legs.rfind("<Box2dDistanceJoint");
    legs.erase(joint, legs.find("/>", joint) + 2 - joint);
    size_t before = noticeMark();
    walker = load(bipedXml(0.0f, 5.0f, "", legs));
    biped_ = walker->getComponent<Biped>();
    EXPECT_TRUE(biped_->inert());
    EXPECT_EQ(biped_->missing(), "the back foot's Box2dDistanceJoint");
    ASSERT_EQ(noticeMark(), before + 1);
    biped_->step(walking(1.0f));
    EXPECT_FALSE(biped_->isStepping());

    before = noticeMark();
    KRN::Node* bare = load(R"(<node name="bare"><BipedStateMachine/></node>)");
    EXPECT_TRUE(bare->getComponent<BipedStateMachine>()->allStates().empty());
    ASSERT_EQ(noticeMark(), before + 1);
    EXPECT_NE(notifications().back().text.find("Biped"), std::string::npos);
}

} // namespace KorrinGames::Test
