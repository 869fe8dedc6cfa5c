// Collision damage and damage zones: the records they send, when they send
// them, the credit for the player's thrown or carried objects, and victims
// and sources that are missing or go away.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/CollisionDamage.h"
#include "Tarnvale/environment/DamageZone.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "components/box2d/CollisionEvent.h"
#include "core/PropertyManager.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

std::string hazardHint(const char* className, const char* property)
{
    // Properties are looked up by the joined key "Class.property", for example
    // "CollisionDamage.amount".
    const KRN::PropertyBase* p =
        the<KRN::PropertyManager>()->get((std::string(className) + "." + property).c_str());
    return p ? std::string(p->description().c_str()) : "<none>";
}

// Copies of the Damage records heard, with the event names in order.
struct HazardDamages {
    // The three vectors grow together, one entry per event heard, so index i means the same event
    // in each of them.
    std::vector<std::string> names;
    // Copied while the event is being sent, so tests can read the values later without relying on
    // the sender's record still being there.
    std::vector<Damage> records;
    // Tests compare these addresses to see whether several events carried the same record; they
    // are not dereferenced after the event.
    std::vector<const void*> pointers;
    // One pair of ears serves every node and global event added to it, so the names come out in
    // the order the events were sent, across all sources.
    EnvironmentEars ears;
    HazardDamages()
    {
        // The callback captures this, so an instance has to stay where it was constructed: a copy
        // would still write into the first object.
        ears.onHear = [this](const std::string& name, void* payload) {
            names.push_back(name);
            pointers.push_back(payload);
            // A null payload still adds a default record, which keeps the three vectors the same
            // length.
            records.push_back(payload ? *static_cast<const Damage*>(payload) : Damage{});
        };
    }
    void listen(KRN::Node* node, std::initializer_list<const char*> events) { ears.listen(node, events); }
    void listenGlobal(const char* event) { ears.listenGlobal(event); }
};

// Shared base of the collision and zone tests. It switches gravity off and supplies a player whose
// Grabber can be pointed at an object, which is what the credit tests turn on.
class HazardTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // Without gravity a dynamic body stays where a test puts it, so contacts come from
        // placement and not from falling.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }

    // The player: a registered character with a Grabber. Made before the
    // hazards, which take its grabber when they start.
    KRN::Node* makePlayer()
    {
        KRN::Node* player = load(R"(<node name="thePlayer" position="-50 0"><PlayableCharacter characterID="0"/>
            <Grabber/><Health/></node>)");
        // The same tag value is added elsewhere in these tests to make a creature or a victim
        // count as the player.
        player->addTags(1, false);
        auto* character = player->getComponent<PlayableCharacter>();
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the node. A failed registration is therefore reported and the test
        // carries on.
        EXPECT_TRUE(SingleplayerSession::registerPlayableCharacter(character));
        SingleplayerSession::setPlayerCharacter(0, 0);
        return player;
    }
    static void holds(KRN::Node* player, KRN::Node* thing, Grabber::GrabState state)
    {
        // The player must come from makePlayer and the thing must have a Grabable, since both are
        // looked up here. Holding stands for a carried object; Idle with the target still set
        // stands for a thrown one.
        Grabber* grabber = player->getComponent<Grabber>();
        grabber->setTargetGrabable(thing->getComponent<Grabable>());
        grabber->setGrabState(state);
    }
};

// ---- Collision damage

class CollisionDamageTest : public HazardTest {
protected:
    // A creature hit by collisions it is told of by hand.
    KRN::Node* creature(const std::string& damageAttributes, const char* extra = "<Health healthMax=\"100\"/>")
    {
        // The attributes are pasted as they are into the CollisionDamage tag. Passing an empty
        // extra makes a creature without Health, which the credit cases need.
        return load(R"(<node name="creature"><Box2dBody/><CollisionEvent/><CollisionDamage )" + damageAttributes +
                    "/>" + extra + "</node>");
    }
    // Emits the collision event directly with a hand-made contact, so impact, normal and other
    // body are exact and no physics step is involved. A null body means the hit names no other
    // object.
    static void hit(KRN::Node* node, float impact, KRN::Box2dBody* by = nullptr, const char* event = "collision")
    {
        // The contact lives on the stack, so its address is valid for listeners only during the
        // send below.
        KRN::CollisionEvent::Contact contact;
        contact.impactStrength = impact;
        // A unit vector, since 0.36 + 0.64 = 1. With the default linearImpulseFactor of 2 the
        // expected impulse is simply (1.2, -1.6).
        contact.normal = KRN::V2f(0.6f, -0.8f);
        contact.body = by;
        send(node, event, &contact);
    }
};

