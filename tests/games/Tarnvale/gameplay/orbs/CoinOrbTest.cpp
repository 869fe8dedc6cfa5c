// Coin orbs and the bird's coin-orb dispenser: the coins and lives a
// collection gives, and the two spills (for the revival, and the coins held).
#include "games/Tarnvale/gameplay/DispensibleFixture.h"

#include "Tarnvale/gameplay/RevivalDirector.h"
#include "Tarnvale/gameplay/orbs/CoinOrb.h"
#include "Tarnvale/gameplay/orbs/CoinOrbDispenser.h"
#include "actions/ActionManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>

namespace KorrinGames::Test {

namespace {

// Loads a "coin" template, builds a bird around it, and drives both through events and physics
// ticks, then checks the session's coin and life counts, the live orb nodes, their velocities and
// the notices given. A spill starts with an event sent to the bird: with lives left the orbs go to
// the RevivalDirector and the coins stay, without lives the held coins themselves become orbs. The
// coin and life counts are static session data, so a test sets the ones it depends on before it
// acts. Orbs are found again by pool handle or by scanning the active nodes, because collecting
// one destroys its node.
class CoinOrbTest : public DispensibleTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the larger fixture limit and the rebuilt pools, and
        // only then the template. Rebuilding the pools later would pull them from under anything
        // already made from them.
        DispensibleTest::SetUp();
        // Room for 80 orbs of two fixtures each.
        KRN::ComponentManager::setSavedMaxAllocations(KRN::Box2dFixture::_info.type, 100);
        KRN::ComponentManager::recreatePools();
        the<KRN::ActionManager>()->init();
        TiXmlDocument document;
        // The template carries two fixtures, so an orb costs two places in the fixture pool. The
        // pool test below counts on that. Gravity is off, so a velocity read after a spill is the
        // launch velocity alone.
        document.Parse(R"(<root><node templateName="coin"><Box2dBody gravityScale="0"/>
            <Path points="0.2 0, 0 0.2, -0.2 0, 0 -0.2"/>
            <Box2dFixture name="environment" shapeType="circle" density="1"
                collisionCategory="environment,dynamic" collisionMask="player"/>
            <CoinOrb/><Box2dFixture name="pusher" shapeType="circle" density="0" sensor="true"
                collisionCategory="dynamic" collisionMask="dynamic"/><Trigger name="pusherTrigger" fixture="pusher"/>
            <Box2dRopeJoint autoConfigure="false" autoCreate="false" attachToWorld="false"/></node></root>)");
        Singleton<KRN::TemplateManager>::instance()->parseScene(document.RootElement()->FirstChildElement(),
                                                                KRN::FixedSymbolize("level"));
    }
    void TearDown() override
    {
        // Running actions are killed and the manager is given one pass of no duration before the
        // base tears the scene down, so no action is still playing on nodes that are about to go.
        // The templates are cleared last, which keeps "coin" out of the next test.
        the<KRN::ActionManager>()->killAll();
        the<KRN::ActionManager>()->advance(0.0f, 0.0f);
        DispensibleTest::TearDown();
        Singleton<KRN::TemplateManager>::instance()->clear();
    }
    static void collect(KRN::Node* item)
    {
        // The limit of 120 ticks turns an orb that is never reached into a failed test instead of
        // an endless loop.
        for (int i = 0; i < 120 && fixtureOf(item)->active(); ++i)
            gameTick();
        // A fatal failure here returns from this helper only. The calling test goes on with its
        // own checks.
        ASSERT_FALSE(fixtureOf(item)->active()) << "collected";
        endFrame(0.0);
    }
    // The bird with the dispenser (and the director unless told not to).
    KRN::Node* makeBird(const char* templateName = "coin", bool director = true)
    {
        return makePlayer(50.0f, std::string(R"(<CoinOrbDispenser templateName=")") + templateName +
                                     R"(" event="dispenseCoinOrbs" spawnSpeed="10"/>)" +
                                     (director ? "<RevivalDirector/>" : ""));
    }
    // Every live node with a CoinOrb.
    static std::vector<KRN::Node*> coinOrbs()
    {
        std::vector<KRN::Node*> all, out;
        KRN::NodeManager::nodes().getActiveElementArray(all);
        for (KRN::Node* node : all)
            if (node->getComponent<CoinOrb>())
                out.push_back(node);
        return out;
    }
};

} // namespace

