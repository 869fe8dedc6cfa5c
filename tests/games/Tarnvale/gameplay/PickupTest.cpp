// The pick-up over a real trigger on its root: who collects, once, and the
// refresh after its time.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/gameplay/Pickup.h"
#include "core/EventManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Behind a Pickup on its node: hears the node's "refresh" from its own
// allocation on, which ears attached after the load would miss.
class PickupTestListener : public KRN::Component {
    KRN_COMPONENT(PickupTestListener, KRN::Component, 0)
public:
    // The connection is made at the Allocated stage because the load may send "refresh" in a later
    // stage. Clearing first makes payloads hold only what was heard since this allocation, and a
    // component without an owner connects to nothing.
    void init(void* data, KRN::InitStage::Enum stage) override
    {
        Super::init(data, stage);
        if (stage == KRN::InitStage::Allocated) {
            payloads.clear();
            if (owner())
                the<KRN::EventManager>()
                    ->getEvent(owner(), "refresh")
                    ->connectMethod<PickupTestListener, &PickupTestListener::hear>(this);
        }
    }
    void hear(void* payload) { payloads.push_back(payload); }
    std::vector<void*> payloads;
};
KRN_REGISTER_COMPONENT(PickupTestListener)

} // namespace

class PickupTest : public EnvironmentTest {
protected:
    // A bush 2 wide at x whose child "berry" is the pick-up; its root's events heard.
    Pickup* bush(float x, const std::string& pickup)
    {
        // The trigger sits on the root and the Pickup on the child, so a collection has to find
        // its way from one node to the other. The name takes the whole part of x: 10 gives
        // "bush10".
        root = load("<node name=\"bush" + std::to_string(int(x)) + "\" position=\"" + std::to_string(x) + R"( 0">
            <Box2dBody bodyType="static"/><Path points="-1 -1, 1 -1, 1 1, -1 1"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger/>
            <node name="berry"><Pickup )" + pickup + "/></node></node>");
        // The ears attach only after load has returned, so events sent during the load are missing
        // from the counts.
        ears.listen(root, {"collected", "refresh"});
        return root->getChild(KRN::Symbolize("berry"), false)->getComponent<Pickup>();
    }
    // A floating body named `name` at (x, 0); inside a "bag" node when asked.
    static KRN::Node* visitor(const std::string& name, float x, bool inBag = false)
    {
        // The mask names only "environment", so visitors pass through each other and several can
        // stand inside one bush at the same spot.
        const std::string body = "<node name=\"" + name + "\" position=\"" + std::to_string(x) + R"( 0">
            <Box2dBody gravityScale="0"/><Path points="-0.2 -0.2, 0.2 -0.2, 0.2 0.2, -0.2 0.2"/>
            <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/></node>)";
        if (!inBag)
            return load(body);
        KRN::Node* bag = load("<node name=\"bag\">" + body + "</node>");
        return bag->getChild(KRN::Symbolize(name.c_str()), false);
    }
    // Each frame runs three ticks before its endFrame, so contacts are made before the frame's
    // time passes. 90 frames hand endFrame 1.5 s in all.
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            ticks(3);
            endFrame(1.0 / 60.0);
        }
    }
    static double now() { return the<KRN::GameClock>()->gameTime(); }
    // 50 up is far outside a bush, which reaches from -1 to 1.
    static void moveAway(KRN::Node* node) { bodyOf(node)->setPosition(KRN::V2f(0.0f, 50.0f)); }
    size_t count(const char* name) const { return size_t(std::count(ears.names.begin(), ears.names.end(), name)); }

    KRN::Node* root = nullptr;
    EnvironmentEars ears;
};

TEST_F(PickupTest, ItsPropertiesAndTheirSavedTwin)
{
    EXPECT_EQ(classPropertyNames("Pickup"), (std::vector<std::string>{"refreshTime", "collected", "node"}));
    // "collected" is readable on the component but absent from the Def, so it is state of the
    // running game and not a stored setting.
    EXPECT_EQ(classPropertyNames("Pickup::Def"), (std::vector<std::string>{"refreshTime", "node"}));
    EXPECT_EQ(Pickup::Def().refreshTime, 0.0f);
}

// A load announces the fresh pick-up once, after every part of its node is
// there: a companion listed behind it hears it.
TEST_F(PickupTest, ALoadedPickupIsAnnouncedOnceToCompanionsListedAfterIt)
{
    TiXmlDocument document;
    document.Parse(R"(<node name="berry"><Pickup/><PickupTestListener/></node>)");
    KRN::Node* node = KRN::NodeManager::createFromXml(document.FirstChildElement(), KRN::FixedSymbolize("level"));
    ASSERT_NE(node, nullptr);
    const auto* listener = node->getComponent<PickupTestListener>();
    // One payload means the announcement came after the listener's own allocation and no later
    // stage repeated it.
    ASSERT_EQ(listener->payloads.size(), 1u);
    EXPECT_EQ(listener->payloads[0], node->getComponent<Pickup>());
}

