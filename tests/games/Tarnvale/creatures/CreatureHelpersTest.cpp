// The small creature components: damage on an event and in water, the
// drop onto a target, the elder's states, free flight, and the two
// orientation helpers, over a real physics world (scale 1).
#include "common/TestSupport.h"
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/creatures/OrientToVelocity.h"
#include "Tarnvale/creatures/TrackGrabbedFlip.h"
#include "Tarnvale/creatures/other/BallLightning.h"
#include "Tarnvale/creatures/other/DamageOnEvent.h"
#include "Tarnvale/creatures/other/Drop.h"
#include "Tarnvale/creatures/other/Elder.h"
#include "Tarnvale/creatures/other/FreeFlyingMovement.h"
#include "Tarnvale/creatures/other/KilledByWater.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/ai/Brain.h"
#include "components/ai/PilotBase.h"
#include "components/animation/AnimationController.h"
#include "components/logic/TagBits.h"
#include "core/TemplateManager.h"
#include "core/stateMachine/State.h"

#include <tinyxml.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Puts small creature components on nodes loaded from XML, triggers them by an event or a direct
// update() call, and compares the result with worked numbers. Damage tests hook ears onto nodes
// with hearDamage() and read the copied records from m_damage. Flight and orientation tests set a
// body's velocity or angle, call update(), which only applies forces and torques, and then step()
// the physics world before they read the velocities. Checks for absent companions count notices
// with noticesContaining(). The last tests share a carrier and a held prey, built in their own
// SetUp().
constexpr float creaturePi = std::numbers::pi_v<float>;

// The records "damage" carried, copied while it was sent, and where it went.
struct HeardDamage {
    // Both vectors grow together, so records[i] was heard on the node named nodes[i]; tests that
    // loop over cases clear them as one by assigning an empty HeardDamage.
    std::vector<Damage> records;
    std::vector<std::string> nodes;
};

// A dynamic circle of radius 0.5 about the node's origin, weightless, undamped.
const char* creatureBody = R"(<Box2dBody gravityScale="0" linearDamping="0" angularDamping="0"/>
    <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
    <Box2dFixture shapeType="circle" density="1" collisionCategory="creature" collisionMask="environment"/>)";

} // namespace

// Common ground for the tests below: listeners that outlive the call that hooks them up, and one
// shared log of the damage they hear.
class CreatureHelpersTest : public EnvironmentTest {
protected:
    void hearDamage(KRN::Node* node)
    {
        // The name is copied into a string for the callback to keep, so the callback never has to
        // go back to the node.
        const std::string name = node->name().c_str();
        // The ears sit behind a pointer, so their address, and the reference taken next, stay
        // valid when a later call makes the vector grow.
        m_ears.push_back(std::make_unique<EnvironmentEars>());
        EnvironmentEars& ears = *m_ears.back();
        ears.onHear = [this, name](const std::string&, void* payload) {
            // The cast holds because these ears listen for "damage" alone, whose payload is a
            // Damage record. It is copied at once, as the pointer is only used during the send.
            m_damage.records.push_back(*static_cast<const Damage*>(payload));
            m_damage.nodes.push_back(name);
        };
        ears.listen(node, {"damage"});
    }
    int noticesContaining(const char* text) const
    {
        int n = 0;
        // A repeated notice may be kept as one entry with a count, so the counts are added up. A
        // result of 1 therefore means reported once, not merely one entry.
        for (const auto& notice : notifications())
            n += (notice.text.find(text) != std::string::npos) ? notice.count : 0;
        return n;
    }

    HeardDamage m_damage;
    std::vector<std::unique_ptr<EnvironmentEars>> m_ears;
};

// ---- DamageOnEvent

