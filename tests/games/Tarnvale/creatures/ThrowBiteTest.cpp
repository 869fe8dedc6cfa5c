// Throwing and biting what the Grabber holds, on real bodies: when the
// throw goes, the velocity it leaves with, the steering point; the bite's
// damage record and when the grip is let go.
#include "games/Tarnvale/creatures/ActionsFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/behaviours/BiteBehaviour.h"
#include "Tarnvale/behaviours/ThrowBehaviour.h"
#include "Tarnvale/environment/Water.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/Navigate.h"
#include "components/box2d/Box2dBody.h"
#include "core/Property.h"

#include <cmath>
#include <vector>

namespace KorrinGames::Test {

namespace {

// What one "damage" on a node carried.
struct BiteDamages {
    void listen(KRN::Node* node)
    {
        // The connection keeps a pointer to this object, so it must stay in place for as long as
        // the node can send "damage".
        KRN::Event* e = the<KRN::EventManager>()->getEvent(node, "damage");
        e->connectMethod<BiteDamages, &BiteDamages::hear>(this);
    }
    // The record is copied, since the payload belongs to the sender and may be gone when the test
    // reads it.
    void hear(void* payload) { records.push_back(*static_cast<Damage*>(payload)); }
    std::vector<Damage> records;
};

} // namespace

// Fixture for a hunter that already grips a crate. Tests aim or bite through the hunter's
// behaviour and then look at the crate. holding() overwrites both nodes, so a loop has to destroy
// them before its next round.
class ThrowBiteTest : public ActionsTest {
protected:
    // A hunter holding a unit crate at (1.5, 0) (with `extra` on the crate).
    void holding(const std::string& behaviour, const std::string& crateExtra = "<Grabable/>")
    {
        // These Navigate values differ from what the throwing state sets, so the steering test can
        // tell whether they are put back.
        m_hunter = hunter("<Navigate usePathFinder=\"true\" targetReachedDistance=\"2\"/>" + behaviour);
        m_crate = load(grabPreyXml("crate", "1.5 0", crateExtra));
        tick();
        // The pilot's wish to grab is set along with the grip itself. Letting go shows in the same
        // flag, which is still readable when the crate no longer exists.
        m_hunter->getComponent<KRN::PilotBase>()->setIsGrabbing(true);
        grabNow(m_hunter);
        ASSERT_TRUE(m_hunter->getComponent<Grabber>()->hasTarget());
    }
    ThrowBehaviour* thrower() const { return m_hunter->getComponent<ThrowBehaviour>(); }
    BiteBehaviour* biter() const { return m_hunter->getComponent<BiteBehaviour>(); }
    void throwTick() const { thrower()->update(KRN::UpdateStage::TickControl); }
    // Asks the crate, so it must not be called after the crate has been destroyed.
    bool held() const { return m_crate->getComponent<Grabable>()->isGrabbedBy(m_hunter); }

    // Sets a property by name through the address of a float, so it fits float properties only.
    static void write(KRN::Component* c, const char* property, float value)
    {
        ASSERT_NE(c->getProperty(property), nullptr) << property;
        c->getProperty(property)->setValue(c, &value);
    }