// Pins names, order, hints and defaults of the registered properties. Whole vectors are compared,
// so adding, renaming or reordering a property fails here and needs a deliberate change of the
// list.
TEST_F(CollisionDamageTest, RegistersSixSavedPropertiesWithTheirHints)
{
    const std::vector<std::string> expected{"amount",          "impactHealthFactor", "angularImpulse",
                                            "linearImpulseFactor", "recoverDuration", "collisionEventComponent"};
    EXPECT_EQ(classPropertyNames("CollisionDamage"), expected);
    // The Def must list the same names in the same order as the component itself.
    EXPECT_EQ(classPropertyNames("CollisionDamage::Def"), expected);
    EXPECT_EQ(hazardHint("CollisionDamage", "amount"), "");
    EXPECT_EQ(hazardHint("CollisionDamage", "angularImpulse"), "step=0.33 min=0 max=100");
    EXPECT_EQ(hazardHint("CollisionDamage", "linearImpulseFactor"), "step=0.33 min=0 max=100");
    EXPECT_EQ(hazardHint("CollisionDamage", "recoverDuration"), "step=0.33 min=0 max=100");
    const CollisionDamage::Def def;
    EXPECT_EQ(def.amount, 1.0f);
    // The negative default leaves the impact out of the amount; the next test shows this with
    // impacts of 0.3 and 5000.
    EXPECT_EQ(def.impactHealthFactor, -1.0f);
    EXPECT_EQ(def.linearImpulseFactor, 2.0f);
    EXPECT_TRUE(def.collisionEventComponent.empty());
}

TEST_F(CollisionDamageTest, EachCollisionSendsAKineticRecordScaledByTheImpactWhenAsked)
{
    struct Case {
        const char* attributes;
        float impact;
        float amount;
    };
    // With a factor above 0 the amount is amount * impact * factor: 1 * 8 * 0.5 = 4 and 3 * 2 *
    // 0.5 = 3. With the default -1 or with 0 the impact is ignored and the plain amount 1 is sent.
    const Case cases[] = {
        {"", 0.3f, 1.0f},
        {"", 5000.0f, 1.0f},
        {R"(impactHealthFactor="0")", 8.0f, 1.0f},
        {R"(impactHealthFactor="0.5")", 8.0f, 4.0f},
        {R"(impactHealthFactor="0.5" amount="3")", 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " impact " + std::to_string(c.impact));
        // Each case gets its own creature, because the attributes are read from the XML when the
        // node is loaded.
        KRN::Node* node = creature(c.attributes);
        HazardDamages heard;
        heard.listen(node, {"damage"});
        hit(node, c.impact);
        // Fatal on mismatch, because the next line reads records[0].
        ASSERT_EQ(heard.names, (std::vector<std::string>{"damage"}));
        const Damage& d = heard.records[0];
        EXPECT_FLOAT_EQ(d.amount, c.amount);
        EXPECT_EQ(d.kind, Damage::Kinetic);
        // Normal times linearImpulseFactor: 0.6 * 2 = 1.2 and -0.8 * 2 = -1.6. The impact strength
        // does not enter the impulse, as the same values hold for all cases.
        EXPECT_FLOAT_EQ(d.impulse.x, 1.2f);
        EXPECT_FLOAT_EQ(d.impulse.y, -1.6f);
        EXPECT_FLOAT_EQ(d.angularImpulse, 1.0f);
        EXPECT_FLOAT_EQ(d.recoverDuration, 1.0f);
        EXPECT_FLOAT_EQ(d.invincibleDuration, 0.0f);
        EXPECT_FLOAT_EQ(d.linearDampingFactor, 1.0f);
        EXPECT_FLOAT_EQ(d.angularDampingFactor, 1.0f);
        // The next case loads another node of the same name.
        KRN::NodeManager::destroy(node, false);
    }
}