TEST_F(CreatureHelpersTest, DamageOnEventSendsItsDefaultRecordToTheTopmostNode)
{
    KRN::Node* root = load(R"(<node name="lynx"><node name="leg"><node name="thorns">
        <DamageOnEvent event="prick"/></node></node></node>)");
    KRN::Node* thorns = root->getChildByPath("leg.thorns");
    ASSERT_NE(thorns, nullptr);
    hearDamage(root);
    // The sender's own node is listened to as well, so the single entry "lynx" below proves both
    // that the topmost node got the record and that the thorns did not.
    hearDamage(thorns);
    send(thorns, "prick", nullptr);
    ASSERT_EQ(m_damage.nodes, std::vector<std::string>{"lynx"});
    const Damage& d = m_damage.records[0];
    // The component sets amount, kind, invincible duration and angular impulse itself; the fields
    // compared with this plain record must be left as the default descriptor has them.
    const Damage plain = Damage::defaultDescriptor();
    EXPECT_FLOAT_EQ(d.amount, 1.0f);
    EXPECT_EQ(d.kind, Damage::Ballistic);
    EXPECT_FLOAT_EQ(d.invincibleDuration, 0.5f);
    EXPECT_FLOAT_EQ(d.angularImpulse, 1.0f);
    EXPECT_EQ(d.impulse, plain.impulse);
    EXPECT_FLOAT_EQ(d.linearDampingFactor, plain.linearDampingFactor);
    EXPECT_FLOAT_EQ(d.angularDampingFactor, plain.angularDampingFactor);
    EXPECT_FLOAT_EQ(d.recoverDuration, plain.recoverDuration);

    // Its own values, through the properties.
    const float amount = 4.0f;
    const Damage::Type kind = Damage::Kinetic;
    ASSERT_TRUE(thorns->setPropertyValue("DamageOnEvent", "amount", &amount));
    ASSERT_TRUE(thorns->setPropertyValue("DamageOnEvent", "damageType", &kind));
    send(thorns, "prick", nullptr);
    // The first record is still in the log, so the second send is at index 1.
    ASSERT_EQ(m_damage.records.size(), 2u);
    EXPECT_FLOAT_EQ(m_damage.records[1].amount, 4.0f);
    EXPECT_EQ(m_damage.records[1].kind, Damage::Kinetic);
}

TEST_F(CreatureHelpersTest, DamageOnEventSwitchedOffSendsNothingAndUnsubscribesOnlyWhenDeactivateable)
{
    // Being silent and being subscribed are separate things: a component that is not
    // deactivateable keeps its subscription while switched off, and must still send nothing.
    for (const bool deactivateable : {false, true}) {
        const std::string name = deactivateable ? "deactivateable" : "kept";
        KRN::Node* node = load("<node name=\"" + name + "\"><DamageOnEvent event=\"prick\" deactivateable=\"" +
                               (deactivateable ? "true" : "false") + "\"/></node>");
        auto* damage = node->getComponent<DamageOnEvent>();
        hearDamage(node);
        damage->setActive(false);
        EXPECT_EQ(damage->subscribed(), !deactivateable) << name;
        send(node, "prick", nullptr);
        // trigger() goes round the event, so the silence is checked on the component's own switch
        // and not just on a missing subscription.
        damage->trigger();
        EXPECT_TRUE(m_damage.records.empty()) << name;

        damage->setActive(true);
        EXPECT_TRUE(damage->subscribed()) << name;
        send(node, "prick", nullptr);
        damage->trigger();
        // One record from the event and one from the direct call make 2; a subscription doubled by
        // switching on again would give 3.
        EXPECT_EQ(m_damage.records.size(), 2u) << name;
        // Emptied for the second round, whose counts start from zero.
        m_damage = {};
    }
}

TEST_F(CreatureHelpersTest, TheDemosHareIsHurtWhenItHitsTheThornBush)
{
    TiXmlDocument templates;
    ASSERT_TRUE(templates.LoadFile(KRN::Test::sourceDir() + "/data/Tarnvale/environments/helpersYard.templates.xml"));
    // The templates have to be known before the hare is loaded, because its ref names one of them.
    the<KRN::TemplateManager>()->parseScene(templates.RootElement()->FirstChildElement(), KRN::FixedSymbolize("level"));
    KRN::Box2dManager::setGravity(KRN::V2f(0.0f, -10.0f));
    load(R"(<node name="helpersYard"><node name="thornBush"><Box2dBody bodyType="static"/>
        <Path points="-1.2 -0.8, 1.2 -0.8, 0.7 0.7, 0 1, -0.7 0.7"/>
        <Box2dFixture collisionCategory="environment" collisionMask="creature,player"/></node></node>)");
    // The hare starts at x 0.2, between the bush's upper corners at -0.7 and 0.7, so it falls from
    // height 5 onto the sloping top, which is about 0.91 high there.
    KRN::Node* hare = load(R"(<node name="hare" ref="helpersHare" position="0.2 5"/>)");
    ASSERT_NE(hare->getComponent<DamageOnEvent>(), nullptr);
    hearDamage(hare);
    KRN::GameClock* clock = the<KRN::GameClock>();
    // The clock is moved on by one tick before each tick() call. The loop ends with the tick of
    // the first damage, so later hits cannot lower the health read below; 360 ticks are the limit
    // if nothing is hit.
    for (int i = 0; i < 360 && m_damage.records.empty(); ++i) {
        clock->setTickTime(clock->tickTime() + KRN::Korrin::TICK_DURATION);
        tick();
    }
    ASSERT_FALSE(m_damage.records.empty()) << "the hare hit the bush";
    float health = 0.0f;
    hare->getPropertyValue("Health", "health", &health);
    EXPECT_FLOAT_EQ(health, 2.0f);
    // The template manager is shared by the whole program, so what was parsed here is taken out
    // again for the tests that follow.
    the<KRN::TemplateManager>()->clear();
}

