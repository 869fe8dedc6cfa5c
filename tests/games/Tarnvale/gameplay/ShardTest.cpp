// Shards: the tag, the existence notices, the collision group, the player's
// grabs and the fire put out in water; ShardCollision's impacts and its
// "stunByFire" direction.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Shard.h"
#include "Tarnvale/gameplay/ShardCollision.h"
#include "components/box2d/Box2dFixture.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "core/EventManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Ahead of a Shard on its node: counts the node's "shardCreated" from the
// node's making on, which ears attached afterwards would miss.
class ShardTestCounter : public KRN::Component {
    // The counter has to stand before the Shard in the node's XML. Set up that way, it is already
    // listening when the Shard's definition is applied and the first notice goes out.
    KRN_COMPONENT(ShardTestCounter, KRN::Component, 0)
public:
    void init(void* data, KRN::InitStage::Enum stage) override
    {
        Super::init(data, stage);
        if (stage == KRN::InitStage::Allocated)
            heard = 0;
        // The event is looked up by its node, so without an owner nothing is connected and the
        // count stays at 0.
        if (stage == KRN::InitStage::Allocated && owner())
            the<KRN::EventManager>()
                ->getEvent(owner(), "shardCreated")
                ->connectMethod<ShardTestCounter, &ShardTestCounter::hear>(this);
    }
    void hear(void*) { ++heard; }
    int heard = 0;
};
KRN_REGISTER_COMPONENT(ShardTestCounter)

const char* const shardBody = R"(<Box2dBody gravityScale="0"/><Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
    <Box2dFixture collisionCategory="dynamic" collisionMask="environment,dynamic,grabber"/>)";

