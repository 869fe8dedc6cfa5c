// The achievement components: store achievements and statistics, and the
// statistics manager's values counted, timed, read, tested and set by bit.
#include "components/logic/LogicFixture.h"

#include "Korrin/Korrin.h"
#include "common/FakeStore.h"
#include "components/flow/Achievement.h"
#include "components/flow/AchievementBits.h"
#include "components/flow/AchievementEvent.h"
#include "components/flow/AchievementInfo.h"
#include "components/flow/AchievementReached.h"
#include "components/flow/AchievementStat.h"
#include "components/flow/AchievementTimer.h"
#include "components/flow/AchievementUniqueStat.h"
#include "componentsystem/ComponentManager.h"
#include "gameflow/UniqueObjectManager.h"
#include "networking/SteamClient.h"
#include "stats/StatisticsManager.h"

#include <gmock/gmock.h>
#include <tinyxml.h>

#include <map>
#include <memory>

using namespace KRN;
using namespace KRN::Test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs the achievement components against a fake store and a fresh statistics manager. Scenes are
// loaded from XML and started, then events, direct calls or a clock set by hand drive the
// components. Two outcomes are compared: the calls that reach the store, as text in order, and the
// values the manager holds. Some components talk to the store, some to the manager, and a
// persistent statistic to both, so many tests also check that the other side heard nothing. Both
// sides are singletons and are rebuilt around each test.
FixedSymbol S(const char* text) { return FixedSymbolize(text); }

// Over a running fake store that has the player's statistics, so unlocks
// and values reach it at once; ".achievementChanged" is counted.
class AchievementTest : public LogicTest {
protected:
    // The order matters. The fake is installed before the client is made anew, so that the client
    // starts on it. The statistics message is then sent and picked up by update(); after that,
    // unlocks and values go through at once. The calls made on the way are dropped, so each test
    // starts with an empty list.
    void SetUp() override
    {
        LogicTest::SetUp();
        fake = FakeStore::install();
        Singleton<SteamClient>::destroyInstance();
        Singleton<StatisticsManager>::destroyInstance();
        stats = the<StatisticsManager>();
        the<SteamClient>()->init();
        fake->sendStatsReceived();
        the<SteamClient>()->update();
        fake->calls.clear();
        EventManager* events = the<EventManager>();
        // A null node asks for the global event, not one that belongs to a node.
        events->getEvent(events->createEventName(nullptr, ".achievementChanged"))
            ->connectMethod<AchievementTest, &AchievementTest::onChanged>(this);
    }
    // The client shuts down while the fake is still installed, and only then is the fake taken
    // away. The registry of unique objects and the game time outlive the test, so they are put
    // back as well.
    void TearDown() override
    {
        the<SteamClient>()->shutdown();
        Singleton<SteamClient>::destroyInstance();
        FakeStore::uninstall();
        Singleton<StatisticsManager>::destroyInstance();
        the<UniqueObjectManager>()->reset();
        the<Korrin>()->setCurrentTime(0.0);
        LogicTest::TearDown();
    }
    void onChanged(void*) { ++changes; }
    std::vector<std::string> statCalls() const { return fake->callsStartingWith("SetStat"); }

    FakeStore* fake = nullptr;
    // Taken after the old instance was destroyed and valid until TearDown destroys this one.
    StatisticsManager* stats = nullptr;
    int changes = 0;
};