// ---- KilledByWater

TEST_F(CreatureHelpersTest, KilledByWaterSendsTheWholePointsOfHealthAsSuffocationOnItsOwnNode)
{
    struct Case {
        float health;
        float amount;
        float left;
    };
    // Only the whole part is sent: 3 health sends 3 and leaves 0, while 2.75 sends 2 and leaves
    // 0.75.
    const Case cases[] = {{3.0f, 3.0f, 0.0f}, {2.75f, 2.0f, 0.75f}};
    for (const Case& c : cases) {
        KRN::Node* root = load(R"(<node name="pond"><node name="rabbit"><Health healthMax="5"/><KilledByWater/>
            </node></node>)");
        KRN::Node* rabbit = root->getChildByPath("rabbit");
        ASSERT_TRUE(rabbit->setPropertyValue("Health", "health", &c.health));
        // Both nodes are listened to, and only "rabbit" may show up: unlike DamageOnEvent, this
        // component does not send to the topmost node.
        hearDamage(root);
        hearDamage(rabbit);
        send(rabbit, "waterEntered", nullptr);
        ASSERT_EQ(m_damage.nodes, std::vector<std::string>{"rabbit"}) << c.health;
        const Damage& d = m_damage.records[0];
        EXPECT_FLOAT_EQ(d.amount, c.amount) << c.health;
        EXPECT_EQ(d.kind, Damage::Suffocation);
        EXPECT_FLOAT_EQ(d.recoverDuration, 1.3f);
        EXPECT_FLOAT_EQ(d.angularImpulse, 1.0f);
        EXPECT_FLOAT_EQ(d.invincibleDuration, 0.0f);
        // No case expects -1, so a read that wrote nothing would show as a failure.
        float left = -1.0f;
        rabbit->getPropertyValue("Health", "health", &left);
        EXPECT_FLOAT_EQ(left, c.left) << c.health;
        m_damage = {};
    }
}