// Builds a shard that can be grabbed and that collides. Whatever is passed as `extra` becomes a
// later component of the same node, which is how the water test adds a Burnable. With gravity
// scale 0 the body does not fall while frames pass.
std::string shardXml(const char* name, const std::string& extra = "")
{
    return std::string(R"(<node name=")") + name + R"(">)" + shardBody + "<Grabable/><Shard/>" + extra + "</node>";
}

// The two kinds of grabber differ only in the PlayableCharacter component, so a difference in what
// the shard reports can come from nothing else.
std::string grabberXml(const char* name, bool player)
{
    return std::string(R"(<node name=")") + name + R"("><Box2dBody gravityScale="0"/><Grabber/>)" +
           (player ? R"(<PlayableCharacter characterID="0"/>)" : "") + "</node>";
}

} // namespace

// The tests act on a shard through loading, grabs, events and frames, then compare what
// EnvironmentEars recorded: `names` holds the events in the order they came, `payloads` the
// pointer sent with each. Ears attached after a load do not hear the notice sent during it.
class ShardTest : public EnvironmentTest {
protected:
    // Each init stage once, as a level load runs them (the fixture's load
    // runs the last ones twice, and with them the draw of the delay).
    static KRN::Node* loadOnce(const std::string& xml)
    {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        return KRN::NodeManager::createFromXml(document.FirstChildElement(), KRN::FixedSymbolize("level"));
    }
    // Neither component is checked for null: the grabber node needs a Grabber and the shard node a
    // Grabable, as shardXml and grabberXml provide.
    static void grab(KRN::Node* grabber, KRN::Node* shard)
    {
        grabber->getComponent<Grabber>()->grabTarget(shard->getComponent<Grabable>(), KRN::V2f(0.0f, 0.0f), true);
    }
    static void release(KRN::Node* grabber) { grabber->getComponent<Grabber>()->releaseTarget(false); }
    // The property is set by component and property name, with the value passed by address, so no
    // Burnable type is needed here.
    static void setBurning(KRN::Node* node, bool burning) { node->setPropertyValue("Burnable", "isBurning", &burning); }
};

TEST_F(ShardTest, ALoadedShardIsAnnouncedAtOnceAndAgainAfterItsSeededDelayButNotWhilePaused)
{
    constexpr unsigned seed = 7;
    // The test works out the shard's delay beforehand by making the same draw itself. A draw of 0
    // gives 0.01 s and the largest, 2147483647, gives 0.01 + 0.49 = 0.5 s, so the delay always
    // lies between those two.
    std::srand(seed);
    const double delay = 0.01 + 0.49 * double(std::rand()) / 2147483647.0;
    // Seeding again rewinds the sequence, so the shard draws the number used for `delay`. This
    // holds only while the shard's draw is the first one after this line and is made once, hence
    // loadOnce.
    std::srand(seed);
    KRN::Node* shard = loadOnce(R"(<node name="shard"><ShardTestCounter/>)" + std::string(shardBody) + "<Shard/></node>");
    const auto* counter = shard->getComponent<ShardTestCounter>();
    EXPECT_EQ(counter->heard, 1) << "while its Def was applied";
    for (int frame = 0; frame < 100; ++frame)
        endFrame(0.0); // paused: frames pass, game time stands
    EXPECT_EQ(counter->heard, 1);
    // The two steps close in on the delay from both sides. With a delay of 0.2 s, for example,
    // game time reaches 0.198 with no second notice and then 0.202 with it. As the delay is at
    // least 0.01 s, the first step is never negative.
    endFrame(delay - 0.002);
    EXPECT_EQ(counter->heard, 1) << "just before " << delay;
    endFrame(0.004);
    EXPECT_EQ(counter->heard, 2);
    // Five seconds is ten times the longest possible delay, so a notice that repeated itself would
    // be counted here.
    endFrame(5.0);
    EXPECT_EQ(counter->heard, 2) << "once only";
}

TEST_F(ShardTest, SwitchedOffAndOnItIsAnnouncedAtOnce)
{
    KRN::Node* shard = load(shardXml("shard"));
    // The ears come after the load and the test ends no frame, so a delayed notice cannot be
    // mistaken for the one sent by switching on.
    EnvironmentEars ears;
    ears.listen(shard, {"shardCreated"});
    auto* component = shard->getComponent<Shard>();
    component->setActive(false);
    EXPECT_TRUE(ears.names.empty());
    component->setActive(true);
    // Comparing with a list of one checks two things together: exactly one notice came, and it
    // carried the Shard component rather than its node.
    EXPECT_EQ(ears.payloads, std::vector<void*>{component});
}

TEST_F(ShardTest, AShardDestroyedBeforeItsNoticeSendsNothing)
{
    KRN::Node* shard = load(shardXml("shard"));
    EnvironmentEars ears;
    ears.listen(shard, {"shardCreated"});
    KRN::NodeManager::destroy(shard, false);
    // One second is beyond the longest delay of 0.5 s, so a notice still pending after the
    // destruction would fall due in this frame.
    endFrame(1.0);
    EXPECT_TRUE(ears.names.empty());
}

TEST_F(ShardTest, TheTagIsOnTheShardsNodeNotOnItsChildren)
{
    // This shard has no body, so the tag is also shown not to depend on one.
    KRN::Node* shard = load(R"(<node name="shard"><Shard/><node name="glint"/></node>)");
    EXPECT_TRUE(shard->hasAnyTags(GameTags::shard));
    EXPECT_FALSE(shard->getChildByPath("glint")->hasAnyTags(GameTags::shard));
}

TEST_F(ShardTest, AShardWithoutACollisionGroupGetsAFreshOne)
{
    // Under a parent the body hands out no group itself.
    KRN::Node* pair = load(R"(<node name="pair"><node name="a">)" + std::string(shardBody) +
                           R"(<Shard/></node><node name="b">)" + shardBody + "<Shard/></node></node>");
    const KRN::Box2dBody* a = bodyOf(pair->getChildByPath("a"));
    const KRN::Box2dBody* b = bodyOf(pair->getChildByPath("b"));
    EXPECT_NE(a->uniqueCollisionGroup(), 0);
    // Two shards sharing a group would be filtered as one by Box2D, so each needs a number of its
    // own.
    EXPECT_NE(a->uniqueCollisionGroup(), b->uniqueCollisionGroup());
    // The group must reach the fixture as well, since Box2D filters contacts by fixture. The
    // filter's group index is 16 bits wide, which is why the body's number is narrowed before
    // comparing.
    EXPECT_EQ(pair->getChildByPath("a")->getComponent<KRN::Box2dFixture>()->collisionGroup(),
              short(a->uniqueCollisionGroup()));

    // A root body has its group from SceneLoaded on: kept.
    KRN::Node* root = KRN::Test::loadNode(shardXml("root").c_str(), KRN::InitStage::SceneLoaded);
    const auto group = bodyOf(root)->uniqueCollisionGroup();
    ASSERT_NE(group, 0);
    // LevelStarted is run by hand so that the group can be read on both sides of it. A Shard that
    // assigned a group without first looking for one would leave a different number.
    root->callInit(nullptr, KRN::InitStage::LevelStarted, true);
    EXPECT_EQ(bodyOf(root)->uniqueCollisionGroup(), group);
}

TEST_F(ShardTest, AShardWithoutABodyIsReportedOnceAndWorksOn)
{
    // The log may already hold other messages. Remembering its length lets the test look only at
    // what this load adds, where a single newline means a single message.
    const std::size_t before = KRN::Test::readFile(logger.path()).size();
    // The ordinary load runs the last init stages twice and could repeat the report, so the count
    // of one needs loadOnce.
    KRN::Node* shard = loadOnce(R"(<node name="bodiless"><Shard/></node>)");
    const std::string log = KRN::Test::readFile(logger.path()).substr(before);
    EXPECT_NE(log.find("Shard: bodiless has no body"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EnvironmentEars ears;
    ears.listen(shard, {"shardCreated"});
    endFrame(1.0);
    // The notice sent during the load came before the ears were attached. The one heard here is
    // the delayed one, which a missing body must not hold back.
    EXPECT_EQ(ears.names.size(), 1u);
}

TEST_F(ShardTest, OnlyThePlayersGrabsAreReported)
{
    KRN::Node* shard = load(shardXml("shard"));
    KRN::Node* player = load(grabberXml("player", true));
    KRN::Node* creature = load(grabberXml("creature", false));
    EnvironmentEars ears;
    ears.listen(shard, {"shardTaken", "shardReleased"});

    grab(creature, shard);
    release(creature);
    EXPECT_TRUE(ears.names.empty()) << "a creature's grab";
    grab(player, shard);
    release(player);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"shardTaken", "shardReleased"}));
    EXPECT_EQ(ears.payloads, (std::vector<void*>{shard->getComponent<Shard>(), shard->getComponent<Shard>()}));

    ears.clear();
    // The shard is now held by both at once. Each grab and release has to be judged by its own
    // grabber: reporting only the first grab and the last release would follow the creature and
    // miss the player.
    grab(creature, shard);
    grab(player, shard);
    release(player);
    release(creature);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"shardTaken", "shardReleased"})) << "creature, then the player";
}

