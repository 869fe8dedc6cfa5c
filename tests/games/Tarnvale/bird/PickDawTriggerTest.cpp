// A daw bound to the nearest of the level's territories: its observer's
// trigger, its home, its two fixture-mask setters and its roaming group,
// picked when the scene has loaded and again when it is spawned or let go.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/PickDawTrigger.h"
#include "Tarnvale/creatures/CreaturesObserver.h"
#include "components/ai/NavigateHomeBehaviour.h"
#include "components/ai/WayPointBehaviour.h"
#include "components/logic/EventPropertyTyped.h"
#include "components/logic/Trigger.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// What the daw is bound to, one field each.
struct PickDawBinding {
    // An empty string stands for a companion the daw lacks, or for an observer without triggers,
    // because bindingOf() fills only what it finds.
    std::string trigger, home, enterPath, leftPath, group;
    bool operator==(const PickDawBinding&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PickDawBinding; a failed comparison then prints all five values.
void PrintTo(const PickDawBinding& b, std::ostream* os)
{
    *os << "{" << b.trigger << ", " << b.home << ", " << b.enterPath << ", " << b.leftPath << ", " << b.group << "}";
}

class PickDawTriggerTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }
    void TearDown() override
    {
        EnvironmentTest::TearDown();
        // The templates sit in a shared manager, so a leftover "dawTriggers" would spoil the check
        // that starts without any template.
        the<KRN::TemplateManager>()->clear();
    }

    // The template "dawTriggers": an area with its trigger.
    static void territoryTemplate()
    {
        TiXmlDocument document;
        document.Parse(R"(<root><node templateName="dawTriggers">
            <Box2dBody bodyType="static"/><Path points="-2 -2, 2 -2, 2 2, -2 2"/>
            <Box2dFixture name="attackFixture" collisionCategory="environment" collisionMask="player"/>
            <Trigger name="attackTrigger" fixture="attackFixture"/></node></root>)");
        the<KRN::TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(),
                                                KRN::FixedSymbolize("level"));
    }
    static KRN::Node* territory(const std::string& name, KRN::V2f p)
    {
        // The reference needs territoryTemplate() to have run first. The name goes into the XML
        // unescaped, so it must hold no quotes or markup.
        return load("<node name=\"" + name + "\" ref=\"dawTriggers\" position=\"" + std::to_string(p.x) + " " +
                    std::to_string(p.y) + "\"/>");
    }
    // A daw at p with all five companions (or those given) and the picker.
    static KRN::Node* daw(KRN::V2f p, const std::string& companions = allCompanions(), const char* picker = "")
    {
        // The picker comes after its companions in the node, and its argument is raw attribute
        // text such as active="false". The tests read the binding as soon as this returns, so
        // territories have to be loaded before the daw.
        return load("<node name=\"daw\" position=\"" + std::to_string(p.x) + " " + std::to_string(p.y) + "\">" +
                    companions + "<PickDawTrigger " + picker + "/></node>");
    }
    static std::string allCompanions()
    {
        // These starting values are the ones untouched() lists; change both together.
        return R"(<WorldView/><CreaturesObserver name="observer" triggers="own"/>
            <NavigateHomeBehaviour home="nowhere"/>
            <EventPropertyFixedSymbolArray name="enterCameraMask" event="enterCamera" path="old"/>
            <EventPropertyFixedSymbolArray name="leftCameraMask" event="leftCamera" path="old"/>
            <PickRandomWayPointBehaviour name="accomplished" group="none"/>)";
    }

    static PickDawBinding bindingOf(const KRN::Node* daw)
    {
        PickDawBinding b;
        // Only the first trigger path is read, so a daw with further triggers would compare equal
        // here.
        if (auto* o = daw->getComponent<CreaturesObserver>(KRN::Symbolize("observer")))
            b.trigger = o->triggers().empty() ? "" : o->triggers()[0].c_str();
        if (auto* h = daw->getComponent<KRN::NavigateHomeBehaviour>())
            b.home = h->home().c_str();
        if (auto* s = daw->getComponent<KRN::EventPropertyFixedSymbolArray>(KRN::Symbolize("enterCameraMask")))
            b.enterPath = s->path().c_str();
        if (auto* s = daw->getComponent<KRN::EventPropertyFixedSymbolArray>(KRN::Symbolize("leftCameraMask")))
            b.leftPath = s->path().c_str();
        if (auto* w = daw->getComponent<KRN::PickRandomWayPointBehaviour>(KRN::Symbolize("accomplished")))
            b.group = w->group().c_str();
        return b;
    }
    static PickDawBinding boundTo(const std::string& name)
    {
        // Both setters are expected to get the same path. For "west" it is
        // ".west:Box2dFixture(attackFixture)/collisionMask", while home and group take the bare
        // name without the dot.
        const std::string mask = "." + name + ":Box2dFixture(attackFixture)/collisionMask";
        return {"." + name + ":Trigger(attackTrigger)", name, mask, mask, name};
    }
    static PickDawBinding untouched() { return {"own", "nowhere", "old", "old", "none"}; }
};

} // namespace