TEST_F(CreatureHelpersTest, MissingCompanionsAreReportedOnceAndNothingHappens)
{
    // Water without Health: no record.
    KRN::Node* fish = load(R"(<node name="fish"><KilledByWater/></node>)");
    hearDamage(fish);
    send(fish, "waterEntered", nullptr);
    // The second event must not add a second notice; the count below stays at 1.
    send(fish, "waterEntered", nullptr);
    EXPECT_TRUE(m_damage.records.empty());
    EXPECT_EQ(noticesContaining("water kills nothing"), 1);

    // Drop without a flight: the fold flag is left alone.
    KRN::Node* bird = load(R"(<node name="bird"><Pilot/><Drop/></node>)");
    auto* pilot = bird->getComponent<Pilot>();
    // The flag is raised first because Drop lowers it when there is a flight without a target.
    // Still raised after the update, it shows that Drop did not touch it.
    pilot->setIsFolding(true);
    bird->getComponent<Drop>()->update(KRN::UpdateStage::TickPostPhysics);
    EXPECT_TRUE(pilot->isFolding());
    EXPECT_EQ(noticesContaining("the bird never drops"), 1);

    // Free flight with a derived pilot class: no force.
    KRN::Node* moth = load(std::string(R"(<node name="moth">)") + creatureBody +
                           R"(<Brain/><Pilot direction="10 0" enabled="true"/><FreeFlyingMovement/></node>)");
    // The pilot here points along (10, 0) and is enabled, just as in the free flight test, but it
    // is a Pilot and not a plain PilotBase, and that alone must keep the force away.
    moth->getComponent<FreeFlyingMovement>()->update(KRN::UpdateStage::TickLogic);
    step();
    // Gravity is scaled to 0 for this body, so an exact zero means that no force was applied at
    // all.
    EXPECT_EQ(bodyOf(moth)->velocity(), KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(noticesContaining("the creature does not fly"), 1);
}

// ---- Drop

TEST_F(CreatureHelpersTest, DropFoldsOnlyForATargetInSightFarEnoughAndCloseToStraightBelow)
{
    // Builds an offset from a distance and an angle measured from straight down, positive to the
    // right: at(10, 19) is about (3.26, -9.46).
    auto at = [](float distance, float degreesFromDown) {
        const float a = degreesFromDown * creaturePi / 180.0f;
        return KRN::V2f(distance * std::sin(a), -distance * std::cos(a));
    };
    struct Case {
        const char* what;
        bool sight;
        KRN::V2f toTarget;
        bool folds;
    };
    // The cases stand on both sides of each limit. The distance must be more than 5: 5 does not
    // fold, 6 does. With the 20 passed below as the limit in degrees, 19 folds on either side and
    // 25 does not. A target straight above is 180 degrees off and fails by its angle, though 8 is
    // far enough.
    const Case cases[] = {
        {"4 straight below", true, {0.0f, -4.0f}, false},
        {"5 straight below", true, {0.0f, -5.0f}, false},
        {"6 straight below", true, {0.0f, -6.0f}, true},
        {"10 at 19 degrees", true, at(10.0f, 19.0f), true},
        {"10 at 19 degrees to the left", true, at(10.0f, -19.0f), true},
        {"10 at 25 degrees", true, at(10.0f, 25.0f), false},
        {"straight above", true, {0.0f, 8.0f}, false},
        {"out of sight", false, {0.0f, -8.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Drop::folds(c.sight, c.toTarget, 20.0f), c.folds) << c.what;
}

TEST_F(CreatureHelpersTest, DropDecidesTheFoldFlagEveryTick)
{
    KRN::Node* bird = load(R"(<node name="daw" position="0 10"><Pilot/><FlyToPosition/><Drop/></node>)");
    auto* pilot = bird->getComponent<Pilot>();
    // Raised beforehand so that the update has something to lower. With a flight present, Drop
    // writes the flag on each update, so a missing target unfolds the wings instead of leaving
    // them as they were.
    pilot->setIsFolding(true);
    bird->getComponent<Drop>()->update(KRN::UpdateStage::TickPostPhysics);
    EXPECT_FALSE(pilot->isFolding()) << "no target in direct sight: the wings unfold";
    EXPECT_EQ(noticesContaining("the bird never drops"), 0);
}

// ---- Elder

TEST_F(CreatureHelpersTest, TheElderSleepsAtTheStartAndFollowsWrittenStatesWithEnterEventsOnly)
{
    KRN::Node* node = load(R"(<node name="elder"><Elder currentState="idle"/></node>)");
    EnvironmentEars ears;
    // Exit events are listened for too; their absence from the names compared below shows that
    // Elder sends only enter events.
    const std::initializer_list<const char*> events = {"enterIdle", "enterLook", "enterSleep", "enterWakeUp",
                                                       "exitIdle",  "exitLook",  "exitSleep",  "exitWakeUp"};
    ears.listen(node, events);
    auto* elder = node->getComponent<Elder>();
    ASSERT_NE(elder, nullptr);
    EXPECT_EQ(elder->allStates().size(), 4u);
    // The definition asked for idle, yet the elder is asleep: the start state wins over the one
    // written in the data.
    EXPECT_STREQ(elder->currentStateName().c_str(), "sleep");
    EXPECT_STREQ(elder->defaultState().c_str(), "sleep");

    for (const char* state : {"wakeUp", "look"}) {
        const KRN::Symbol name = KRN::Symbolize(state);
        ASSERT_TRUE(node->setPropertyValue("Elder", "currentState", &name));
    }
    EXPECT_EQ(ears.names, (std::vector<std::string>{"enterWakeUp", "enterLook"}));
    EXPECT_STREQ(elder->currentStateName().c_str(), "look");

    // A name that is no state changes nothing.
    const KRN::Symbol unknown = KRN::Symbolize("dance");
    node->setPropertyValue("Elder", "currentState", &unknown);
    EXPECT_STREQ(elder->currentStateName().c_str(), "look");
    EXPECT_EQ(ears.names.size(), 2u);
}

// ---- FreeFlyingMovement and BallLightning

TEST_F(CreatureHelpersTest, FreeFlightPullsTheBodyTowardsThePilotsVelocity)
{
    KRN::Node* node = load(std::string(R"(<node name="firefly">)") + creatureBody +
                           R"(<Brain/><PilotBase direction="10 0" enabled="true"/><FreeFlyingMovement/>
                           <BallLightning/></node>)");
    KRN::Box2dBody* body = bodyOf(node);
    auto* flight = node->getComponent<FreeFlyingMovement>();
    auto* brain = node->getComponent<KRN::Brain>();
    // The brain must know these names before the cases below can switch to them; the assertion
    // after each switch makes sure that it really took place.
    brain->registerState(new KRN::State("dead"));
    brain->registerState(new KRN::State("stunned"));
    const float dt = float(KRN::Korrin::TICK_DURATION);
    const float mass = body->mass();
    ASSERT_GT(mass, 0.0f);

    // At rest: the force (10, 0), whatever the mass.
    flight->update(KRN::UpdateStage::TickLogic);
    // The update only leaves a force on the body; the step turns it into velocity. The force is
    // the pilot's velocity minus the body's, so from rest the speed gained is 10 / mass * dt.
    step();
    EXPECT_NEAR(body->velocity().x, 10.0f / mass * dt, 1e-4f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-6f);

    // At the pilot's velocity: none.
    body->setVelocity(KRN::V2f(10.0f, 0.0f));
    flight->update(KRN::UpdateStage::TickLogic);
    step();
    EXPECT_NEAR(body->velocity().x, 10.0f, 1e-5f);

    // A dead or stunned brain, or a pilot switched off: the body keeps its momentum.
    struct Case {
        const char* what;
        const char* state;
        bool pilotOn;
    };
    // The last case stays in routine, a state in which the creature does fly, so the pilot's
    // switch alone has to stop the force.
    const Case cases[] = {{"dead", "dead", true}, {"stunned", "stunned", true}, {"pilot off", "routine", false}};
    for (const Case& c : cases) {
        brain->setCurrentStateName(KRN::Symbolize(c.state));
        ASSERT_STREQ(brain->currentStateName().c_str(), c.state);
        node->getComponent<KRN::PilotBase>()->setEnabled(c.pilotOn);
        // A working flight would push this velocity towards (10, 0), raising x and lowering y, so
        // both parts staying put rules out any force.
        body->setVelocity(KRN::V2f(0.0f, 3.0f));
        flight->update(KRN::UpdateStage::TickLogic);
        step();
        EXPECT_NEAR(body->velocity().x, 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(body->velocity().y, 3.0f, 1e-5f) << c.what;
    }
    EXPECT_NE(node->getComponent<BallLightning>(), nullptr);
}

// ---- OrientToVelocity

TEST_F(CreatureHelpersTest, SignedAndLimitedAngles)
{
    // Angles run from the first vector to the second, counterclockwise positive, so swapping the
    // two changes the sign.
    const KRN::V2f x(1.0f, 0.0f);
    EXPECT_NEAR(OrientToVelocity::signedAngle(x, {0.0f, 1.0f}), creaturePi / 2.0f, 1e-5f);
    EXPECT_NEAR(OrientToVelocity::signedAngle(x, {0.0f, -1.0f}), -creaturePi / 2.0f, 1e-5f);
    // Opposite vectors are half a turn apart either way round, so the sign is left open and only
    // the size is compared.
    EXPECT_NEAR(std::fabs(OrientToVelocity::signedAngle(x, {-1.0f, 0.0f})), creaturePi, 1e-5f);
    EXPECT_NEAR(OrientToVelocity::signedAngle({0.0f, 1.0f}, x), -creaturePi / 2.0f, 1e-5f);

    struct Case {
        float theta;
        float limited;
    };
    const float h = creaturePi / 2.0f;
    // Up to a quarter turn the angle is halved, so 0.4 becomes 0.2. Past it, half the angle is
    // added to a quarter turn: h + 0.4 is about 1.971, giving 0.985 + 1.571 = 2.556. Exactly h and
    // -h stay as they are, and so does a half turn, since its half plus a quarter turn is a half
    // turn again. The result jumps at h, hence the case just below it.
    const Case cases[] = {
        {h - 0.001f, (h - 0.001f) / 2.0f},      // straight up leans about 45 degrees
        {h, h},                                  // exactly up is kept
        {0.0f, 0.0f},
        {-h, -h},
        {-creaturePi, -creaturePi},
        {0.4f, 0.2f},
        {-0.4f, -0.2f},
        {h + 0.4f, (h + 0.4f) / 2.0f + h},       // tilted below the far horizontal
        {-h - 0.4f, (-h - 0.4f) / 2.0f - h},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(OrientToVelocity::limitedAngle(c.theta), c.limited, 1e-6f) << c.theta;
}

TEST_F(CreatureHelpersTest, OrientToVelocityTurnsAtRestTowardsZeroOrItsMirror)
{
    const float dt = float(KRN::Korrin::TICK_DURATION);
    struct Case {
        const char* what;
        const char* attributes;
        float target; // the angle it turns to; NaN: no torque and no scale change
    };
    // The resting body is slower than a threshold of 2, so nothing may happen; with a threshold of
    // 0 it is turned. The length of the zero vector does not count: 2 and 0 both lead to angle 0.
    const Case cases[] = {
        {"below the speed threshold", R"(speedThreshold="2")", NAN},
        {"at rest", R"(speedThreshold="0")", 0.0f},
        {"zero vector of length 2", R"(zeroVector="2 0")", 0.0f},
        {"zero vector of length 0", R"(zeroVector="0 0")", 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter keeps the names apart, as the nodes of earlier cases are still loaded.
        KRN::Node* node = load("<node name=\"orient" + std::to_string(n++) + "\" scale=\"2 3\">" + creatureBody +
                               "<OrientToVelocity " + c.attributes + "/></node>");
        KRN::Box2dBody* body = bodyOf(node);
        body->setAngle(0.5f);
        node->getComponent<OrientToVelocity>()->update(KRN::UpdateStage::TickLogic);
        step();
        // NaN compares unequal even to itself, so this marker has to be found with isnan.
        if (std::isnan(c.target)) {
            EXPECT_EQ(body->angularVelocity(), 0.0f) << c.what;
            EXPECT_EQ(node->scale(), KRN::V2f(2.0f, 3.0f)) << c.what;
        } else {
            // One step from rest at angle 0.5 towards 0 gives (0 - 0.5) * 500 = -250 times the
            // tick length. Neither mass nor inertia appears in the expected value, so the turn
            // must not depend on them.
            EXPECT_NEAR(body->angularVelocity(), (c.target - 0.5f) * 500.0f * dt, 1e-3f) << c.what;
            EXPECT_EQ(node->scale(), KRN::V2f(1.0f, 3.0f)) << c.what << ": the x scale is forced to 1";
        }
    }
}

TEST_F(CreatureHelpersTest, AutoFlipMirrorsWithHysteresisAndTurnsTheMirrorToPi)
{
    KRN::Node* node = load(std::string(R"(<node name="bat">)") + creatureBody +
                           R"(<OrientToVelocity autoFlip="true" flipThreshold="3"/></node>)");
    KRN::Box2dBody* body = bodyOf(node);
    auto* orient = node->getComponent<OrientToVelocity>();
    struct Case {
        float vx;
        bool flipped;
    };
    // The order matters, as each case starts from the flip the one before it left. Only a speed
    // beyond -3 flips: -4 does, -2 and exactly -3 do not. Once flipped, the bat stays so at 2 and
    // 2.99 and turns back at 3.
    const Case cases[] = {{-2.0f, false}, {-4.0f, true}, {2.0f, true}, {2.99f, true}, {3.0f, false}, {-3.0f, false}};
    for (const Case& c : cases) {
        body->setVelocity(KRN::V2f(c.vx, 0.0f));
        orient->update(KRN::UpdateStage::TickLogic);
        EXPECT_EQ(orient->isFlipped(), c.flipped) << c.vx;
        EXPECT_EQ(node->scale().x, c.flipped ? -1.0f : 1.0f) << c.vx;
    }

    // Flipped and at rest: the mirror of the zero vector, angle pi.
    body->setVelocity(KRN::V2f(-4.0f, 0.0f));
    // The last case left the bat unflipped, so it is flipped again here before the rest pose is
    // tried.
    orient->update(KRN::UpdateStage::TickLogic);
    step(); // the step spends the torques so far
    body->setVelocity(KRN::V2f(0.0f, 0.0f));
    body->setAngle(0.5f);
    // The spin gained in the step before is removed, so the next reading comes from the new torque
    // alone.
    body->setAngularVelocity(0.0f);
    orient->update(KRN::UpdateStage::TickLogic);
    ASSERT_TRUE(orient->isFlipped());
    step();
    // The mirrored rest angle is pi instead of 0, so from 0.5 the turn is about 2.64 * 500 = 1321
    // times the tick length, the other way round from the unflipped body.
    EXPECT_NEAR(body->angularVelocity(), (creaturePi - 0.5f) * 500.0f * float(KRN::Korrin::TICK_DURATION), 1e-3f);
}

// ---- TrackGrabbedFlip

class TrackGrabbedFlipTest : public CreatureHelpersTest {
protected:
    // Sets up the state in which a flip is due: a fox with the matching tag, mirrored by its scale
    // of -1, is the grabber's target and is being held. Each test then changes what it needs, so
    // the base SetUp() must have run before anything is loaded.
    void SetUp() override
    {
        CreatureHelpersTest::SetUp();
        m_carrier = load(R"(<node name="buzzard"><Grabber/><AnimationController/>
            <TrackGrabbedFlip tags="fox,rabbit"/></node>)");
        m_prey = load(R"(<node name="fox" scale="-1 1"><Grabable/><AnimationController/></node>)");
        m_prey->addTags(KRN::TagBits::of(KRN::FixedSymbolize("fox")), false);
        grabber()->setTargetGrabable(m_prey->getComponent<Grabable>());
        grabber()->setGrabState(Grabber::Holding);
    }
    Grabber* grabber() const { return m_carrier->getComponent<Grabber>(); }
    KRN::AnimationController* own() const { return m_carrier->getComponent<KRN::AnimationController>(); }
    KRN::AnimationController* prey() const { return m_prey->getComponent<KRN::AnimationController>(); }
    void track() { m_carrier->getComponent<TrackGrabbedFlip>()->update(KRN::UpdateStage::TickLogic); }
    // Replaces the tags given in the XML, so a case is judged by its own tag alone.
    void setTags(const char* text)
    {
        std::vector<KRN::FixedSymbol> tags;
        if (*text)
            tags.push_back(KRN::FixedSymbolize(text));
        m_carrier->getComponent<TrackGrabbedFlip>()->setTags(tags);
    }

    KRN::Node* m_carrier = nullptr;
    KRN::Node* m_prey = nullptr;
};

TEST_F(TrackGrabbedFlipTest, FlipsToFaceATaggedHeldNode)
{
    // Without these two starting points a flip, or the lack of one, would prove nothing.
    ASSERT_TRUE(prey()->isFlipped());
    ASSERT_FALSE(own()->isFlipped());
    EXPECT_NE(m_carrier->getComponent<TrackGrabbedFlip>()->tagMask(), 0u);
    track();
    // A flip target other than 0 marks a flip in progress; the tests below read 0 as "none was
    // started".
    EXPECT_NE(own()->flipTarget(), 0.0f) << "a flip has started";
}

TEST_F(TrackGrabbedFlipTest, NeverFlipsForOtherTagsOrWithoutAHold)
{
    struct Case {
        const char* what;
        const char* tag;
        Grabber::GrabState state;
    };
    // Each case takes away just one condition: the first ones hold the fox but do not name its
    // tag, the last two name it but are not holding. As none may start a flip, the carrier needs
    // no reset between them.
    const Case cases[] = {
        {"no tags", "", Grabber::Holding},
        {"a name that is no tag", "wolpertinger", Grabber::Holding},
        {"another tag", "bat", Grabber::Holding},
        {"reaching", "fox", Grabber::Reaching},
        {"idle", "fox", Grabber::Idle},
    };
    for (const Case& c : cases) {
        setTags(c.tag);
        grabber()->setGrabState(c.state);
        track();
        EXPECT_EQ(own()->flipTarget(), 0.0f) << c.what;
    }
}

TEST_F(TrackGrabbedFlipTest, ARunningFlipDelaysItsOwn)
{
    prey()->flip(); // the held fox starts turning round
    track();
    EXPECT_EQ(own()->flipTarget(), 0.0f);
    // Ends the fox's turn at once. The carrier does not catch up by itself; it takes another
    // update, the track() that follows, to start its own flip.
    prey()->finishSmoothFlip();
    track();
    EXPECT_NE(own()->flipTarget(), 0.0f) << "its flip over, the buzzard turns";
}

} // namespace KorrinGames::Test