// A thrown object is one the Grabber has released but still has as its target. Hitting a creature
// with it must announce the credit on the rock's node and globally, and then send the damage.
TEST_F(CollisionDamageTest, ARockThePlayerThrewCreditsThePlayerBeforeTheDamage)
{
    KRN::Node* player = makePlayer();
    KRN::Node* rock = load(R"(<node name="rock"><Box2dBody/><Grabable/></node>)");
    KRN::Node* node = creature("");
    holds(player, rock, Grabber::Idle); // thrown: released, still its last target
    HazardDamages heard;
    // The same event name is heard on the node and globally through one listener, so a full credit
    // shows up as two entries.
    heard.listen(rock, {"playerDealtDamage"});
    heard.listenGlobal("playerDealtDamage");
    heard.listen(node, {"damage"});
    hit(node, 1.0f, bodyOf(rock));
    ASSERT_EQ(heard.names, (std::vector<std::string>{"playerDealtDamage", "playerDealtDamage", "damage"}));
    // One record for all three.
    EXPECT_EQ(heard.pointers[0], heard.pointers[2]);
    // Equal addresses show that the credit listeners see the very record the creature is about to
    // receive, not a copy of it.
    EXPECT_EQ(heard.pointers[1], heard.pointers[2]);
    EXPECT_FLOAT_EQ(heard.records[0].amount, 1.0f);
    // The record also reached the Health component: 100 - 1 = 99.
    EXPECT_FLOAT_EQ(node->getComponent<Health>()->health(), 99.0f);
}

// Fixes the order between the two credits, which the previous test can't tell apart because both
// carry the same event name. It also covers an object still in the player's hands.
TEST_F(CollisionDamageTest, TheRockIsCreditedOnItsOwnNodeFirst)
{
    KRN::Node* player = makePlayer();
    KRN::Node* rock = load(R"(<node name="rock"><Box2dBody/><Grabable/></node>)");
    KRN::Node* node = creature("");
    holds(player, rock, Grabber::Holding);
    std::vector<std::string> order;
    // Separate ears, each with its own callback, label the source. They are declared after the
    // vector they write to, so it outlives them.
    EnvironmentEars onRock, global, onCreature;
    onRock.onHear = [&](const std::string&, void*) { order.push_back("rock"); };
    global.onHear = [&](const std::string&, void*) { order.push_back("global"); };
    onCreature.onHear = [&](const std::string&, void*) { order.push_back("creature"); };
    onRock.listen(rock, {"playerDealtDamage"});
    global.listenGlobal("playerDealtDamage");
    onCreature.listen(node, {"damage"});
    hit(node, 1.0f, bodyOf(rock));
    EXPECT_EQ(order, (std::vector<std::string>{"rock", "global", "creature"}));
}

TEST_F(CollisionDamageTest, NoCreditWithoutAHurtableCreatureOrThePlayersObject)
{
    struct Case {
        const char* what;
        const char* extra;
        bool playerRoot;
        bool invincible;
        bool otherIsRock;
    };
    // Each case changes one condition of a hit that would otherwise be credited: the victim is the
    // player, has no Health, has an invincible Health, or was struck by an object that is not the
    // Grabber's target.
    const Case cases[] = {
        {"the player's own root", "<Health/>", true, false, true},
        {"no Health", "", false, false, true},
        {"an invincible Health", "<Health/>", false, true, true},
        {"hit by something else", "<Health/>", false, false, false},
    };
    KRN::Node* player = makePlayer();
    KRN::Node* rock = load(R"(<node name="rock"><Box2dBody/><Grabable/></node>)");
    // The stone is built just like the rock, so the Grabber's target is what sets them apart, not
    // the components they have.
    KRN::Node* stone = load(R"(<node name="stone"><Box2dBody/><Grabable/></node>)");
    holds(player, rock, Grabber::Idle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* node = creature("", c.extra);
        if (c.playerRoot)
            node->addTags(1, false);
        if (c.invincible)
            node->getComponent<Health>()->setInvincible(true);
        HazardDamages heard;
        heard.listenGlobal("playerDealtDamage");
        heard.listen(rock, {"playerDealtDamage"});
        heard.listen(node, {"damage"});
        hit(node, 1.0f, bodyOf(c.otherIsRock ? rock : stone));
        // Losing the credit must not lose the damage: the record is still sent to a creature
        // without Health and to an invincible one.
        EXPECT_EQ(heard.names, (std::vector<std::string>{"damage"}));
        KRN::NodeManager::destroy(node, false);
    }
}

// With no player made at all, the credit check has no Grabber to ask. The hit must still send its
// damage and nothing else.
TEST_F(CollisionDamageTest, WithoutAPlayerNothingIsCredited)
{
    KRN::Node* rock = load(R"(<node name="rock"><Box2dBody/><Grabable/></node>)");
    KRN::Node* node = creature("");
    HazardDamages heard;
    heard.listenGlobal("playerDealtDamage");
    heard.listen(node, {"damage"});
    hit(node, 1.0f, bodyOf(rock));
    EXPECT_EQ(heard.names, (std::vector<std::string>{"damage"}));
}