TEST_F(ShardTest, WaterPutsOutABurningShardThenSaysSo)
{
    struct Row {
        const char* name;
        const char* extra;
        bool lit;
        bool heard;
    };
    for (const char* event : {"onWaterEntered", "onWaterfallEntered"}) {
        for (const Row row : {Row{"no Burnable", "", false, false},
                              Row{"not burning", R"(<Burnable burningDuration="0"/>)", false, false},
                              Row{"burning", R"(<Burnable burningDuration="0"/>)", true, true}}) {
            SCOPED_TRACE(std::string(event) + ", " + row.name);
            KRN::Node* shard = load(shardXml("shard", row.extra));
            // The fire is lit before the ears listen, so whatever they record was caused by the
            // water.
            if (row.lit)
                setBurning(shard, true);
            EnvironmentEars ears;
            ears.listen(shard, {"onExtinction", "waterExtinguish"});
            send(shard, event, nullptr);
            // Starting from true makes the check strict: if a Burnable is there, it must actually
            // report false. Without one the property read fails and the condition passes at its
            // first half.
            bool burning = true;
            EXPECT_TRUE(!shard->getPropertyValue("Burnable", "isBurning", &burning) || !burning);
            // The order matters to listeners: by the time "waterExtinguish" arrives, the
            // extinction itself has been announced.
            EXPECT_EQ(ears.names, row.heard ? (std::vector<std::string>{"onExtinction", "waterExtinguish"})
                                            : std::vector<std::string>{});
            // The ears are not cleared, so a total still at 2 means that the second contact with
            // water added nothing.
            send(shard, event, nullptr);
            EXPECT_EQ(ears.names.size(), row.heard ? 2u : 0u) << "out already";
            KRN::NodeManager::destroy(shard, false);
        }
    }
}