// Checks the registration by name, since scene files and saved data find classes and properties
// that way.
TEST_F(AchievementTest, TheClassesRegisterWithTheirParentsAndSavedProperties)
{
    struct Case {
        const char* name;
        const char* parent;
        std::vector<const char*> saved;
    };
    const std::vector<Case> cases = {
        {"Achievement", "OnEvent", {"event", "deactivateable", "id"}},
        {"AchievementStat", "Achievement", {"id", "value", "increment", "persistent"}},
        {"AchievementUniqueStat", "Achievement", {"id", "templateName", "value"}},
        {"AchievementEvent", "OnEvent", {"event", "achievementName", "value"}},
        {"AchievementTimer", "OnEvent", {"event", "achievementName", "endEvent"}},
        {"AchievementInfo", "", {"achievementName"}},
        {"AchievementReached", "", {"achievementName", "value", "event", "condition"}},
        {"AchievementBits", "", {"achievementName"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ComponentManager::isRegistered(c.name));
        const ComponentInfo* info = ComponentManager::getInfo(FixedSymbolize(c.name));
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->parentName.c_str(), c.parent);
        // A property is saved if the definition of the component has it too, not just the live
        // component.
        for (const char* property : c.saved)
            EXPECT_NE(ComponentManager::getComponentDefProperty(FixedSymbolize(c.name), property), nullptr) << property;
    }
    const FixedSymbol info = S("AchievementInfo");
    // These exist on the live component but not in its definition: they are read or called at run
    // time and never written to a file.
    for (const char* live : {"achievementReached", "achievementValue", "achievementMax", "clear"}) {
        EXPECT_NE(ComponentManager::getComponentProperty(info, live), nullptr) << live;
        EXPECT_EQ(ComponentManager::getComponentDefProperty(info, live), nullptr) << live;
    }
    EXPECT_EQ(ComponentManager::getComponentProperty(S("AchievementReached"), "condition")->typeId(), 72);
}

TEST_F(AchievementTest, AnAchievementUnlocksQueriesAndClearsItsId)
{
    Node* n = load(R"(<node name="n"><Achievement name="none"/><Achievement name="buzz" id="ACH_BUZZ"/></node>)");
    start();
    Achievement* none = get<Achievement>(n, "none");
    Achievement* buzz = get<Achievement>(n, "buzz");
    // Called through its property, the way an action is reached by name, and not as a C++ method.
    none->getProperty("achieve")->call(none);
    EXPECT_FALSE(none->achieved());
    // With an empty id, unlocking stops before the store: there isn't even a StoreStats call.
    EXPECT_THAT(fake->calls, IsEmpty());

    buzz->getProperty("achieve")->call(buzz);
    EXPECT_THAT(fake->calls, ElementsAre("SetAchievement ACH_BUZZ", "StoreStats"));
    // The answer comes from the table of the store, which the test fills by hand; the unlock call
    // alone is not what is being read back.
    fake->storeAchievements["ACH_BUZZ"] = true;
    EXPECT_TRUE(buzz->achieved());
    fake->calls.clear();
    buzz->getProperty("clear")->call(buzz);
    none->clear(); // also with an empty id
    EXPECT_THAT(fake->calls, ElementsAre("ClearAchievement ACH_BUZZ", "StoreStats", "ClearAchievement ", "StoreStats"));
}

TEST_F(AchievementTest, AStatReportsItsValueFromSceneLoadOnAndCountsByItsIncrement)
{
    Node* n = load(R"(<node name="n"><AchievementStat id="kills" increment="5" event="hit"/></node>)");
    AchievementStat* stat = get<AchievementStat>(n);
    // Setting 2 and then 0 leaves the value where it began, so the first report at start is 0.
    stat->setValue(2); // before scene load: stored, not reported
    stat->setValue(0);
    EXPECT_THAT(statCalls(), IsEmpty());
    start();
    for (int i = 0; i < 3; ++i)
        fire(n, "hit");
    // One report at the start and one per event, each with the new total and not the step: 0, then
    // 5, 10 and 15.
    EXPECT_THAT(statCalls(), ElementsAre("SetStat kills 0", "SetStat kills 5", "SetStat kills 10", "SetStat kills 15"));
    EXPECT_EQ(stat->value(), 15);
    // A direct trigger counts by the same increment as an event.
    stat->trigger();
    EXPECT_EQ(stat->value(), 20);
    // Not persistent: the statistics manager never heard of it.
    EXPECT_EQ(stats->achievementValue(S("kills")), -1);
}

