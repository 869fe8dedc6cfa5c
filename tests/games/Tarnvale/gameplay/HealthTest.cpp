// Health: damage and its thresholds, healing, death, invincibility, revival.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/gameplay/Health.h"
#include "core/PropertyManager.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// A bird with a Health is built by makeHealth, acted on by events, properties or direct calls, and
// judged by its health, its flags and the exact order of the events it sent. The recorder hears
// the names in this list, so a new event has to be added here before a test can expect it. Damage
// and healing act within the send, while "die" waits for the end of the frame, which is why some
// tests check before and after endFrame. Tests that build several birds destroy each one and clear
// the recorder in between.
const std::initializer_list<const char*> kHealthEvents = {
    "healthReceived", "healed",   "fullyHealed",    "healthNotLow",         "healthNotCritical", "damaged",
    "die",            "healthLow", "healthCritical", "healthTurnedCritical", "invincible",        "vincible"};

} // namespace

class HealthTest : public GameTest {
protected:
    // A node with a Health of those attributes, at SceneLoaded, its events heard.
    Health* makeHealth(const std::string& attributes, const char* extra = "")
    {
        // The node has to be loaded while the scene is loading, and start() then takes it to
        // SceneLoaded. Listening begins after that, so whatever is sent on the way is not recorded
        // and a test starts with an empty list.
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneLoading);
        m_node = load(("<node name=\"bird\"><Health " + attributes + "/>" + extra + "</node>").c_str());
        start();
        heard.listen(m_node, kHealthEvents);
        return m_node->getComponent<Health>();
    }
    void damage(float amount)
    {
        // The default descriptor fills all other fields, so the amount is what differs. The event
        // carries a pointer to this local, which is enough because the damage is dealt before send
        // returns.
        Damage d = Damage::defaultDescriptor();
        d.amount = amount;
        send(m_node, "damage", &d);
    }
    bool aliveTag() const { return m_node->hasAnyTags(GameTags::alive); }

    KRN::Node* m_node = nullptr;
    HeardEvents heard;
};

TEST_F(HealthTest, RegistersItsPropertiesInOrderUnderHealthBase)
{
    const KRN::ComponentInfo& info = Health::_info;
    EXPECT_STREQ(info.name.c_str(), "Health");
    EXPECT_STREQ(info.parentName.c_str(), "HealthBase");
    // Lists the names in the order the property manager returns them, so the comparisons below
    // also fix the order of registration.
    const auto names = [](const char* className) {
        std::vector<KRN::PropertyBase*> properties;
        the<KRN::PropertyManager>()->getClassProperties(properties, className);
        std::vector<std::string> out;
        for (const KRN::PropertyBase* p : properties)
            out.emplace_back(p->name().c_str());
        return out;
    };
    EXPECT_EQ(names("Health::Def"), (std::vector<std::string>{"healthMax", "health",
                                                               "criticalThresholdFactor", "lowThresholdFactor"}));
    EXPECT_EQ(names("Health"),
              (std::vector<std::string>{"healthMax", "health", "heal", "invincible", "alive", "low",
                                        "critical", "criticalThresholdFactor", "lowThresholdFactor", "coins",
                                        "coinsMax", "kill"}));
}

TEST_F(HealthTest, StartsAtItsMaximumAliveAndTaggedUnlessRestored)
{
    Health* health = makeHealth(R"(healthMax="7" health="2")");
    EXPECT_EQ(health->health(), 7.0f) << "the saved health only counts for a node restored from progress";
    EXPECT_TRUE(health->alive());
    EXPECT_TRUE(aliveTag());
    EXPECT_FALSE(health->invincible());

    // Carried over from the last level: its saved health stands.
    Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneLoading);
    // The scene went past loading with the first bird, hence the state set back above. The two
    // attributes make this node one that is carried between levels, and so the 2 is kept where the
    // first bird went to 7.
    KRN::Node* carried = load(R"(<node name="carried" persistent="true" transcending="true"><Health healthMax="7" health="2"/></node>)");
    start();
    Health* carriedHealth = carried->getComponent<Health>();
    EXPECT_EQ(carriedHealth->health(), 2.0f);

    // The next level: the unload drops every event, the load brings the node to SceneLoaded again.
    the<KRN::EventManager>()->clear();
    // With all events dropped, the Health has to connect again at this stage. Were it connected
    // just once in its life, the damage below would go unheard and the health would stay at 2.
    carried->callInit(nullptr, KRN::InitStage::SceneLoaded, true);
    Damage hit = Damage::defaultDescriptor();
    hit.amount = 0.5f;
    send(carried, "damage", &hit);
    EXPECT_EQ(carriedHealth->health(), 1.5f) << "it still hears \"damage\"";
}