TEST_F(CollisionDamageTest, ItListensToTheNamedCollisionEventAndKeepsEarlierConnections)
{
    // Two event components listen for different event names, "bump" and "crash", so sending one of
    // them shows which component the damage is connected to.
    KRN::Node* node = load(R"(<node name="creature"><Box2dBody/>
        <CollisionEvent name="soft" event="bump"/><CollisionEventSpecific name="hard" event="crash"/>
        <CollisionDamage collisionEventComponent="hard"/></node>)");
    HazardDamages heard;
    heard.listen(node, {"damage"});
    hit(node, 1.0f, nullptr, "bump");
    EXPECT_TRUE(heard.names.empty()) << "not the named one";
    hit(node, 1.0f, nullptr, "crash");
    EXPECT_EQ(heard.names.size(), 1u);
    // The property is set through its address. The cast to a const reference allows the address to
    // be taken, and a temporary symbol would live until the end of this statement.
    node->setPropertyValue("CollisionDamage", "collisionEventComponent", &static_cast<const KRN::Symbol&>(KRN::Symbolize("soft")));
    hit(node, 1.0f, nullptr, "bump");
    hit(node, 1.0f, nullptr, "crash");
    // One from before and two now: "bump" over the new connection and "crash" over the old one. If
    // changing the name dropped the old connection, the total would be 2.
    EXPECT_EQ(heard.names.size(), 3u) << "the earlier connection stays";
}

// A missing event component is reported while the node loads, and from then on the component does
// nothing. A later change to another unknown name must stay quiet.
TEST_F(CollisionDamageTest, WithoutItsCollisionEventItNotifiesOnceAndStaysInert)
{
    struct Case {
        const char* what;
        const char* xml;
    };
    const Case cases[] = {
        {"none on the node", R"(<node name="creature"><CollisionDamage/></node>)"},
        {"none of that name",
         R"(<node name="creature"><Box2dBody/><CollisionEvent name="a"/><CollisionDamage collisionEventComponent="b"/></node>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Notices are counted against this mark, since those of the earlier cases are still in the
        // list.
        const size_t before = noticeMark();
        KRN::Node* node = load(c.xml);
        // Fatal, because the lines after it read the last notification.
        ASSERT_EQ(noticeMark(), before + 1);
        // rfind with start 0 can match only at the beginning, so this tests that the text starts
        // with the class name.
        EXPECT_EQ(notifications().back().text.rfind("CollisionDamage: ", 0), 0u) << notifications().back().text;
        EXPECT_EQ(notifications().back().level, KRN::WarnLevel::Warning);
        HazardDamages heard;
        heard.listen(node, {"damage"});
        // Both the default "collision" event and a listener are present, so silence here means the
        // damage component did not connect.
        hit(node, 1.0f);
        EXPECT_TRUE(heard.names.empty());
        // Asked again (the editor), it does not repeat itself.
        node->getComponent<CollisionDamage>()->setCollisionEventComponent(KRN::Symbolize("c"));
        EXPECT_EQ(noticeMark(), before + 1);
        KRN::NodeManager::destroy(node, false);
    }
}

// ---- Damage zones

class DamageZoneTest : public HazardTest {
protected:
    // A static 10 x 10 sensor zone about the origin.
    static KRN::Node* zone(const std::string& attributes, const std::string& extra = "")
    {
        // The body is static and the fixture's category and mask mirror those of victim(), so the
        // two meet. Extra XML goes in after the DamageZone tag.
        return load(R"(<node name="thorns"><Box2dBody bodyType="static"/><Path points="-5 -5, 5 -5, 5 5, -5 5"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger/>
            <DamageZone )" + attributes + "/>" + extra + "</node>");
    }
    // A 2 x 2 box far away.
    static KRN::Node* victim(const char* name = "victim", const char* extra = "<Health healthMax=\"100\"/>")
    {
        // It starts at (100, 100), clear of the 10 x 10 zone, so loading causes no entry and the
        // test chooses the moment with place(). Sleeping is off so that Box2D keeps simulating the
        // box while it rests inside.
        return load(std::string("<node name=\"") + name + R"(" position="100 100"><Box2dBody allowSleep="false"/>
            <Path points="-1 -1, 1 -1, 1 1, -1 1"/>
            <Box2dFixture collisionCategory="dynamic" collisionMask="environment"/>)" +
                    extra + "</node>");
    }
    static void place(KRN::Node* node, KRN::V2f p)
    {
        // Node and body are both moved, so that code reading either one sees the same place. The
        // velocity is cleared, and the tick then lets the physics step find the entry or the exit.
        node->setPosition(p);
        bodyOf(node)->setPosition(p);
        bodyOf(node)->setVelocity(KRN::V2f(0.0f, 0.0f));
        tick();
    }
    // Game time in frames of 0.01 s, the due tasks run after each.
    static void wait(double seconds)
    {
        // Adding 0.5 rounds to the nearest frame. A difference such as 0.77 - 0.66 can come out
        // just under 0.11, and plain truncation would then run 10 frames instead of 11.
        for (int i = 0; i < int(seconds * 100.0 + 0.5); ++i)
            endFrame(0.01);
    }
};