// ---- ShardCollision

class ShardCollisionTest : public EnvironmentTest {
protected:
    // A static post whose top is at y = 0, with the solve events as asked.
    static KRN::Node* post(bool solveEvents)
    {
        return load(std::string(R"(<node name="post" position="0 -1"><Box2dBody bodyType="static" usePostSolveEvent=")") +
                    (solveEvents ? "true" : "false") + R"("/><Path points="-2 -1, 2 -1, 2 1, -2 1"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><ShardCollision/></node>)");
    }
    // The box is 0.6 high and centred at y = 0.3, so its underside starts at y = 0, exactly on top
    // of the post. Shard and crate have the same body and fixture; only the Shard component
    // differs.
    static KRN::Node* resting(const char* name, bool shard)
    {
        return load(std::string(R"(<node name=")") + name + R"(" position="0 0.3"><Box2dBody/>
            <Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
            <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/>)" +
                    (shard ? "<Shard/>" : "") + "</node>");
    }
};

TEST_F(ShardCollisionTest, AShardRestingOnItIsReportedInEveryStep)
{
    KRN::Node* node = post(true);
    resting("shard", true);
    // Thirty steps let the shard settle before counting starts, so that the contact is a steady
    // one.
    ticks(30);
    EnvironmentEars ears;
    ears.listen(node, {"shardCollision"});
    ticks(10);
    // Ten steps give ten reports: the event is sent for each step of a lasting contact, not just
    // when it begins.
    EXPECT_EQ(ears.names.size(), 10u);
    ASSERT_FALSE(ears.payloads.empty());
    EXPECT_EQ(ears.payloads.front(), node->getComponent<ShardCollision>());
}

TEST_F(ShardCollisionTest, ACrateOrASilentBodyIsNotReported)
{
    // Each pass takes away one of the two conditions for a report. With solve events on, the body
    // is a plain crate; with them off, it is a real shard.
    for (const bool solveEvents : {true, false}) {
        KRN::Node* node = post(solveEvents);
        KRN::Node* other = resting("other", !solveEvents);
        EnvironmentEars ears;
        ears.listen(node, {"shardCollision"});
        // The ears have listened since before the first step, so the first touch is covered too,
        // not only the rest that follows.
        ticks(20);
        EXPECT_TRUE(ears.names.empty()) << (solveEvents ? "a crate" : "the event off");
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(other, false);
    }
}