TEST_F(CoinOrbTest, RegistersItsProperties)
{
    // Takes the last n names, since the inherited properties are listed before the class's own.
    // The list must hold at least n names. The cast keeps the iterator offset signed.
    auto tail = [](std::vector<std::string> names, size_t n) {
        return std::vector<std::string>(names.end() - long(n), names.end());
    };
    EXPECT_EQ(tail(classPropertyNames("CoinOrb::Def"), 2), (std::vector<std::string>{"amount", "reviving"}));
    EXPECT_EQ(tail(classPropertyNames("CoinOrbDispenser::Def"), 2),
              (std::vector<std::string>{"event", "spawnSpeed"}));
}

// 80 coins make a life, one per orb at most; the events in order.
TEST_F(CoinOrbTest, CollectedCoinsAddUpToLives)
{
    struct Case {
        uint32_t coinsBefore, amount, coinsAfter;
        int livesAfter;
        bool lifeUp;
    };
    // 79 + 1 makes exactly 80, so a life is given and 0 coins remain. 0 + 200 gives one life only
    // and leaves 120, although 80 would fit twice. 10 + 5 stays below 80. In the last case the sum
    // would pass the 32-bit range: it stops at 4294967295, and taking 80 off leaves 4294967215.
    for (const Case& c : {Case{79, 1, 0, 3, true}, Case{0, 200, 120, 3, true}, Case{10, 5, 15, 2, false},
                          Case{4294967290u, 100, 4294967215u, 3, true}}) {
        SCOPED_TRACE(c.coinsBefore);
        SingleplayerSession::progressData.coins = c.coinsBefore;
        SingleplayerSession::progressData.lives = 2;
        KRN::Node* player = makePlayer(50.0f);
        KRN::Node* orb = makeItem(2.0f, 0.0f, "amount=\"" + std::to_string(c.amount) + "\"", "player", "CoinOrb");
        // Both the handle and the component pointer are taken while the orb lives. After the
        // collection the pointer only serves as an address to compare with the payloads, and the
        // handle shows that the node is gone.
        const KRN::PoolHandle h = orb->handle;
        CoinOrb* coin = orb->getComponent<CoinOrb>();
        // Declared inside the loop, so each case starts with an empty record of events.
        EnvironmentEars heard;
        heard.listenGlobal("oneLifeUp");
        heard.listenGlobal("coinCollected");
        heard.listen(player, {"coinCollected"});
        collect(orb);
        EXPECT_EQ(SingleplayerSession::progressData.coins, c.coinsAfter);
        EXPECT_EQ(SingleplayerSession::progressData.lives, c.livesAfter);
        // The same event name is expected twice: first the global one with the CoinOrb as payload,
        // then the one on the player with the orb's node.
        std::vector<std::string> expected{"coinCollected", "coinCollected"};
        std::vector<void*> payloads{coin, orb};
        if (c.lifeUp) {
            // The life is announced before the coins, so its name and payload go to the front of
            // both lists. The two lists must stay in step, index by index.
            expected.insert(expected.begin(), "oneLifeUp");
            payloads.insert(payloads.begin(), coin);
        }
        EXPECT_EQ(heard.names, expected);
        EXPECT_EQ(heard.payloads, payloads) << "global ones carry the orb, the collector's its node";
        EXPECT_EQ(KRN::NodeManager::getNode(h), nullptr);
        // The bird has to go before the next case makes its own, or two players would compete for
        // the next orb.
        KRN::NodeManager::destroy(player, false);
    }
}