// Pins the registered list in its order and checks that damageType can be written by name in the
// XML.
TEST_F(DamageZoneTest, RegistersNineSavedPropertiesWithTheirDefaults)
{
    const std::vector<std::string> expected{"interval",       "amount", "recoverDuration",
                                            "invincibleDuration", "linearImpulse", "angularImpulse",
                                            "delay",          "damageType", "amountPlayerFactor"};
    EXPECT_EQ(classPropertyNames("DamageZone"), expected);
    EXPECT_EQ(classPropertyNames("DamageZone::Def"), expected);
    EXPECT_EQ(hazardHint("DamageZone", "amountPlayerFactor"), "step=0.1 min=0 max=100");
    KRN::Node* z = zone(R"(damageType="Electric")");
    // Starts at a value other than the expected one, so a getter that leaves it untouched fails
    // the check below.
    Damage::Type kind = Damage::None;
    ASSERT_TRUE(z->getPropertyValue("DamageZone", "damageType", &kind));
    EXPECT_EQ(kind, Damage::Electric);
    const DamageZone::Def def;
    EXPECT_EQ(def.damageType, Damage::Ballistic);
    EXPECT_EQ(def.interval, 0.1f);
    // A negative delay means the damage comes right on entry, as the next test shows for a zone
    // without attributes.
    EXPECT_EQ(def.delay, -1.0f);
}

TEST_F(DamageZoneTest, DamageComesAtOnceOrAfterTheDelayAndRepeatsWhileInside)
{
    struct Case {
        const char* what;
        const char* attributes;
        double leaveAt; // seconds after entering; negative: stays
        // Damages counted at 0, 0.45, 0.55, 0.66 and 0.77 s. A task runs in
        // the first 0.01 s frame at or after its deadline, so each repeat may
        // come up to a frame late.
        std::vector<size_t> counts;
    };
    // For delay 0.5 and interval 0.1 the damages fall due at about 0.5, 0.6 and 0.7 s, giving 0,
    // 0, 1, 2, 3 at the checkpoints. Without a delay the default interval of 0.1 starts no
    // repeats: the count stays at 1.
    const Case cases[] = {
        {"defaults: once at once", "", -1.0, {1, 1, 1, 1, 1}},
        {"delay 0.5, interval 0.1", R"(delay="0.5" interval="0.1")", -1.0, {0, 0, 1, 2, 3}},
        {"left at 0.4 s", R"(delay="0.5" interval="0.1")", 0.4, {0, 0, 0, 0, 0}},
        {"interval 0: once after the delay", R"(delay="0.5" interval="0")", -1.0, {0, 0, 1, 1, 1}},
    };
    // One entry for each element of counts. The times keep several frames away from the deadlines,
    // so a repeat that is a frame late doesn't change a count.
    const double checkpoints[] = {0.0, 0.45, 0.55, 0.66, 0.77};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* z = zone(c.attributes);
        KRN::Node* v = victim();
        HazardDamages heard;
        heard.listen(v, {"damage"});
        place(v, KRN::V2f(0.0f, 0.0f));
        double now = 0.0;
        bool left = false;
        for (size_t i = 0; i < c.counts.size(); ++i) {
            // Leaves between two checkpoints. With leaveAt 0.4 this happens on the way to 0.45:
            // wait 0.4 s, move out, then wait the remaining 0.05 s. The flag keeps it to one exit.
            if (c.leaveAt >= 0.0 && !left && checkpoints[i] > c.leaveAt) {
                wait(c.leaveAt - now);
                now = c.leaveAt;
                place(v, KRN::V2f(100.0f, 100.0f));
                left = true;
            }
            wait(checkpoints[i] - now);
            now = checkpoints[i];
            EXPECT_EQ(heard.names.size(), c.counts[i]) << "at " << checkpoints[i] << " s";
        }
        // The zone goes first, in most cases with the victim still inside, so its own removal has
        // to deal with waiting tasks.
        KRN::NodeManager::destroy(z, false);
        KRN::NodeManager::destroy(v, false);
        // A task left behind would outlive its zone and could also run in the next case.
        EXPECT_EQ(the<KRN::TaskManager>()->numScheduled(), 0u);
    }
}