    KRN::Node* m_hunter = nullptr;
    KRN::Node* m_crate = nullptr;
};

TEST_F(ThrowBiteTest, ComplianceDecidesWhetherAnObjectAtRestIsThrownInTheFirstTick)
{
    struct Row {
        float compliance;
        KRN::V2f crateVelocity;
        bool thrown;
    };
    // The rows fit a comparison of the compliance with the cosine between the crate's velocity and
    // the throw, where rest counts as 0. So 1.5 is out of reach even when moving along the throw,
    // 0 passes -0.1 but not 0.7, a crate moving along the throw gives 1 and passes, and one moving
    // across it gives 0 and does not.
    for (Row row : {Row{1.5f, {0.0f, 20.0f}, false}, Row{-0.1f, {0.0f, 0.0f}, true}, Row{0.7f, {0.0f, 0.0f}, false},
                    Row{0.7f, {0.0f, 5.0f}, true}, Row{0.7f, {5.0f, 0.0f}, false}}) {
        holding("<ThrowBehaviour state=\"alarm\" throwDirectionCompliance=\"" + std::to_string(row.compliance) + "\"/>");
        enter(m_hunter, "alarm");
        thrower()->startThrowing(KRN::V2f(0.0f, 20.0f));
        bodyOf(m_crate)->setVelocity(row.crateVelocity);
        throwTick();
        EXPECT_EQ(!held(), row.thrown) << row.compliance << " " << row.crateVelocity.x;
        // A throw that has not gone yet stays armed and can go in a later tick.
        EXPECT_EQ(thrower()->armed(), !row.thrown);
        KRN::NodeManager::destroy(m_hunter, false);
        KRN::NodeManager::destroy(m_crate, false);
    }
}

TEST_F(ThrowBiteTest, AMovingBodyLeavesWithTheThrowVectorAndCannotBeRegrabbedForASecond)
{
    // A compliance of -1 lets the throw go whatever way the crate moves, so the first tick is
    // enough.
    holding(R"(<ThrowBehaviour state="alarm" throwDirectionCompliance="-1"/>)", R"(<Grabable timeout="4"/>)");
    enter(m_hunter, "alarm");
    bodyOf(m_crate)->setVelocity(KRN::V2f(5.0f, 5.0f));
    KRN::Node* thrownBy = nullptr;
    EnvironmentEars ears;
    // "doThrow" carries the behaviour itself as its payload, and the thrower is found through its
    // owner.
    ears.onHear = [&](const std::string&, void* p) { thrownBy = static_cast<ThrowBehaviour*>(p)->owner(); };
    ears.listen(m_hunter, {"doThrow"});
    thrower()->startThrowing(KRN::V2f(0.0f, 20.0f));
    throwTick();
    EXPECT_EQ(thrownBy, m_hunter);
    EXPECT_FALSE(held());
    EXPECT_FALSE(thrower()->armed()) << "the release disarms";
    // The throw replaces the velocity instead of adding to it: from (5, 5) the crate leaves with
    // (0, 20) and not (5, 25).
    EXPECT_NEAR(bodyOf(m_crate)->velocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(m_crate)->velocity().y, 20.0f, 1e-3f);
    Grabable* g = m_crate->getComponent<Grabable>();
    // The configured timeout of 4 s gives way to 1 s for the throw, and the flag below is set so
    // that the change does not last.
    EXPECT_FLOAT_EQ(g->timeout(), 1.0f);
    EXPECT_TRUE(g->restoreTimeoutOnGrab);
}

TEST_F(ThrowBiteTest, TheSteeringPointIsOneUnitAlongTheHeadingTurnedByTurnSpeed)
{
    struct Row {
        float turnSpeed;
        float heading;
    };
    for (Row row : {Row{360.0f, 0.5f}, Row{90.0f, 0.0f}, Row{-45.0f, 1.0f}}) {
        // A compliance of 2 keeps the throw from going, so the behaviour stays armed and goes on
        // steering during the tick.
        holding("<ThrowBehaviour state=\"alarm\" throwDirectionCompliance=\"2\" turnSpeed=\"" +
                std::to_string(row.turnSpeed) + "\"/>");
        enter(m_hunter, "alarm");
        KRN::Navigate* nav = m_hunter->getComponent<KRN::Navigate>();
        // Entering the state turns path finding off and sets the reached distance to 0, because
        // the target is only a point to turn towards and not a place to arrive at.
        EXPECT_FALSE(nav->usePathFinder());
        EXPECT_EQ(nav->targetReachedDistance(), 0.0f);
        bodyOf(m_hunter)->setAngle(row.heading);
        thrower()->startThrowing(KRN::V2f(1.0f, 0.0f));
        throwTick();
        // "turnSpeed" is in degrees and the body's angle in radians. Heading 0 with 90 puts the
        // target straight above the hunter, heading 1 with -45 gives about 0.215 radians, and 360
        // comes back to the heading itself.
        const float a = row.heading + row.turnSpeed * 0.0174532924f;
        const KRN::V2f p = bodyOf(m_hunter)->position();
        EXPECT_NEAR(nav->target().x, p.x + std::cos(a), 1e-4f) << row.turnSpeed;
        EXPECT_NEAR(nav->target().y, p.y + std::sin(a), 1e-4f) << row.turnSpeed;
        // Leaving the state must give back the values from holding(), true and 2, but not disarm
        // the throw.
        enter(m_hunter, "routine");
        EXPECT_TRUE(nav->usePathFinder()) << "saved values back";
        EXPECT_EQ(nav->targetReachedDistance(), 2.0f);
        EXPECT_TRUE(thrower()->armed()) << "armed across states";
        KRN::NodeManager::destroy(m_hunter, false);
        KRN::NodeManager::destroy(m_crate, false);
    }
}

TEST_F(ThrowBiteTest, UnderWaterDisarmsForGoodAndNothingCarriedDisarms)
{
    holding(R"(<ThrowBehaviour state="alarm" throwDirectionCompliance="-1"/>)");
    enter(m_hunter, "alarm");
    // A vector this short has no usable direction, so it does not arm the throw.
    thrower()->startThrowing(KRN::V2f(0.0f, 1e-8f));
    EXPECT_FALSE(thrower()->armed()) << "a near zero vector is ignored";
    thrower()->startThrowing(KRN::V2f(3.0f, 4.0f));
    // The strength is the length of the vector: 3 and 4 give 5.
    EXPECT_FLOAT_EQ(thrower()->throwStrength(), 5.0f);
    // The tag alone decides, so the test sets it by hand and needs no water.
    m_hunter->addTags(Water::UnderwaterTag, false);
    throwTick();
    EXPECT_FALSE(thrower()->armed());
    m_hunter->removeTags(Water::UnderwaterTag, false);
    // With a compliance of -1 an armed throw would go in this very tick. The crate stays held only
    // because being under water cancelled the throw and did not merely delay it.
    throwTick();
    EXPECT_TRUE(held()) << "a new startThrowing is needed";
    // A hunter that never grabbed anything has nothing to throw.
    KRN::Node* empty = hunter(R"(<ThrowBehaviour state="alarm" throwDirectionCompliance="-1"/>)", "empty", "20 0");
    enter(empty, "alarm");
    auto* t = empty->getComponent<ThrowBehaviour>();
    t->startThrowing(KRN::V2f(1.0f, 0.0f));
    t->update(KRN::UpdateStage::TickControl);
    EXPECT_FALSE(t->armed());
    // An object gone mid-throw likewise.
    thrower()->startThrowing(KRN::V2f(1.0f, 0.0f));
    // The crate vanishes while the throw is armed, so the next tick finds nothing in the grip and
    // disarms instead of using the old object.
    KRN::NodeManager::destroy(m_crate, false);
    throwTick();
    EXPECT_FALSE(thrower()->armed());
}

TEST_F(ThrowBiteTest, BitesOnCreatures)
{
    struct Row {
        float health; // of the victim, out of 100
        bool damaged;
        double releasedAfter;
    };
    // A bite takes 20. From 50 the victim lives on and is let go after 1 s. From 20 it drops to 0
    // and dies. At 0 it is already dead, takes no damage, and is held for the longer 3 s.
    for (Row row : {Row{50.0f, true, 1.0}, Row{20.0f, true, 3.0}, Row{0.0f, false, 3.0}}) {
        holding(R"(<BiteBehaviour state="alarm"/>)", R"(<Grabable/><Health healthMax="100"/>)");
        write(m_crate->getComponent<Health>(), "health", row.health);
        BiteDamages damages;
        damages.listen(m_crate);
        // The first bite comes through the property callback and the second by a direct call, and
        // both obey the same pause.
        ASSERT_TRUE(m_hunter->triggerPropertyCallback("BiteBehaviour", "bite"));
        ASSERT_EQ(damages.records.size(), row.damaged ? 1u : 0u) << row.health;
        if (row.damaged) {
            const Damage& d = damages.records[0];
            EXPECT_EQ(d.amount, 20.0f);
            EXPECT_EQ(d.kind, Damage::Kinetic);
            EXPECT_EQ(d.impulse, KRN::V2f(0.0f, 0.0f));
            EXPECT_EQ(d.angularImpulse, 1.0f);
            EXPECT_EQ(d.linearDampingFactor, 0.0f);
            EXPECT_EQ(d.angularDampingFactor, 0.0f);
        }
        biter()->bite();
        EXPECT_EQ(damages.records.size(), row.damaged ? 1u : 0u) << "a second bite in the pause is ignored";
        if (row.health == 20.0f) {
            // Bitten to death: when "die" comes (at the end of the frame),
            // the victim's Grabable makes every holder let go.
            EXPECT_TRUE(held());
            endFrame(0.0);
            EXPECT_FALSE(held());
        } else {
            // The release is bracketed from both sides: for 1 s the grip is checked at 0.95 and
            // 1.05, for 3 s at 2.95 and 3.05.
            endFrame(row.releasedAfter - 0.05);
            EXPECT_TRUE(held()) << row.health;
            endFrame(0.1);
            EXPECT_FALSE(held()) << row.health;
        }
        KRN::NodeManager::destroy(m_hunter, false);
        KRN::NodeManager::destroy(m_crate, false);
    }
}

// The victim's "damage" listener destroys it, and a new node takes its pool
// slot: the bite counts the victim as dead and lets go after the
// disembowel pause, whatever now lives in that slot.
TEST_F(ThrowBiteTest, AVictimDestroyedByItsDamageCountsAsDead)
{
    holding(R"(<BiteBehaviour state="alarm"/>)", R"(<Grabable/><Health healthMax="100"/>)");
    KRN::Node* const victim = m_crate;
    KRN::Node* successor = nullptr;
    EnvironmentEars ears;
    // This runs in the middle of bite(), while the damage is being sent. When the event returns,
    // the victim's address already belongs to another node.
    ears.onHear = [&](const std::string&, void*) {
        KRN::NodeManager::destroy(m_crate, false);
        successor = load(R"(<node name="successor"/>)");
    };
    ears.listen(m_crate, {"damage"});
    biter()->bite();
    // Only the addresses are compared, and the old pointer is not used to reach the victim.
    // Without the reused slot the test would prove nothing, so it stops here.
    ASSERT_EQ(successor, victim) << "the pool gives the victim's slot to the next node";
    auto* pilot = m_hunter->getComponent<KRN::PilotBase>();
    // The grip is read from the pilot because the crate is gone. At 1.1 s the pause for a living
    // victim is over, and at 3.1 s the one for a dead victim.
    endFrame(1.1);
    EXPECT_TRUE(pilot->isGrabbing()) << "no short pause after the bite of a living victim";
    endFrame(2.0);
    EXPECT_FALSE(pilot->isGrabbing());
}

TEST_F(ThrowBiteTest, BitesOnThePlayer)
{
    struct Row {
        const char* health;
        bool heldAfter;
        bool unitDirection;
    };
    // With 30 health the player survives the bite of 20 and stays held with no impulse. With 20 it
    // dies, is dropped at once and is pushed away. Without a Health the damage is still sent, but
    // nothing counts as a death.
    for (Row row : {Row{"<Health healthMax=\"30\"/>", true, false}, Row{"<Health healthMax=\"20\"/>", false, true},
                    Row{"", true, false}}) {
        holding(R"(<BiteBehaviour state="alarm"/>)", std::string("<Grabable/>") + row.health);
        // The tag alone makes the crate count as the player, and it must be set before the bite.
        m_crate->addTags(GameTags::player, false);
        BiteDamages damages;
        damages.listen(m_crate);
        biter()->bite();
        ASSERT_EQ(damages.records.size(), 1u) << row.health;
        EXPECT_EQ(held(), row.heldAfter) << row.health;
        const KRN::V2f d = damages.records[0].impulse;
        if (row.unitDirection) {
            // The crate was loaded 1.5 units to the right of the hunter, and scaling that offset
            // to unit length gives (1, 0).
            EXPECT_NEAR(d.x, 1.0f, 1e-4f) << "from the biter to the player";
            EXPECT_NEAR(d.y, 0.0f, 1e-4f);
        } else {
            EXPECT_EQ(d, KRN::V2f(0.0f, 0.0f)) << row.health;
        }
        // Five seconds go past both the 1 s and the 3 s pause that apply to creatures, so a
        // release scheduled by mistake would show.
        endFrame(5.0);
        EXPECT_EQ(held(), row.heldAfter) << "no release is scheduled for the player";
        KRN::NodeManager::destroy(m_hunter, false);
        KRN::NodeManager::destroy(m_crate, false);
    }
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

TEST_F(ThrowBiteTest, MissingCompanionsWarnOnceAndLeaveTheBehaviourInert)
{
    notifications(); // the editor's list listens from here on
    // This node has the brain, pilot and Navigate but no Grabber, which is the companion that both
    // warnings must name.
    KRN::Node* bare = load(R"(<node name="bare"><Brain/><PilotBase/><Navigate usePathFinder="false"/>
        <ThrowBehaviour state="routine" throwDirectionCompliance="-1"/><BiteBehaviour state="routine"/></node>)");
    ThrowBehaviour* t = bare->getComponent<ThrowBehaviour>();
    // Two rounds are needed to show that the warning is not repeated by a later call.
    for (int i = 0; i < 2; ++i) {
        t->startThrowing(KRN::V2f(1.0f, 0.0f));
        t->update(KRN::UpdateStage::TickControl);
        bare->getComponent<BiteBehaviour>()->bite();
    }
    EXPECT_FALSE(t->armed()) << "nothing to throw";
    for (const char* name : {"ThrowBehaviour", "BiteBehaviour"}) {
        size_t warnings = 0;
        // The counts are added up instead of the entries, so a repeated warning that was merged
        // into one entry would still fail the test.
        for (const auto& n : notifications())
            warnings +=
                n.text.find(name) != std::string::npos && n.text.find("Grabber") != std::string::npos ? n.count : 0;
        EXPECT_EQ(warnings, 1u) << name;
    }
}

} // namespace KorrinGames::Test