TEST_F(AchievementTest, APersistentStatGoesOnFromTheManagersValueWhichNeverDrops)
{
    // The third argument is the maximum; here it is 0.
    stats->registerAchievement(S("kills"), S("Kills"), 0, 2);
    stats->setAchievementValue(S("kills"), 12);
    Node* n = load(R"(<node name="n"><AchievementStat id="kills" persistent="true" event="hit"/>
                      <AchievementStat name="fresh" id="laps" persistent="true" value="4"/></node>)");
    start();
    fire(n, "hit");
    // At the start each statistic takes the value of the manager and reports it: 12 for kills, and
    // 0 for laps, whose id is new. The event then adds the default increment of 1, which gives 13
    // on both sides.
    EXPECT_THAT(statCalls(), ElementsAre("SetStat kills 12", "SetStat laps 0", "SetStat kills 13"));
    EXPECT_EQ(stats->achievementValue(S("kills")), 13);

    // Set lower: the manager keeps its value, the store gets the lower one.
    fake->calls.clear();
    get<AchievementStat>(n)->setValue(5);
    EXPECT_EQ(stats->achievementValue(S("kills")), 13);
    EXPECT_THAT(statCalls(), ElementsAre("SetStat kills 5"));

    // An id the manager did not know is registered per session, from 0.
    const AchievementData& laps = stats->achievements().at(S("laps"));
    EXPECT_EQ(laps.scope, 0);
    EXPECT_EQ(laps.maxValue, 0);
    // The 4 from the scene gives way to the 0 of the manager: for a persistent statistic the
    // manager's value wins at the start.
    EXPECT_EQ(get<AchievementStat>(n, "fresh")->value(), 0);
}

TEST_F(AchievementTest, AUniqueStatReportsTheConsumedObjectsOfItsTemplate)
{
    UniqueObjectManager* registry = the<UniqueObjectManager>();
    // The path tells the objects apart and the template name groups them. Three shards and one orb
    // are consumed before the scene starts, so the first report already has something to count.
    auto consume = [&](const char* path, const char* templateName) {
        registry->consumeObject(UniqueObjectInfo(S("alpha"), S(path), S(templateName)));
    };
    consume("a", "shard");
    consume("b", "shard");
    consume("c", "shard");
    consume("d", "orb");
    Node* n = load(R"(<node name="n"><AchievementUniqueStat id="shards" templateName="shard" event="count"/>
                      <AchievementUniqueStat name="silent" templateName="shard"/></node>)");
    AchievementUniqueStat* stat = get<AchievementUniqueStat>(n);
    start();
    EXPECT_EQ(stat->value(), 3);
    // Consuming another shard raises the value without any event on the node.
    consume("e", "shard");
    EXPECT_EQ(stat->value(), 4);
    consume("f", "orb");
    fire(n, "count");
    EXPECT_EQ(stat->value(), 4);
    // The component without an id counts too but reports nothing.
    EXPECT_EQ(get<AchievementUniqueStat>(n, "silent")->value(), 4);
    // First 3 from the start, then 4 for the new shard. The last call repeats 4: neither the orb
    // nor the event adds to the count, they lead to no more than one further report.
    EXPECT_THAT(statCalls(), ElementsAre("SetStat shards 3", "SetStat shards 4", "SetStat shards 4"));

    // The count is not saved with the component.
    stat->setDef(stat->createDef());
    TiXmlElement parent("node");
    ASSERT_TRUE(stat->saveToXml(&parent, true));
    const TiXmlElement* element = parent.FirstChildElement("AchievementUniqueStat");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Attribute("value"), nullptr);
    EXPECT_STREQ(element->Attribute("templateName"), "shard");
}