// The fire trigger's entry: the direction from the shard to the node, in
// world positions.
TEST_F(ShardCollisionTest, ABurningShardInTheFireAsksForAStunFromItsDirection)
{
    struct Row {
        const char* name;
        const char* collision; // the receiving node's component
        const char* entering;  // the entering node's components
        bool lit;
        bool underParent; // the receiver at local (-7, 4) under a parent at (10, 0)
        KRN::V2f at;      // the receiver's position otherwise
        bool heard;
        KRN::V2f direction;
    };
    const char* litShard = R"(<Shard/><Burnable burningDuration="0"/>)";
    // From the shard at (0, 0) to the receiver at (3, 4) the distance is 5, giving (0.6, 0.8).
    // Under the parent the world position is (10 - 7, 0 + 4) = (3, 4) again, while the local (-7,
    // 4) would give a negative x. At the same place the length is 0, and the result must be a zero
    // vector; a division by zero would give NaN and fail the comparison.
    for (const Row row : {
             Row{"burn off", R"(<ShardCollision burn="false"/>)", litShard, true, false, {3, 4}, false, {}},
             Row{"not burning", "<ShardCollision/>", litShard, false, false, {3, 4}, false, {}},
             Row{"not a shard", "<ShardCollision/>", R"(<Burnable burningDuration="0"/>)", true, false, {3, 4}, false, {}},
             Row{"burning shard", "<ShardCollision/>", litShard, true, false, {3, 4}, true, {0.6f, 0.8f}},
             Row{"same place", "<ShardCollision/>", litShard, true, false, {0, 0}, true, {0.0f, 0.0f}},
             Row{"under a parent", "<ShardCollision/>", litShard, true, true, {}, true, {0.6f, 0.8f}},
         }) {
        SCOPED_TRACE(row.name);
        KRN::Node* entering = load(std::string(R"(<node name="entering" position="0 0">)") + row.entering + "</node>");
        if (row.lit)
            entering->setPropertyValue("Burnable", "isBurning", &row.lit);
        KRN::Node* top = nullptr;
        KRN::Node* receiver = nullptr;
        if (row.underParent) {
            top = load(std::string(R"(<node name="parent" position="10 0"><node name="receiver" position="-7 4">)") +
                       row.collision + "</node></node>");
            receiver = top->getChildByPath("receiver");
        } else {
            top = receiver = load(R"(<node name="receiver" position=")" + std::to_string(row.at.x) + " " +
                                  std::to_string(row.at.y) + R"(">)" + row.collision + "</node>");
        }
        std::vector<KRN::V2f> heard;
        EnvironmentEars ears;
        // The vector is copied while the event is being handled, so the test does not rely on the
        // payload's pointer afterwards.
        ears.onHear = [&](const std::string&, void* payload) { heard.push_back(*static_cast<KRN::V2f*>(payload)); };
        ears.listen(receiver, {"stunByFire"});
        send(receiver, "fireTrigger_onEnter", entering);
        // This has to be an ASSERT, because front() on an empty vector below would be undefined.
        ASSERT_EQ(heard.size(), row.heard ? 1u : 0u);
        if (row.heard) {
            EXPECT_NEAR(heard.front().x, row.direction.x, 1e-5f);
            EXPECT_NEAR(heard.front().y, row.direction.y, 1e-5f);
        }
        // `top` is the root in both layouts, so destroying it takes a receiver under a parent with
        // it.
        KRN::NodeManager::destroy(top, false);
        KRN::NodeManager::destroy(entering, false);
    }
}

TEST_F(ShardCollisionTest, BurnIsReadFromTheLevelButNeverWrittenBack)
{
    KRN::Node* node = load(R"(<node name="post"><ShardCollision burn="false"/></node>)");
    EXPECT_FALSE(node->getComponent<ShardCollision>()->burn());
    std::vector<KRN::PropertyBase*> saved;
    KRN::ComponentManager::getComponentDefProperties(saved, KRN::FixedSymbolize("ShardCollision"));
    // Without this flag the loop would pass even if the property were not listed at all.
    bool found = false;
    for (const KRN::PropertyBase* p : saved)
        if (std::string(p->name().c_str()) == "burn") {
            found = true;
            EXPECT_FALSE(p->saved());
        }
    EXPECT_TRUE(found);
}

} // namespace KorrinGames::Test