TEST_F(PickDawTriggerTest, TheNearestTerritoryWinsAndOfEqualOnesTheFirstListed)
{
    territoryTemplate();
    // Distances from the daw are 8 against 5, then 5 (3 across, 4 up) against 8, then 5 against 5,
    // and last 0 against 0. The two ties go to the territory loaded first.
    struct Case {
        KRN::V2f first, second;
        const char* chosen;
    };
    // The daw stands at (10, 10).
    for (const Case c : {Case{{18.0f, 10.0f}, {10.0f, 5.0f}, "second"}, Case{{13.0f, 14.0f}, {2.0f, 10.0f}, "first"},
                         Case{{15.0f, 10.0f}, {10.0f, 15.0f}, "first"}, Case{{10.0f, 10.0f}, {10.0f, 10.0f}, "first"}}) {
        KRN::Node* first = territory("first", c.first);
        KRN::Node* second = territory("second", c.second);
        KRN::Node* bird = daw({10.0f, 10.0f});
        EXPECT_EQ(bindingOf(bird), boundTo(c.chosen)) << c.first.x << " " << c.first.y;
        // The observer found that territory's trigger and listens to it.
        const std::vector<KRN::Trigger*> watched =
            bird->getComponent<CreaturesObserver>()->resolvedTriggers();
        ASSERT_EQ(watched.size(), 1u);
        // Both territories carry a trigger of the same name, so only its owner tells which one was
        // resolved.
        EXPECT_EQ(watched[0]->owner(), std::string(c.chosen) == "first" ? first : second);
        // Everything must go before the next round, since the names repeat. A "second" left at
        // (10, 5) would be 5 away and tie with the next round's "first".
        for (KRN::Node* n : {bird, first, second})
            KRN::NodeManager::destroy(n, false);
    }
}

TEST_F(PickDawTriggerTest, NothingChangesWithoutTerritoriesOrWhileInactive)
{
    // This has to run before territoryTemplate(), the only step that brings the template in.
    EXPECT_EQ(bindingOf(daw({0.0f, 0.0f})), untouched()) << "no template";
    territoryTemplate();
    EXPECT_EQ(bindingOf(daw({0.0f, 0.0f})), untouched()) << "a template without territories";
    // Gives the inactive daw a territory to pick, so that its unchanged values are not merely due
    // to an empty level.
    territory("far", {50.0f, 0.0f});
    KRN::Node* idle = daw({0.0f, 0.0f}, allCompanions(), "active=\"false\"");
    EXPECT_EQ(bindingOf(idle), untouched()) << "inactive";
    send(idle, "onDetach", nullptr);
    EXPECT_EQ(bindingOf(idle), untouched()) << "inactive";
}

TEST_F(PickDawTriggerTest, ReleasedOrSpawnedElsewhereItRebinds)
{
    territoryTemplate();
    territory("west", {-20.0f, 0.0f});
    territory("east", {20.0f, 0.0f});
    // West is about 5.8 away and east about 35.1. At (16, 3) east is 5 away and west about 36.1,
    // and at (-30, 0) west is 10 away and east 50.
    KRN::Node* bird = daw({-15.0f, 3.0f});
    ASSERT_EQ(bindingOf(bird), boundTo("west"));
    bird->setPosition({16.0f, 3.0f}); // carried east
    EXPECT_EQ(bindingOf(bird), boundTo("west")) << "only an event picks again";
    send(bird, "onDetach", nullptr);
    EXPECT_EQ(bindingOf(bird), boundTo("east"));
    bird->setPosition({-30.0f, 0.0f});
    send(bird, "spawned", nullptr);
    EXPECT_EQ(bindingOf(bird), boundTo("west"));
}

TEST_F(PickDawTriggerTest, MissingCompanionsAreSkippedTheOthersSet)
{
    territoryTemplate();
    territory("home", {3.0f, 4.0f});
    // No observer, no setters; a way-point behaviour of another name is left.
    KRN::Node* bird = daw({0.0f, 0.0f}, R"(<NavigateHomeBehaviour home="nowhere"/>
        <PickRandomWayPointBehaviour name="routine" group="none"/>
        <PickRandomWayPointBehaviour name="accomplished" group="none"/>)");
    PickDawBinding expected = boundTo("home");
    // bindingOf() reports missing components as empty strings, hence the blanks in an otherwise
    // full binding.
    expected.trigger = expected.enterPath = expected.leftPath = "";
    EXPECT_EQ(bindingOf(bird), expected);
    // bindingOf() reads only "accomplished", so this one is checked by itself. It is listed first
    // in the node, where a lookup by type alone could hit it.
    EXPECT_EQ(bird->getComponent<KRN::PickRandomWayPointBehaviour>(KRN::Symbolize("routine"))->group(),
              KRN::Symbolize("none"));
}

TEST_F(PickDawTriggerTest, LongTerritoryNamesAreCutAt255Characters)
{
    territoryTemplate();
    // With the leading dot, 254 letters make up the 255 characters, so the part from ":Trigger" on
    // is lost entirely from the trigger path. Home and group keep all 300 letters.
    const std::string name(300, 't');
    territory(name, {1.0f, 0.0f});
    const PickDawBinding b = bindingOf(daw({0.0f, 0.0f}));
    EXPECT_EQ(b.home, name) << "the name itself is not formatted";
    EXPECT_EQ(b.group, name);
    EXPECT_EQ(b.trigger, "." + name.substr(0, 254));
    EXPECT_EQ(b.enterPath, "." + name.substr(0, 254));
}

} // namespace KorrinGames::Test