// Staying 0.2 s, longer than the default interval of 0.1, adds nothing. Coming back does, so the
// immediate damage belongs to the entry and not to the victim.
TEST_F(DamageZoneTest, EachEntryDealsAnotherImmediateDamage)
{
    zone("");
    KRN::Node* v = victim();
    HazardDamages heard;
    heard.listen(v, {"damage"});
    for (int i = 1; i <= 3; ++i) {
        place(v, KRN::V2f(0.0f, 0.0f));
        wait(0.2);
        place(v, KRN::V2f(100.0f, 100.0f));
        // Checked after leaving, so an additional damage on exit would show too.
        EXPECT_EQ(heard.names.size(), size_t(i));
    }
}

TEST_F(DamageZoneTest, TheRecordCarriesTheSettingsAndThePlayersFactor)
{
    struct Case {
        const char* what;
        bool player;
        float amount;
    };
    // The factor applies to the player alone: 2 * 0.5 = 1 for the node with the player's tag, and
    // the plain 2 for the creature.
    for (const Case c : {Case{"creature", false, 2.0f}, Case{"player", true, 1.0f}}) {
        SCOPED_TRACE(c.what);
        KRN::Node* z = zone(R"(amount="2" amountPlayerFactor="0.5" recoverDuration="0.7" invincibleDuration="0.9"
            linearImpulse="3" angularImpulse="4" damageType="Fire")");
        KRN::Node* v = victim();
        if (c.player)
            v->addTags(1, false);
        HazardDamages heard;
        heard.listen(v, {"damage"});
        place(v, KRN::V2f(3.0f, 4.0f)); // 5 from the pivot
        ASSERT_EQ(heard.records.size(), 1u);
        const Damage& d = heard.records[0];
        EXPECT_FLOAT_EQ(d.amount, c.amount);
        EXPECT_EQ(d.kind, Damage::Fire);
        EXPECT_FLOAT_EQ(d.recoverDuration, 0.7f);
        EXPECT_FLOAT_EQ(d.invincibleDuration, 0.9f);
        EXPECT_FLOAT_EQ(d.angularImpulse, 4.0f);
        // The direction is (3, 4) / 5 = (0.6, 0.8), and linearImpulse 3 stretches it to (1.8,
        // 2.4).
        EXPECT_NEAR(d.impulse.x, 3.0f * 0.6f, 1e-5f) << "from the pivot to the victim";
        EXPECT_NEAR(d.impulse.y, 3.0f * 0.8f, 1e-5f);
        EXPECT_FLOAT_EQ(d.linearDampingFactor, 1.0f);
        KRN::NodeManager::destroy(z, false);
        KRN::NodeManager::destroy(v, false);
    }
}

// With the victim's centre on the pivot the direction has length zero and can't be normalised.
TEST_F(DamageZoneTest, AVictimRightOnThePivotWithoutANormalGetsNoPush)
{
    zone("");
    KRN::Node* v = victim();
    HazardDamages heard;
    heard.listen(v, {"damage"});
    place(v, KRN::V2f(0.0f, 0.0f));
    ASSERT_EQ(heard.records.size(), 1u);
    // Exact comparison with 0 also rejects a NaN, which is what dividing by a zero length would
    // give.
    EXPECT_EQ(heard.records[0].impulse.x, 0.0f);
    EXPECT_EQ(heard.records[0].impulse.y, 0.0f);
}