TEST_F(AchievementTest, AnAchievementEventAddsItsValueAndAnnouncesOnce)
{
    stats->registerAchievement(S("levels"), S("Levels"), 0, 2);
    stats->setAchievementValue(S("levels"), 4);
    Node* n = load(R"(<node name="n"><AchievementEvent achievementName="levels" event="go"/>
                      <AchievementEvent name="down" achievementName="levels" value="-3" event="back"/></node>)");
    start();
    // Registering, setting and starting may have announced changes already, so the counting begins
    // here.
    changes = 0;
    fire(n, "go");
    // The component without a value adds 1: 4 + 1 = 5.
    EXPECT_EQ(stats->achievementValue(S("levels")), 5);
    EXPECT_EQ(changes, 1);
    fire(n, "back");
    // 5 - 3 = 2. A negative step does lower the value, whereas setting a persistent statistic
    // lower leaves the manager's value alone.
    EXPECT_EQ(stats->achievementValue(S("levels")), 2);
    EXPECT_THAT(fake->calls, IsEmpty()); // nothing towards the store
}

TEST_F(AchievementTest, ATimerAddsTheWholeSecondsSinceItsLastStart)
{
    stats->registerAchievement(S("flight"), S("Flight"), 0, 2);
    Node* n = load(R"(<node name="n"><AchievementTimer achievementName="flight" event="up" endEvent="down"/></node>)");
    start();
    Korrin* korrin = the<Korrin>();
    // The timer reads the game time, which the test sets by hand, so no real time has to pass.
    korrin->setCurrentTime(5.0);
    fire(n, "down"); // before any start
    EXPECT_EQ(stats->achievementValue(S("flight")), 0);

    korrin->setCurrentTime(10.0);
    fire(n, "up");
    korrin->setCurrentTime(13.9);
    fire(n, "down");
    // 13.9 - 10 is 3.9, of which the 3 whole seconds are added.
    EXPECT_EQ(stats->achievementValue(S("flight")), 3);
    korrin->setCurrentTime(15.5);
    fire(n, "down"); // again from the same start
    // An end doesn't use up the start: 15.5 - 10 gives 5 more, counted from 10 again and not from
    // the previous end, so 3 + 5 = 8. A pair of ends after one start therefore counts the first
    // stretch twice.
    EXPECT_EQ(stats->achievementValue(S("flight")), 8);

    // A start at game time 0 never adds.
    korrin->setCurrentTime(0.0);
    fire(n, "up");
    korrin->setCurrentTime(20.0);
    fire(n, "down");
    // Time 0 doubles as the mark for "not started", so the 20 seconds that follow are not counted.
    EXPECT_EQ(stats->achievementValue(S("flight")), 8);

    // The end event can move.
    get<AchievementTimer>(n)->setEndEvent(Symbolize("land"));
    korrin->setCurrentTime(30.0);
    fire(n, "up");
    korrin->setCurrentTime(32.0);
    fire(n, "down");
    fire(n, "land");
    // Only "land" counts now: 32 - 30 = 2 on top of 8. If "down" were still connected, the result
    // would be 12.
    EXPECT_EQ(stats->achievementValue(S("flight")), 10);
}

TEST_F(AchievementTest, InfoReadsTheValueOnEveryReadAndClearsIt)
{
    stats->registerAchievement(S("orbs"), S("Orbs"), 3, 2);
    Node* n = load(R"(<node name="n"><AchievementInfo name="unknown" achievementName="nothing"/>
                      <AchievementInfo name="orbs" achievementName="orbs"/></node>)");
    start();
    // Reads through the property and as text, so each call asks anew, as a display bound to the
    // property would.
    auto read = [](Component* c, const char* property) {
        std::string text;
        c->getProperty(property)->getString(c, text);
        return text;
    };
    AchievementInfo* unknown = get<AchievementInfo>(n, "unknown");
    // For an unknown name, value and maximum are both -1. They are equal, yet it does not count as
    // reached.
    EXPECT_EQ(read(unknown, "achievementValue"), "-1");
    EXPECT_EQ(read(unknown, "achievementMax"), "-1");
    EXPECT_EQ(read(unknown, "achievementReached"), "false");

    AchievementInfo* orbs = get<AchievementInfo>(n, "orbs");
    // The value is changed in the manager and not on the component, so the reads below would show
    // a copy kept since the start. With a maximum of 3, a value of 3 is enough to count as
    // reached.
    stats->setAchievementValue(S("orbs"), 3);
    EXPECT_EQ(read(orbs, "achievementValue"), "3");
    EXPECT_EQ(read(orbs, "achievementMax"), "3");
    EXPECT_EQ(read(orbs, "achievementReached"), "true");
    orbs->getProperty("clear")->call(orbs);
    EXPECT_EQ(stats->achievementValue(S("orbs")), 0);
    EXPECT_FALSE(orbs->achievementReached());
}

