// Health and knowledge orbs: what the collector gets when the Dispensible
// beside them is collected.
#include "games/Tarnvale/gameplay/DispensibleFixture.h"

#include "Tarnvale/gameplay/orbs/HealthOrb.h"
#include "Tarnvale/gameplay/orbs/KnowledgeOrb.h"
#include "components/flow/UniqueObject.h"
#include "gameflow/UniqueObjectManager.h"

namespace KorrinGames::Test {

namespace {

// Checks what health and knowledge orbs do for a collector, along two routes. Some tests send
// "dispensibleCollected" to the orb directly, which tries the orb's reaction alone, without
// physics. The others place a Dispensible beside the orb component and tick until the collector
// touches it, with the effects checked after the frame's task pass. The knowledge orb also writes
// to the UniqueObjectManager, which outlives a test and is therefore reset in TearDown.
class OrbsTest : public DispensibleTest {
protected:
    void TearDown() override
    {
        the<KRN::UniqueObjectManager>()->reset();
        DispensibleTest::TearDown();
    }
    // Plays ticks until the item is collected, then the frame's task pass.
    static void collect(KRN::Node* item)
    {
        for (int i = 0; i < 120 && fixtureOf(item)->active(); ++i)
            gameTick();
        ASSERT_FALSE(fixtureOf(item)->active()) << "collected";
        endFrame(0.0);
    }
};

} // namespace

TEST_F(OrbsTest, AHealthOrbHealsALivingCollectorByItsAmount)
{
    struct Case {
        const char* what;
        const char* collector; // scene XML; null for none
        float healthBefore;
        bool dead;
        float healthAfter;
        bool received;
    };
    // The orb gives its default of 10: 50 becomes 60, and 95 stops at the maximum of 100. A full
    // collector gains nothing but still hears "healthReceived". A dead one stays at 0 and hears
    // nothing, so an orb cannot bring it back. In the last two rows the health values are not
    // looked at.
    const Case cases[] = {
        {"hurt", R"(<node name="collector"><Health healthMax="100"/></node>)", 50.0f, false, 60.0f, true},
        {"nearly full", R"(<node name="collector"><Health healthMax="100"/></node>)", 95.0f, false, 100.0f, true},
        {"full", R"(<node name="collector"><Health healthMax="100"/></node>)", 100.0f, false, 100.0f, true},
        {"dead", R"(<node name="collector"><Health healthMax="100"/></node>)", 50.0f, true, 0.0f, false},
        {"without Health", R"(<node name="collector"/>)", 0.0f, false, 0.0f, false},
        {"no collector", nullptr, 0.0f, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* orb = load(R"(<node name="orb"><HealthOrb/></node>)");
        KRN::Node* collector = c.collector ? load(c.collector) : nullptr;
        EnvironmentEars heard;
        if (collector && collector->getComponent<Health>()) {
            setHealth(collector, c.healthBefore);
            // The health is set first and the kill follows, since the kill is what brings it to 0.
            // The other order would put 50 back on a dead collector.
            if (c.dead)
                collector->getComponent<Health>()->kill();
            heard.listen(collector, {"healthReceived"});
        }
        // The payload is the collector and may be null, which the orb has to take without failing.
        send(orb, "dispensibleCollected", collector);
        if (collector && collector->getComponent<Health>()) {
            EXPECT_FLOAT_EQ(healthOf(collector), c.healthAfter);
        }
        EXPECT_EQ(!heard.names.empty(), c.received);
        // Both nodes go at the end of a case, so the next one does not load beside nodes of the
        // same name.
        KRN::NodeManager::destroy(orb, false);
        if (collector)
            KRN::NodeManager::destroy(collector, false);
    }
    // The scene gives no amount, so the table's sums rest on this default.
    EXPECT_FLOAT_EQ(HealthOrb::Def().amount, 10.0f);
}

TEST_F(OrbsTest, ACollectedHealthOrbHealsTheBirdAndGoes)
{
    KRN::Node* player = makePlayer(50.0f);
    KRN::Node* orb = makeItem(2.0f, 0.0f, "", "player", "Dispensible", R"(<HealthOrb amount="10"/>)");
    // The node is destroyed in the collection, so only its handle may be used afterwards.
    const KRN::PoolHandle h = orb->handle;
    collect(orb);
    EXPECT_FLOAT_EQ(healthOf(player), 60.0f);
    EXPECT_FALSE(KRN::NodeManager::isValid(h));
}

// A collector tagged as a living player but without Health: the orb goes,
// nothing is healed.
TEST_F(OrbsTest, AHealthOrbCollectedByANodeWithoutHealthGoesWithoutEffect)
{
    KRN::Node* bird = load(R"(<node name="bird"><Box2dBody gravityScale="0"/>
        <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
        <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/></node>)");
    // The tags alone make this node count as a living player. That gets it past the collection's
    // conditions while it has no Health to heal.
    bird->addTags(GameTags::player | GameTags::alive, false);
    KRN::Node* orb = makeItem(0.0f, 3.0f, "", "player", "Dispensible", R"(<HealthOrb/>)");
    // The orb starts three units away, so its attraction to this node is set by hand to bring the
    // two together within the ticks that collect allows.
    dispensibleOf(orb)->prepareAttraction(bird, true);
    EnvironmentEars heard;
    heard.listen(orb, {"dispensibleCollected"});
    const KRN::PoolHandle h = orb->handle;
    collect(orb);
    EXPECT_EQ(heard.names.size(), 1u);
    EXPECT_FALSE(KRN::NodeManager::isValid(h));
}

TEST_F(OrbsTest, AKnowledgeOrbsIdentityIsConsumedBeforeItsSingleEvent)
{
    KRN::Node* player = makePlayer(100.0f);
    KRN::Node* orb = makeItem(2.0f, 0.0f, "", "player", "Dispensible", R"(<UniqueObject/><KnowledgeOrb/>)");
    // The identity is copied out while the orb exists, because the registry is asked about it
    // after the node has gone.
    const KRN::UniqueObjectInfo identity = orb->getComponent<KRN::UniqueObject>()->info();
    KRN::UniqueObjectManager* registry = the<KRN::UniqueObjectManager>();
    std::vector<bool> consumedWhenHeard;
    EnvironmentEars heard;
    // The registry is asked at the moment the event arrives. A check after the collection could
    // not tell whether the identity was consumed before the event or after it.
    heard.onHear = [&](const std::string&, void*) { consumedWhenHeard.push_back(registry->isObjectConsumed(identity)); };
    heard.listen(player, {"knowledgeCollected"});
    ASSERT_FALSE(registry->isObjectConsumed(identity));
    collect(orb);
    ASSERT_EQ(heard.names.size(), 1u);
    EXPECT_EQ(heard.payloads[0], orb);
    EXPECT_EQ(consumedWhenHeard, std::vector<bool>{true});
    // One entry for the template shows that the collection was recorded once and not twice.
    EXPECT_EQ(registry->numConsumedObjects(identity.templateName.c_str()), 1u);
}

TEST_F(OrbsTest, AKnowledgeOrbWithoutIdentityGetsANoticeRecordsNothingAndStillTells)
{
    KRN::Node* collector = load(R"(<node name="collector"/>)");
    KRN::Node* orb = load(R"(<node name="orb"><KnowledgeOrb/></node>)");
    EnvironmentEars heard;
    heard.listen(collector, {"knowledgeCollected"});
    const size_t before = noticesAbout("KnowledgeOrb");
    send(orb, "dispensibleCollected", collector);
    // A missing identity costs the record but not the event: there is one notice, the registry
    // stays empty, and the collector is still told.
    EXPECT_EQ(noticesAbout("KnowledgeOrb"), before + 1);
    EXPECT_EQ(heard.names.size(), 1u);
    EXPECT_TRUE(the<KRN::UniqueObjectManager>()->consumedObjects().empty());
    // Nothing without a collector.
    send(orb, "dispensibleCollected", nullptr);
    EXPECT_EQ(noticesAbout("KnowledgeOrb"), before + 1);
    EXPECT_EQ(heard.names.size(), 1u);
}

} // namespace KorrinGames::Test