// Each case: Health attributes, health written directly, then one damage or heal.
TEST_F(HealthTest, ThresholdsAndTheirEvents)
{
    // The fields after heal are the expected results. The events must match in order and number,
    // and healed holds the amounts sent with "healed", empty where that event is not due.
    struct Case {
        const char* what;
        const char* attributes;
        const char* startHealth;
        float damage; // 0: a heal of `heal` instead
        float heal;
        float health;
        bool low, critical;
        std::vector<std::string> events;
        std::vector<float> healed;
    };
    // In the third case both thresholds are 4 * 0.25 = 1 and the health falls from 2 to 1:
    // critical, since 1 is at most 1, but not low, since 1 is not below 1. In the fourth, 0.5 + 10
    // is capped at 3, and "healed" carries old minus new, 0.5 - 3 = -2.5. In the fifth, the
    // default factors make 0.5 of 3 low but not critical, so "healthNotCritical" is not sent.
    const Case cases[] = {
        {"one damage over both thresholds", R"(healthMax="10")", "10", 9.0f, 0.0f, 1.0f, true, true,
         {"damaged", "healthLow", "healthCritical", "healthTurnedCritical"}, {}},
        {"a further damage while low and critical", R"(healthMax="10")", "1", 0.5f, 0.0f, 0.5f, true, true,
         {"damaged"}, {}},
        {"critical is inclusive, low strict",
         R"(healthMax="4" criticalThresholdFactor="0.25" lowThresholdFactor="0.25")", "2", 1.0f, 0.0f, 1.0f, false,
         true, {"damaged", "healthCritical", "healthTurnedCritical"}, {}},
        {"heal to the cap pays the difference",
         R"(healthMax="3" criticalThresholdFactor="0.25" lowThresholdFactor="0.5")", "0.5", 0.0f, 10.0f, 3.0f, false,
         false, {"healthReceived", "healed", "fullyHealed", "healthNotLow", "healthNotCritical"}, {-2.5f}},
        {"heal below the cap", R"(healthMax="3")", "0.5", 0.0f, 1.0f, 1.5f, false, false,
         {"healthReceived", "healed", "healthNotLow"}, {-1.0f}},
        {"heal at full health", R"(healthMax="3")", "3", 0.0f, 1.0f, 3.0f, false, false, {"healthReceived"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Health* health = makeHealth(c.attributes);
        // The starting health is set through the property because the attribute would give way to
        // the maximum. It must be silent, or its events would mix with those of the case.
        health->getProperty("health")->setString(health, c.startHealth);
        ASSERT_TRUE(heard.names.empty()) << "writing health directly sends nothing";
        if (c.damage > 0.0f) {
            damage(c.damage);
        } else {
            float amount = c.heal;
            send(m_node, "heal", &amount);
        }
        // Exact comparison works because the values in the table, such as 0.5 and 1.5, have exact
        // float forms.
        EXPECT_EQ(health->health(), c.health);
        EXPECT_EQ(health->low(), c.low);
        EXPECT_EQ(health->critical(), c.critical);
        EXPECT_EQ(heard.names, c.events);
        EXPECT_EQ(heard.healed, c.healed);
        // The next case loads another node named "bird" and uses the same recorder, so both are
        // cleared away here.
        KRN::NodeManager::destroy(m_node, false);
        heard.clear();
    }
}

// Beside a damage director the director announces the death: one "die", not two.
TEST_F(HealthTest, DeathSendsDieAtTheEndOfTheFrameUnlessADamageDirectorIsBeside)
{
    for (const bool director : {false, true}) {
        SCOPED_TRACE(director ? "with a DamageDirector" : "alone");
        Health* health = makeHealth(R"(healthMax="3")", director ? "<DamageDirector/>" : "");
        // 5 damage against 3 health stops at 0 and does not go negative. The flag and the tag
        // change at once, ahead of the "die" event.
        damage(5.0f);
        EXPECT_EQ(health->health(), 0.0f);
        EXPECT_FALSE(health->alive());
        EXPECT_FALSE(aliveTag());
        EXPECT_EQ(heard.names, std::vector<std::string>{"damaged"}) << "no threshold events for the dead";
        endFrame();
        EXPECT_EQ(heard.names, (std::vector<std::string>{"damaged", "die"}));
        KRN::NodeManager::destroy(m_node, false);
        heard.clear();
    }
}

TEST_F(HealthTest, InvincibleOrDeadIgnoresEveryDamage)
{
    Health* health = makeHealth(R"(healthMax="3")");
    health->setInvincible(true);
    EXPECT_EQ(heard.names, std::vector<std::string>{"invincible"});
    // The payload of "invincible" is the node itself.
    EXPECT_EQ(heard.payloads[0], m_node);
    heard.clear();
    damage(1.0f);
    // Invincibility holds off a direct kill as well as damage, so the health is still 3 below.
    health->kill();
    EXPECT_EQ(health->health(), 3.0f);
    EXPECT_TRUE(heard.names.empty());

    health->setInvincible(false);
    health->getProperty("kill")->call(health);
    EXPECT_EQ(health->health(), 0.0f);
    // This drops "vincible" and what the kill sent at once. Its "die" is still waiting for the end
    // of the frame, so it is the one event found after endFrame, although damage and a second kill
    // came in between.
    heard.clear();
    damage(1.0f);
    health->kill();
    endFrame();
    EXPECT_EQ(health->health(), 0.0f);
    EXPECT_EQ(heard.names, std::vector<std::string>{"die"}) << "only the first death's announcement";
}

TEST_F(HealthTest, AnInactiveHealthIgnoresItsEventsButNotDirectCalls)
{
    Health* health = makeHealth(R"(healthMax="3")");
    health->setActive(false);
    damage(1.0f);
    float amount = 1.0f;
    send(m_node, "heal", &amount);
    EXPECT_EQ(health->health(), 3.0f);
    // The repeated call must not connect the handlers twice: one damage of 1 would then take the
    // health from 3 to 1 and put "damaged" in the list twice.
    health->setActive(true);
    health->setActive(true); // connected once, not twice
    damage(1.0f);
    EXPECT_EQ(health->health(), 2.0f);
    EXPECT_EQ(heard.names, std::vector<std::string>{"damaged"});
}

TEST_F(HealthTest, TimedInvincibilityEndsOnTimeAndHasNoEndWhileDead)
{
    Health* health = makeHealth(R"(healthMax="3")");
    // The first run would end at 2.0. Restarted at 1.0, it ends at 3.0, so the bird is still
    // invincible at 2.5 and no longer at 3.5. Each start sends "invincible", even when the flag is
    // already set.
    health->startInvincible(2.0f);
    endFrame(1.0);
    health->startInvincible(2.0f); // restarts the time
    endFrame(1.5);
    EXPECT_TRUE(health->invincible());
    endFrame(1.0);
    EXPECT_FALSE(health->invincible());
    EXPECT_EQ(heard.names, (std::vector<std::string>{"invincible", "invincible", "vincible"}));

    health->kill();
    heard.clear();
    // While dead the one second does not run out, even over a frame of 5 s. That frame's end also
    // brings the waiting "die", which is why it follows "invincible" in the list.
    health->startInvincible(1.0f);
    endFrame(5.0);
    EXPECT_TRUE(health->invincible());
    send(m_node, "revive", nullptr);
    EXPECT_FALSE(health->invincible());
    EXPECT_TRUE(aliveTag());
    EXPECT_EQ(health->health(), 3.0f);
    EXPECT_EQ(heard.names, (std::vector<std::string>{"invincible", "die", "healthReceived", "healed", "fullyHealed",
                                                     "healthNotLow", "healthNotCritical"}))
        << "the revival clears the flag without \"vincible\"";
}

TEST_F(HealthTest, TheLevelStartReportsLowAndCriticalOfTheLiving)
{
    Health* health = makeHealth(R"(healthMax="10")");
    // 0.5 of 10 is below both thresholds, and the direct write is silent, so the events below come
    // from the level start. Unlike a damage that crosses the line, it does not send
    // "healthTurnedCritical".
    health->getProperty("health")->setString(health, "0.5");
    startLevel();
    EXPECT_EQ(heard.names, (std::vector<std::string>{"healthLow", "healthCritical"}));
    KRN::NodeManager::destroy(m_node, false);
    heard.clear();

    health = makeHealth(R"(healthMax="10")");
    // At 0 the bird counts as dead, and the level start reports nothing for it although 0 is below
    // both thresholds.
    health->getProperty("health")->setString(health, "0");
    startLevel();
    EXPECT_TRUE(heard.names.empty());
}

TEST_F(HealthTest, CoinsAreTheSessionsCoins)
{
    Health* health = makeHealth(R"(healthMax="3")");
    // The progress data is static and outlives the test, so its coins are put back at the end. The
    // checks in between are EXPECTs, which let the test run on to that line even when one fails.
    const uint32_t saved = SingleplayerSession::progressData.coins;
    SingleplayerSession::progressData.coins = 42;
    float coins = 0.0f, coinsMax = 0.0f;
    EXPECT_TRUE(m_node->getPropertyValue("Health", "coins", &coins));
    EXPECT_TRUE(m_node->getPropertyValue("Health", "coinsMax", &coinsMax));
    EXPECT_EQ(coins, 42.0f);
    EXPECT_EQ(coinsMax, 80.0f);
    EXPECT_EQ(health->coins(), 42.0f);
    SingleplayerSession::progressData.coins = saved;
}

} // namespace KorrinGames::Test