// With lives: 80 orbs at 4.5 degree steps, all at "spawnSpeed", resting
// apart from that and passing through the level, handed to the director.
TEST_F(CoinOrbTest, ASpillWithLivesGivesTheDirectorEightyOrbs)
{
    // One life is enough to choose the revival spill. The 7 coins are there to show that this
    // spill neither uses nor counts them, as 80 orbs come out all the same.
    SingleplayerSession::progressData.lives = 1;
    SingleplayerSession::progressData.coins = 7;
    KRN::Node* bird = makeBird();
    EnvironmentEars heard;
    heard.listen(bird, {"startRecover"});
    // The spill is finished when send returns: the orbs are read straight after it, with no tick
    // or task pass between.
    send(bird, "dispenseCoinOrbs", bird->getComponent<PlayableCharacter>());
    const auto& orbs = bird->getComponent<RevivalDirector>()->orbs();
    ASSERT_EQ(orbs.size(), 80u);
    EXPECT_EQ(heard.names.size(), 1u);
    EXPECT_EQ(SingleplayerSession::progressData.coins, 7u);
    struct Along {
        size_t index;
        KRN::V2f direction;
    };
    // The orb at an index flies at (index + 1) * 4.5 degrees. Index 0 gives 4.5 degrees, so
    // (0.9969, 0.0785). Index 19 gives 20 * 4.5 = 90, straight up. Index 79 gives 360, which is
    // due east again, so the circle closes without a doubled direction.
    for (const Along& a : {Along{0, {0.9969f, 0.0785f}}, Along{19, {0.0f, 1.0f}}, Along{79, {1.0f, 0.0f}}}) {
        SCOPED_TRACE(a.index);
        const KRN::Node* orb = KRN::NodeManager::getNode(orbs[a.index].node);
        ASSERT_NE(orb, nullptr);
        EXPECT_NEAR(bodyOf(orb)->velocity().x, 10.0f * a.direction.x, 1e-3f);
        EXPECT_NEAR(bodyOf(orb)->velocity().y, 10.0f * a.direction.y, 1e-3f);
    }
    for (const auto& parts : orbs) {
        const KRN::Node* orb = KRN::NodeManager::getNode(parts.node);
        EXPECT_NEAR(bodyOf(orb)->velocityLength(), 10.0f, 1e-3f);
        EXPECT_FALSE(fixtureOf(orb)->collisionMaskBits() & GameCategories::environment) << "through the level";
    }
}

// Without lives: one orb per coin at 0.7 to 1.3 times the speed, meeting
// the level while ejected; the coins go to 0. No coins: nothing.
TEST_F(CoinOrbTest, ASpillWithoutLivesScattersTheCoinsHeld)
{
    // A fixed seed makes the random speeds the same in each run. The checks below still test the
    // range and not particular values.
    std::srand(7);
    SingleplayerSession::progressData.lives = 0;
    SingleplayerSession::progressData.coins = 5;
    KRN::Node* bird = makeBird();
    send(bird, "dispenseCoinOrbs", nullptr);
    const std::vector<KRN::Node*> orbs = coinOrbs();
    ASSERT_EQ(orbs.size(), 5u);
    EXPECT_EQ(SingleplayerSession::progressData.coins, 0u);
    // Orbs made from held coins are not part of a revival, so the director must not be given them.
    EXPECT_TRUE(bird->getComponent<RevivalDirector>()->orbs().empty());
    for (const KRN::Node* orb : orbs) {
        const float speed = bodyOf(orb)->velocityLength();
        // With spawnSpeed 10 the range is 10 * 0.7 = 7 to 10 * 1.3 = 13. The small margin allows
        // for float rounding in the length.
        EXPECT_GE(speed, 7.0f - 1e-3f);
        EXPECT_LE(speed, 13.0f + 1e-3f);
        EXPECT_TRUE(fixtureOf(orb)->collisionMaskBits() & GameCategories::environment) << "hits the ground";
    }
    // The first spill set the coins to 0, so a second event has nothing to throw. The count stays
    // at the 5 orbs still lying about.
    send(bird, "dispenseCoinOrbs", nullptr);
    EXPECT_EQ(coinOrbs().size(), 5u) << "no coins, nothing more";
}

// An orb out of a spawner that is not the bird is thrown out as usual.
TEST_F(CoinOrbTest, AnOrbFromAnotherSpawnerIsEjectedAsUsual)
{
    std::srand(3);
    // With a life left, an orb from the bird's dispenser would belong to a revival. This shows
    // that the life count alone does not change how an orb from elsewhere is launched.
    SingleplayerSession::progressData.lives = 1;
    KRN::Node* tree = load(R"(<node name="tree"><SpawnOnEvent templateName="coin" event="shake"/></node>)");
    send(tree, "shake", nullptr);
    const std::vector<KRN::Node*> orbs = coinOrbs();
    ASSERT_EQ(orbs.size(), 1u);
    const float speed = bodyOf(orbs[0])->velocityLength();
    EXPECT_GE(speed, 10.0f - 1e-3f) << "the Dispensible's range";
    EXPECT_LE(speed, 30.0f + 1e-3f);
}