TEST_F(PickupTest, TwoIntrudersInOneTickCollectOnce)
{
    Pickup* pickup = bush(0.0f, "");
    // The bodies span -0.7 to -0.3 and 0.3 to 0.7, so both lie within the bush from the start and
    // enter in the same tick.
    visitor("a", -0.5f);
    visitor("b", 0.5f);
    frames(2);
    EXPECT_TRUE(pickup->collected());
    EXPECT_EQ(ears.names, std::vector<std::string>{"collected"});
    EXPECT_EQ(ears.payloads, std::vector<void*>{pickup});
}

TEST_F(PickupTest, OnlyAnIntruderOfItsOwnNameCollects)
{
    Pickup* pickup = bush(0.0f, R"(node="feather")");
    visitor("crow", 0.0f);
    frames(2);
    EXPECT_FALSE(pickup->collected());
    // Its full name is "bag.feather"; its own name counts.
    visitor("feather", 0.0f, true);
    frames(2);
    EXPECT_TRUE(pickup->collected());
    EXPECT_EQ(count("collected"), 1u);
}

TEST_F(PickupTest, RefreshesItsTimeAfterEachCollection)
{
    struct Case {
        const char* what;
        const char* pickup;
        size_t collections, refreshes;
    };
    const Case cases[] = {
        {"refreshTime 0: once per load", R"(refreshTime="0")", 1, 0},
        {"refreshTime 2: again after each refresh", R"(refreshTime="2")", 2, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The ears are shared by the cases and the counts run over all names heard, so each case
        // starts from an empty list.
        ears.clear();
        // Bushes stand 10 apart because the earlier one stays loaded: the second covers 9 to 11,
        // clear of the first at -1 to 1.
        const float x = 10.0f * float(i);
        Pickup* pickup = bush(x, c.pickup);
        KRN::Node* first = visitor("first" + std::to_string(i), x);
        frames(2);
        // Read after two frames, this can be up to two frames later than the collection itself.
        // The wait to 1.9 therefore ends at most about 1.95 s after it, still short of 2, and the
        // wait to 2.05 ends surely past it.
        const double collectedAt = now();
        bool collected = false;
        ASSERT_TRUE(pickup->owner()->getPropertyValue("Pickup", "collected", &collected));
        EXPECT_TRUE(collected);
        // The first visitor leaves before the refresh, so the second collection can only come from
        // the new one.
        moveAway(first);
        while (now() < collectedAt + 1.9)
            frames(1);
        EXPECT_EQ(count("refresh"), 0u);
        while (now() < collectedAt + 2.05)
            frames(1);
        EXPECT_EQ(count("refresh"), c.refreshes);
        pickup->owner()->getPropertyValue("Pickup", "collected", &collected);
        // Without a refresh the pick-up stays collected; after one it is free again, which lets
        // the second visitor raise the count to 2.
        EXPECT_EQ(collected, c.refreshes == 0);
        visitor("second" + std::to_string(i), x);
        frames(2);
        EXPECT_EQ(count("collected"), c.collections);
    }
}

TEST_F(PickupTest, AnInactivePickupIgnoresIntrudersUntilActiveAgain)
{
    Pickup* pickup = bush(0.0f, "");
    pickup->setActive(false);
    visitor("early", 0.0f);
    frames(2);
    EXPECT_FALSE(pickup->collected());
    pickup->setActive(true);
    // Activation does not look for bodies already inside. Only an entry made while active
    // collects, so "early" never counts although it stays in the area.
    frames(2);
    EXPECT_FALSE(pickup->collected()) << "the one inside entered before";
    visitor("late", 0.0f);
    frames(2);
    EXPECT_TRUE(pickup->collected());
    EXPECT_EQ(count("collected"), 1u);
}

TEST_F(PickupTest, APickupDestroyedBeforeItsRefreshSendsNone)
{
    Pickup* pickup = bush(0.0f, R"(refreshTime="1")");
    visitor("taker", 0.0f);
    frames(2);
    ASSERT_TRUE(pickup->collected());
    // The handle is copied while the pick-up lives, since the task is asked about after the
    // component is gone.
    const KRN::PoolHandle task = pickup->refreshTask();
    ASSERT_TRUE(the<KRN::TaskManager>()->isPending(task));
    // Only the "berry" child goes. The root with the ears stays, so a refresh still sent there
    // would be heard.
    KRN::NodeManager::destroy(pickup->owner(), false);
    // 90 frames are 1.5 s, past the refresh time of 1 s.
    frames(90);
    EXPECT_EQ(count("refresh"), 0u);
    // The task is gone from the manager too, not merely silent.
    EXPECT_FALSE(the<KRN::TaskManager>()->isValid(task));
}

} // namespace KorrinGames::Test