TEST_F(DamageZoneTest, TheZoneBodysContactNormalWinsOverThePivot)
{
    // Solid spikes at the bottom and a sensor area above them.
    KRN::Node* z = load(R"(<node name="thorns"><Box2dBody bodyType="static"/>
        <node name="spikes"><Path points="-5 -6, 5 -6, 5 -5, -5 -5"/></node>
        <node name="area"><Path points="-5 -5, 5 -5, 5 5, -5 5"/></node>
        <Box2dFixture name="solid" pathNode="spikes" collisionCategory="environment" collisionMask="dynamic"/>
        <Box2dFixture name="area" pathNode="area" collisionCategory="environment" collisionMask="dynamic"/>
        <Trigger fixture="area"/><DamageZone linearImpulse="2"/></node>)");
    // The trigger is tied to the named area fixture; an inert zone would make the rest of the test
    // meaningless.
    ASSERT_FALSE(z->getComponent<DamageZone>()->inert());
    KRN::Node* v = victim();
    HazardDamages heard;
    heard.listen(v, {"damage"});
    // The box has half size 1, so its bottom is at -5.01, sunk 0.01 into spikes whose top is at
    // -5. The direction from the pivot would give roughly (1.2, -1.6) instead of the expected (0,
    // 2).
    place(v, KRN::V2f(3.0f, -4.01f)); // resting on the spikes, inside the area
    ASSERT_EQ(heard.records.size(), 1u);
    EXPECT_NEAR(heard.records[0].impulse.x, 0.0f, 1e-4f);
    EXPECT_NEAR(heard.records[0].impulse.y, 2.0f, 1e-4f) << "up, away from the spikes";
}

TEST_F(DamageZoneTest, ASecondBodyOfTheSameCreatureIsTheSameVictim)
{
    // With interval 0 a victim is hurt once after the delay, so a second record could come only
    // from counting the tail as a victim of its own.
    zone(R"(delay="0.5" interval="0")");
    KRN::Node* v = load(R"(<node name="lynx" position="100 100"><Box2dBody allowSleep="false"/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture collisionCategory="dynamic" collisionMask="environment"/>
        <Health/>
        <node name="tail" position="100 100"><Box2dBody allowSleep="false"/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture collisionCategory="dynamic" collisionMask="environment"/>
        </node></node>)");
    KRN::Node* tail = v->getChild(KRN::Symbolize("tail"), false);
    HazardDamages heard;
    heard.listen(v, {"damage"});
    place(v, KRN::V2f(-3.0f, 0.0f));
    // The two boxes stand at x -3 and 3, both inside the zone and clear of each other.
    place(tail, KRN::V2f(3.0f, 0.0f));
    // Twice the delay, so a separate timer started for the tail would have run out as well.
    wait(1.0);
    EXPECT_EQ(heard.names.size(), 1u);
}

TEST_F(DamageZoneTest, AVictimDestroyedWithATaskPendingIsForgotten)
{
    KRN::Node* z = zone(R"(delay="0.5" interval="0.1")");
    DamageZone* dz = z->getComponent<DamageZone>();
    KRN::Node* v = victim();
    place(v, KRN::V2f(0.0f, 0.0f));
    wait(0.6);
    // The first damage fell due at 0.5 s, and the task waiting now is the repeat. That makes it
    // the moment to take the victim away.
    ASSERT_EQ(dz->numPending(), 1u);
    // Gone inside: the trigger sends no leave for it.
    KRN::NodeManager::destroy(v, false);
    // Takes the freed node slot: a task holding the raw node would hurt it.
    KRN::Node* newcomer = victim("newcomer");
    // The newcomer stands outside the zone, so a damage heard here could come only from the old
    // victim's task.
    HazardDamages heard;
    heard.listen(newcomer, {"damage"});
    tick();
    // Three intervals, enough for a surviving task to come due.
    wait(0.3);
    EXPECT_TRUE(heard.names.empty());
    EXPECT_EQ(dz->numPending(), 0u);
    EXPECT_EQ(the<KRN::TaskManager>()->numScheduled(), 0u);
}

TEST_F(DamageZoneTest, TheNodeFilterOfItsNameDecidesWhoIsHurt)
{
    // The trigger has no name (the zone falls back to the last one), so its
    // own filter is not this one. A plain filter leaves out what it lists.
    KRN::Node* z = load(R"(<node name="thorns"><Box2dBody bodyType="static"/><Path points="-5 -5, 5 -5, 5 5, -5 5"/>
        <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger/>
        <NodeFilter name="bush" components="Health"/><DamageZone name="bush"/></node>)");
    ASSERT_NE(z, nullptr);
    // The creature has the Health the filter lists; the crate is the same box without it. That
    // component is the one difference that decides between them.
    KRN::Node* creature = victim("creature");
    KRN::Node* crate = victim("crate", "");
    HazardDamages hurtCreature, hurtCrate;
    hurtCreature.listen(creature, {"damage"});
    hurtCrate.listen(crate, {"damage"});
    place(creature, KRN::V2f(-3.0f, 0.0f));
    place(crate, KRN::V2f(3.0f, 0.0f));
    EXPECT_TRUE(hurtCreature.names.empty());
    // A node without Health still gets the record: what the zone asks is its filter, not whether
    // the victim can be hurt.
    EXPECT_EQ(hurtCrate.names.size(), 1u);
}