// A spill that cannot go on: one notice, what was not spilled stays.
TEST_F(CoinOrbTest, ASpillThatCannotGoOnEndsWithOneNotice)
{
    {
        SCOPED_TRACE("no template");
        SingleplayerSession::progressData.lives = 0;
        SingleplayerSession::progressData.coins = 5;
        KRN::Node* bird = makeBird("noSuchTemplate");
        send(bird, "dispenseCoinOrbs", nullptr);
        EXPECT_EQ(noticesAbout("CoinOrbDispenser"), 1u);
        // The coins are charged for orbs that really came out. None did, so all 5 remain.
        EXPECT_EQ(SingleplayerSession::progressData.coins, 5u);
        EXPECT_TRUE(coinOrbs().empty());
        KRN::NodeManager::destroy(bird, false);
    }
    {
        SCOPED_TRACE("lives and no director");
        SingleplayerSession::progressData.lives = 1;
        KRN::Node* bird = makeBird("coin", false);
        send(bird, "dispenseCoinOrbs", nullptr);
        // Notices add up over the whole test: one from the scope above and one from this one.
        EXPECT_EQ(noticesAbout("CoinOrbDispenser"), 2u);
        EXPECT_TRUE(coinOrbs().empty());
        KRN::NodeManager::destroy(bird, false);
    }
}

// More orbs than the pools hold: the spill stops at the room left, with one
// notice, and what was not spilled stays.
TEST_F(CoinOrbTest, ASpillStopsAtThePoolsRoom)
{
    struct Case {
        int lives;
        uint32_t coinsBefore, coinsAfter;
    };
    // Without lives the 7 orbs that fit are paid for, so 4000000000 becomes 3999999993. The huge
    // count also shows that the spill ends at the first orb without room and does not go on trying
    // for each coin. With a life the coins are not touched, so 12 stays 12.
    for (const Case& c : {Case{0, 4000000000u, 4000000000u - 7}, Case{1, 12, 12}}) {
        SCOPED_TRACE(c.lives);
        std::srand(5);
        SingleplayerSession::progressData.lives = c.lives;
        SingleplayerSession::progressData.coins = c.coinsBefore;
        // Notices from the first case are still counted in the second, so the check is made
        // against the number before the spill.
        const size_t noticesBefore = noticesAbout("CoinOrbDispenser");
        KRN::Node* bird = makeBird();
        // Room for 7 orbs of two fixtures each, and one fixture over.
        KRN::Node* filler = load(R"(<node name="filler"/>)");
        const KRN::IdPool* fixtures = KRN::ComponentManager::pool(KRN::Box2dFixture::_info.type)->objectPool();
        // The bird must exist before this loop, because its own fixture takes room as well.
        // Stopping at 15 leaves 7 * 2 + 1 places.
        while (fixtures->room() > 15)
            ASSERT_NE(filler->addComponent(KRN::Box2dFixture::_info.type), nullptr);
        send(bird, "dispenseCoinOrbs", bird->getComponent<PlayableCharacter>());
        EXPECT_EQ(coinOrbs().size(), 7u);
        // The seven orbs took 14 of the 15 places. The eighth needs two, and the odd place is
        // still free afterwards, so no half-built orb is left holding it.
        EXPECT_EQ(fixtures->room(), 1u);
        EXPECT_EQ(SingleplayerSession::progressData.coins, c.coinsAfter);
        EXPECT_EQ(noticesAbout("CoinOrbDispenser"), noticesBefore + 1);
        EXPECT_EQ(bird->getComponent<RevivalDirector>()->orbs().size(), c.lives ? 7u : 0u);
        // The list is a copy made before the loop, so destroying nodes does not disturb it. Orbs,
        // filler and bird all have to give their fixtures back, or the next case would start with
        // too little room.
        for (KRN::Node* orb : coinOrbs())
            KRN::NodeManager::destroy(orb, false);
        KRN::NodeManager::destroy(filler, false);
        KRN::NodeManager::destroy(bird, false);
    }
}

// The event is connected from the level's load and moves with the property.
TEST_F(CoinOrbTest, TheEventReconnects)
{
    SingleplayerSession::progressData.lives = 0;
    SingleplayerSession::progressData.coins = 2;
    KRN::Node* bird = makeBird();
    const KRN::Symbol other = KRN::Symbolize("spill");
    // The property is changed on a loaded component, after the connection to the first event has
    // been made. The dispenser has to drop that connection and make a new one.
    EXPECT_TRUE(bird->setPropertyValue("CoinOrbDispenser", "event", &other));
    send(bird, "dispenseCoinOrbs", nullptr);
    EXPECT_TRUE(coinOrbs().empty());
    send(bird, "spill", nullptr);
    // Two orbs mean that both coins were still there, so the old event had not spent any of them.
    EXPECT_EQ(coinOrbs().size(), 2u);
}

} // namespace KorrinGames::Test