TEST_F(AchievementTest, ReachedSendsItsEventOnEachChangeThatMeetsTheCondition)
{
    stats->registerAchievement(S("orbs"), S("Orbs"), 0, 2);
    stats->registerAchievement(S("other"), S("Other"), 0, 2);
    stats->setAchievementValue(S("orbs"), 8);
    stats->setAchievementValue(S("other"), 50);
    // The second component names neither condition nor event and so tests the defaults, "equal"
    // and "reached". The last one meets its condition but has an empty event name.
    Node* n = load(R"(<node name="n">
        <AchievementReached name="more" achievementName="orbs" condition="more than" value="9" event="many"/>
        <AchievementReached name="equal" achievementName="orbs" value="10"/>
        <AchievementReached name="less" achievementName="orbs" condition="less than" value="9" event="few"/>
        <AchievementReached name="unequal" achievementName="orbs" condition="not equal" value="10" event="notTen"/>
        <AchievementReached name="silent" achievementName="orbs" condition="not equal" value="10" event=""/>
        </node>)");
    start();
    std::map<std::string, int> got;
    struct Count {
        int* n;
        void on(void*) { ++*n; }
    };
    // Each counter is connected by address, so it is allocated on its own and stays in place when
    // the vector grows. The int it points to is safe as well, because a std::map doesn't move its
    // entries on insertion.
    std::vector<std::unique_ptr<Count>> counters;
    for (const char* e : {"many", "reached", "few", "notTen"}) {
        counters.push_back(std::make_unique<Count>(Count{&got[e]}));
        event(n, e)->connectMethod<Count, &Count::on>(counters.back().get());
    }
    // The value goes from 8 to 9, 10 and 11, and the conditions are tested after each change. A
    // condition that goes on holding sends its event again, so "more than 9" counts twice.
    stats->addAchievementValue(S("orbs"), 1); // 9
    stats->addAchievementValue(S("other"), 1);
    stats->addAchievementValue(S("orbs"), 1); // 10
    stats->addAchievementValue(S("orbs"), 1); // 11
    EXPECT_EQ(got["many"], 2);    // at 10 and 11, not for "other"
    EXPECT_EQ(got["reached"], 1); // the default event, at 10
    // The value of 8 did meet "less than 9" at the start, but no change came while it did, and the
    // first one makes it 9.
    EXPECT_EQ(got["few"], 0);
    EXPECT_EQ(got["notTen"], 2); // at 9 and 11 (the empty event sends nothing)
}

TEST_F(AchievementTest, BitsSetAndTestSingleBitsBelow32)
{
    stats->registerAchievement(S("keys"), S("Keys"), 0, 2);
    Node* n = load(R"(<node name="n"><AchievementBits achievementName="keys"/></node>)");
    start();
    AchievementBits* bits = get<AchievementBits>(n);
    changes = 0;
    bits->setBit(3);
    // Bits 0 to 31 are what the value has room for; a higher number changes nothing and reads as
    // not set.
    bits->setBit(32);
    EXPECT_TRUE(bits->isBitSet(3));
    EXPECT_FALSE(bits->isBitSet(4));
    EXPECT_FALSE(bits->isBitSet(32));
    // Bit 3 alone is 1 << 3 = 8, so the attempt at bit 32 left no trace in the value.
    EXPECT_EQ(stats->achievementValue(S("keys")), 8);
    // Setting a bit does not announce a change, unlike adding to a value, so listeners for changes
    // don't hear of it.
    EXPECT_EQ(changes, 0);
}

} // namespace