TEST_F(DamageZoneTest, ThePlayerIsCreditedForWhatItCarriesAndForAZoneOnItsThrownObject)
{
    struct Case {
        const char* what;
        bool zoneOnThrownObject;
        bool victimHeld;
        size_t credits;
    };
    // A full credit counts 2, once on the zone's node and once globally. That holds too when it is
    // the victim that is held and the zone belongs to nobody.
    const Case cases[] = {
        {"neither", false, false, 0},
        {"the victim is what the player carries", false, true, 2},
        {"the zone rides on what the player threw", true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* player = makePlayer();
        // A thrown zone has to be a moving body, so that case uses a dynamic one; gravityScale 0
        // keeps it in place.
        const char* bodyType = c.zoneOnThrownObject ? "dynamic" : "static";
        KRN::Node* z = load(std::string(R"(<node name="thorns"><Box2dBody bodyType=")") + bodyType +
                            R"(" gravityScale="0"/><Path points="-5 -5, 5 -5, 5 5, -5 5"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger/><DamageZone/>
            <Grabable/></node>)");
        KRN::Node* v = victim("victim", R"(<Health healthMax="100"/><Grabable/>)");
        if (c.zoneOnThrownObject)
            holds(player, z, Grabber::Idle);
        if (c.victimHeld)
            holds(player, v, Grabber::Holding);
        HazardDamages heard;
        heard.listen(z, {"playerDealtDamage"});
        heard.listenGlobal("playerDealtDamage");
        heard.listen(v, {"damage"});
        place(v, KRN::V2f(0.0f, 0.0f));
        ASSERT_EQ(heard.names.size(), c.credits + 1);
        // The damage comes last, after any credits, as with collisions.
        EXPECT_EQ(heard.names.back(), "damage");
        KRN::NodeManager::destroy(z, false);
        KRN::NodeManager::destroy(v, false);
        KRN::NodeManager::destroy(player, false);
        // The next case makes a new player with the same character ID, so the session is set up
        // afresh.
        SingleplayerSession::init();
    }
}

// A zone needs both a body and a trigger. Lacking either, it reports this once while loading and
// marks itself inert.
TEST_F(DamageZoneTest, WithoutBodyOrTriggerItNotifiesOnceAndStaysInert)
{
    struct Case {
        const char* what;
        const char* xml;
    };
    const Case cases[] = {
        {"no body", R"(<node name="thorns"><DamageZone/></node>)"},
        {"no trigger", R"(<node name="thorns"><Box2dBody bodyType="static"/><Path points="-5 -5, 5 -5, 5 5, -5 5"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><DamageZone/></node>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = noticeMark();
        KRN::Node* z = load(c.xml);
        ASSERT_EQ(noticeMark(), before + 1);
        EXPECT_EQ(notifications().back().text.rfind("DamageZone: ", 0), 0u) << notifications().back().text;
        DamageZone* dz = z->getComponent<DamageZone>();
        EXPECT_TRUE(dz->inert());
        KRN::Node* v = victim();
        HazardDamages heard;
        heard.listen(v, {"damage"});
        // Called by hand, because an inert zone has no trigger that would report the entry.
        dz->onEnter(v);
        EXPECT_TRUE(heard.names.empty());
        KRN::NodeManager::destroy(z, false);
        KRN::NodeManager::destroy(v, false);
    }
}

TEST_F(DamageZoneTest, AnInactiveZoneKeepsItsTimersAndHurtsAgainOnceReactivated)
{
    KRN::Node* z = zone(R"(delay="0.5" interval="0.1")");
    DamageZone* dz = z->getComponent<DamageZone>();
    KRN::Node* v = victim();
    HazardDamages heard;
    heard.listen(v, {"damage"});
    place(v, KRN::V2f(0.0f, 0.0f));
    // Switched off while the first damage is still waiting out its delay.
    dz->setActive(false);
    wait(0.85);
    EXPECT_TRUE(heard.names.empty());
    // Still 1 after 0.85 s, well past the delay: the timer goes on without sending anything, so
    // the zone needn't notice the victim anew later.
    EXPECT_EQ(dz->numPending(), 1u);
    dz->setActive(true);
    wait(0.15);
    // 0.15 s covers one interval of 0.1 but not a new delay of 0.5, so a damage here shows that
    // the old timer went on. The exact number depends on where the repeats fall.
    EXPECT_GE(heard.names.size(), 1u);
}

} // namespace

} // namespace KorrinGames::Test
