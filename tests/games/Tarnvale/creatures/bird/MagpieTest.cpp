// Magpies over a real physics world: each sees through a square sensor of
// its own, sorts what is inside into shards, the player and fellow magpies,
// elects the one closest to the shard and passes a carried shard to the
// best-placed fellow when the player comes near.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/behaviours/ThrowBehaviour.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/bird/MagpieBrain.h"
#include "Tarnvale/creatures/bird/MagpieObserver.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Water.h"
#include "components/ai/WorldView.h"

#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Builds round bodies from level text and lets the physics world feed each magpie's observer
// through its sight sensor. After a tick the observer's lists hold the bodies in reach; an
// election on one observer writes the closest member into its fellows, and a brain's pass uses the
// same lists to choose a receiver, arm the thrower and force the election onto that receiver. New
// bodies therefore need a tick before a test relies on them. Tests that run several cases in one
// world destroy their nodes and tick again between cases.
std::string magpieTestAt(KRN::V2f p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// A round body of that category at p, with `more` inside the node.
std::string magpieTestBody(const char* name, KRN::V2f p, const char* category, const std::string& more)
{
    // The mask takes only environment, so magpies, shards and the player pass through one another.
    // The body may not sleep, so contacts are still tested when it lies still.
    return std::string("<node name=\"") + name + "\" position=\"" + magpieTestAt(p) +
           R"("><Box2dBody gravityScale="0" allowSleep="false"/>
        <Path points="0.5 0, 0.35 0.35, 0 0.5, -0.35 0.35, -0.5 0, -0.35 -0.35, 0 -0.5, 0.35 -0.35"/>
        <Box2dFixture shapeType="circle" density="1" collisionCategory=")" +
           category + R"(" collisionMask="environment"/>)" + more + "</node>";
}

} // namespace

class MagpieTest : public EnvironmentTest {
protected:
    // A magpie: its sight reaches 45 units each way; `more` goes into its node.
    static KRN::Node* magpie(const char* name, KRN::V2f p, const std::string& more = "")
    {
        // Box2D pairs two fixtures only if each one's mask accepts the other's category. The
        // sensor therefore has the category environment, which the bodies accept, and a mask of
        // player and dynamic, which are the bodies' categories. With raycasts off, being inside
        // the square is enough to be seen.
        return load(magpieTestBody(name, p, "dynamic",
                                   R"(<node name="sightArea"><Path points="-45 -45, 45 -45, 45 45, -45 45"/></node>
            <Box2dFixture name="sight" pathNode="sightArea" density="0" sensor="true"
                collisionCategory="environment" collisionMask="player,dynamic"/>
            <Trigger name="observerTrigger" fixture="sight"/>
            <WorldView/><Grabber/><ThrowBehaviour/>
            <MagpieObserver useRaycastForVisibility="false"/><MagpieBrain/>)" +
                                       more));
    }
    static KRN::Node* tagged(KRN::Node* node, u64 tags)
    {
        node->addTags(tags, false);
        return node;
    }
    static KRN::Node* shard(const char* name, KRN::V2f p)
    {
        return tagged(load(magpieTestBody(name, p, "dynamic", "<Grabable/>")), GameTags::shard);
    }
    static KRN::Node* player(KRN::V2f p) { return tagged(load(magpieTestBody("hoopoe", p, "player", "")), GameTags::player); }
    // The magpie holds the shard, as its Grabber would after a grab.
    static void hold(KRN::Node* magpie, KRN::Node* shard)
    {
        holdBy(magpie, shard->getComponent<Grabable>());
    }
    static MagpieObserver* eyes(const KRN::Node* n) { return n->getComponent<MagpieObserver>(); }
    static MagpieBrain* brain(const KRN::Node* n) { return n->getComponent<MagpieBrain>(); }
    static KRN::Node* intruder(const KRN::Node* n) { return n->getComponent<KRN::WorldView>()->intruder(); }
    // One observer's control tick holds the election; its fellows get the result without an update
    // of their own.
    static void elect(const KRN::Node* n) { eyes(n)->update(KRN::UpdateStage::TickControl); }
    static KRN::Node* elected(const KRN::Node* n)
    {
        const MagpieObserver* m = eyes(n)->closestMember();
        return m ? m->owner() : nullptr;
    }
};

TEST_F(MagpieTest, WithoutAShardItTargetsTheFirstShardCarryingOneThePlayer)
{
    KRN::Node* m = magpie("magpie", {0.0f, 0.0f});
    KRN::Node* p = player({5.0f, 5.0f});
    tick();
    EXPECT_EQ(intruder(m), p) << "no shard: the first intruder";
    EXPECT_TRUE(eyes(m)->seesPlayer());
    EXPECT_FALSE(eyes(m)->seesShard());
    KRN::Node* first = shard("first", {-5.0f, 3.0f});
    // A tick between the two shards fixes their order in the list, and the first entry is the one
    // targeted.
    tick();
    KRN::Node* second = shard("second", {-8.0f, 3.0f});
    tick();
    EXPECT_EQ(eyes(m)->shards(), (std::vector<KRN::Node*>{first, second}));
    EXPECT_EQ(intruder(m), first);
    hold(m, second);
    eyes(m)->selectTarget();
    EXPECT_EQ(intruder(m), p) << "carrying";
    KRN::NodeManager::destroy(p, false);
    tick();
    EXPECT_EQ(intruder(m), nullptr) << "carrying, no player";
    EXPECT_FALSE(eyes(m)->seesPlayer());
}

TEST_F(MagpieTest, PredatorsAndMagpiesWithoutObserverAreNoMembers)
{
    KRN::Node* m = magpie("magpie", {0.0f, 0.0f});
    KRN::Node* mate = magpie("mate", {6.0f, 0.0f});
    tagged(load(magpieTestBody("bare", {3.0f, 3.0f}, "dynamic", "")), GameTags::magpie);
    tagged(load(magpieTestBody("buzzard", {-3.0f, 3.0f}, "dynamic", "")), GameTags::buzzard);
    tick();
    EXPECT_EQ(eyes(m)->members(), (std::vector<MagpieObserver*>{eyes(m), eyes(mate)}));
    EXPECT_TRUE(m->hasAnyTags(GameTags::magpie) && m->hasAnyTags(GameTags::bird) && m->hasAnyTags(GameTags::creature));
}

TEST_F(MagpieTest, AHeldShardElectsItsHolderALooseOneTheNearestMember)
{
    KRN::Node* a = magpie("a", {0.0f, 0.0f});
    KRN::Node* b = magpie("b", {10.0f, 0.0f});
    // a is about 5.8 from the shard and b about 8.6, so distance alone elects a; b can win only by
    // holding it.
    KRN::Node* s = shard("shard", {3.0f, 5.0f});
    tick();
    elect(b);
    EXPECT_EQ(elected(a), a) << "nearest, written into every member";
    EXPECT_EQ(elected(b), a);
    EXPECT_TRUE(eyes(a)->isClosestToShard());
    EXPECT_TRUE(eyes(b)->hasMaster());
    hold(b, s);
    elect(a);
    EXPECT_EQ(elected(a), b) << "the holder";
    EXPECT_EQ(elected(b), b);
    EXPECT_FALSE(eyes(b)->hasMaster());
    // Let go, though still listed: no holder, the nearest is elected again.
    letGoUnheard(b);
    elect(a);
    EXPECT_EQ(elected(a), a) << "a magpie that let go is no holder";
}

TEST_F(MagpieTest, AForcedElectionHoldsOneSecond)
{
    KRN::Node* a = magpie("a", {0.0f, 0.0f});
    KRN::Node* b = magpie("b", {10.0f, 0.0f});
    // a is about 5.1 away and b about 10.3, so a free election would pick a. Seeing b elected
    // proves that the force holds.
    shard("shard", {1.0f, 5.0f});
    tick();
    eyes(b)->forceClosestToShard(eyes(b));
    EXPECT_EQ(elected(a), b) << "told by the receiver";
    EXPECT_FALSE(eyes(a)->checksClosestMember());
    // Elections during the hold must change nothing. The hold ends between 0.99 s and 0.99 + 0.02
    // = 1.01 s.
    elect(a);
    elect(b);
    endFrame(0.99);
    elect(a);
    EXPECT_EQ(elected(a), b) << "still held";
    endFrame(0.02);
    EXPECT_TRUE(eyes(a)->checksClosestMember());
    elect(a);
    EXPECT_EQ(elected(a), a) << "elected again";
}

TEST_F(MagpieTest, APassNeedsThePlayerCloserThanPassRadius)
{
    // The limit is exclusive: at 9.9 the pass goes out, at exactly 10 it does not, and then the
    // thrower must stay unarmed.
    for (float distance : {9.9f, 10.0f}) {
        KRN::Node* carrier = magpie("carrier", {0.0f, 0.0f});
        KRN::Node* receiver = magpie("receiver", {0.0f, 20.0f});
        KRN::Node* p = player({distance, 0.0f});
        KRN::Node* s = shard("shard", {0.0f, -2.0f});
        tick();
        hold(carrier, s);
        const MagpieObserver* chosen = brain(carrier)->pass();
        EXPECT_EQ(chosen, distance < 10.0f ? eyes(receiver) : nullptr) << distance;
        EXPECT_EQ(carrier->getComponent<ThrowBehaviour>()->armed(), distance < 10.0f) << distance;
        for (KRN::Node* n : {carrier, receiver, p, s})
            KRN::NodeManager::destroy(n, false);
        tick();
    }
}

TEST_F(MagpieTest, TheLowestScoreWinsAndAReceiverStraightAboveGetsTheFullFactor)
{
    // Seen from the carrier the player is at 0 degrees and far at 170, ten short of the opposite
    // side; near is 90 short of it. Adding the distance gives 30 + 10 = 40 against 20 + 90 = 110,
    // so the farther magpie wins.
    const float radians = 170.0f * 0.0174532924f;
    KRN::Node* carrier = magpie("carrier", {0.0f, 0.0f});
    KRN::Node* near = magpie("near", {0.0f, 20.0f});                                            // 20 + 90
    KRN::Node* far = magpie("far", {30.0f * std::cos(radians), 30.0f * std::sin(radians)}); // 30 + 10
    player({5.0f, 0.0f});
    KRN::Node* s = shard("shard", {0.0f, -2.0f});
    tick();
    hold(carrier, s);
    EXPECT_EQ(brain(carrier)->pass(), eyes(far));
    EXPECT_EQ(elected(far), far) << "the receiver takes itself";
    EXPECT_EQ(elected(near), far) << "and tells its members";
    EXPECT_FALSE(eyes(near)->checksClosestMember());

    KRN::NodeManager::destroy(far, false);
    tick();
    ThrowBehaviour* thrower = carrier->getComponent<ThrowBehaviour>();
    EXPECT_EQ(brain(carrier)->pass(), nullptr) << "no new pass while throwing";
    // The first pass left the thrower armed, and while it is, a further pass returns null. The
    // release is reported by hand to end the throw.
    thrower->onReleased(nullptr);
    EXPECT_EQ(brain(carrier)->pass(), eyes(near));
    EXPECT_FLOAT_EQ(thrower->throwStrength(), 60.0f) << "30 + 1 x 30";
    EXPECT_NEAR(thrower->throwDirection().x, 0.0f, 1e-5f);
    EXPECT_NEAR(thrower->throwDirection().y, 1.0f, 1e-5f);
}

TEST_F(MagpieTest, CandidatesThatCannotTakeThePassAreSkipped)
{
    struct Row {
        const char* what;
        KRN::V2f at;
        std::string more;
        bool chosen;
    };
    // Places a mate 5 degrees off the carrier's line to the player, who stands at (5, 0), at the
    // same distance of 20 as the other rows.
    const float radians = 5.0f * 0.0174532924f;
    // Each refused row differs from the first in one point, so that point must cause the refusal.
    // The critical one takes no damage: a threshold factor of 1 makes even its full health of 10
    // count as critical.
    for (const Row& row : {Row{"fit, no Health", {0.0f, 20.0f}, "", true},
                           Row{"fit, healthy", {0.0f, 20.0f}, R"(<Health healthMax="10"/>)", true},
                           Row{"critical", {0.0f, 20.0f}, R"(<Health healthMax="10" criticalThresholdFactor="1"/>)", false},
                           Row{"within 10 degrees", {20.0f * std::cos(radians), 20.0f * std::sin(radians)}, "", false},
                           Row{"pausing", {0.0f, 20.0f}, "", false},
                           Row{"underwater", {0.0f, 20.0f}, "", false},
                           Row{"behind a wall", {0.0f, 20.0f}, "", false}}) {
        const std::string what = row.what;
        KRN::Node* carrier = magpie("carrier", {0.0f, 0.0f});
        KRN::Node* mate = magpie("mate", row.at, row.more);
        KRN::Node* p = player({5.0f, 0.0f});
        KRN::Node* s = shard("shard", {0.0f, -2.0f});
        // The wall crosses the straight line from (0, 0) to (0, 20) at y 9 to 10. The observers
        // use no raycasts, so the refusal has to come from the pass itself.
        KRN::Node* wall = what == "behind a wall"
                              ? load(R"(<node name="wall"><Box2dBody bodyType="static"/><Path points="-3 9, 3 9, 3 10, -3 10"/>
                                       <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/></node>)")
                              : nullptr;
        tick();
        // State and tag are set after the tick, when the mate is already in the carrier's sight,
        // so it is refused as a candidate and not merely unseen.
        if (what == "pausing")
            brain(mate)->setCurrentStateName(KRN::Symbolize("pause"));
        if (what == "underwater")
            mate->addTags(Water::UnderwaterTag, false);
        hold(carrier, s);
        EXPECT_EQ(brain(carrier)->pass(), row.chosen ? eyes(mate) : nullptr) << what;
        for (KRN::Node* n : {carrier, mate, p, s, wall})
            if (n)
                KRN::NodeManager::destroy(n, false);
        tick();
    }
}

TEST_F(MagpieTest, DestroyedMembersShardsAndPlayerAreSkipped)
{
    KRN::Node* a = magpie("a", {0.0f, 0.0f});
    KRN::Node* b = magpie("b", {0.0f, 20.0f});
    KRN::Node* c = magpie("c", {-20.0f, 0.0f});
    KRN::Node* p = player({5.0f, 0.0f});
    KRN::Node* s = shard("shard", {0.0f, 18.0f});
    tick();
    // Loaded after a tick of its own, so it is second in the list and becomes the deciding shard
    // once the first is destroyed.
    KRN::Node* other = shard("other", {3.0f, -3.0f});
    tick();
    elect(a);
    ASSERT_EQ(elected(a), b);
    hold(a, other);
    // Gone between two updates: nothing leaves the triggers first.
    KRN::NodeManager::destroy(b, false);
    KRN::NodeManager::destroy(s, false);
    // b was stored as the elected member; after its destruction the getter must yield null instead
    // of the old pointer.
    EXPECT_EQ(elected(a), nullptr);
    EXPECT_EQ(eyes(a)->members(), (std::vector<MagpieObserver*>{eyes(a), eyes(c)}));
    EXPECT_EQ(eyes(a)->shards(), std::vector<KRN::Node*>{other});
    elect(a);
    EXPECT_EQ(elected(c), a) << "the next shard: the holder";
    EXPECT_EQ(brain(a)->pass(), eyes(c));
    KRN::NodeManager::destroy(c, false);
    KRN::NodeManager::destroy(p, false);
    // Ends the throw started by the last pass, so the null below is due to the missing player and
    // receiver and not to a throw in progress.
    a->getComponent<ThrowBehaviour>()->onReleased(nullptr);
    EXPECT_FALSE(eyes(a)->seesPlayer());
    EXPECT_EQ(brain(a)->pass(), nullptr);
    elect(a);
    tick();
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameAnimate);
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

TEST_F(MagpieTest, TheBrainsRowsInTheirOrder)
{
    struct Row {
        const char* from;
        bool shardSeen, held, playerSeen, mateElected, selfElected, retrieveEvent;
        const char* expected;
    };
    // The order of the rows shows in the cases: a held shard leads to flee even though the elected
    // mate alone would lead to guard. Out of guard, electing itself gives retrieve and electing
    // nobody gives alert. In a pause the same event gives retrieve with a player in sight and
    // routine without.
    for (const Row& row : {Row{"retrieve", false, false, false, false, false, false, "alert"},
                           Row{"retrieve", true, true, false, true, false, false, "flee"},
                           Row{"retrieve", true, false, false, true, false, false, "guard"},
                           Row{"guard", true, false, false, false, true, false, "retrieve"},
                           Row{"guard", true, false, false, false, false, false, "alert"},
                           Row{"pause", false, false, true, false, false, true, "retrieve"},
                           Row{"pause", false, false, false, false, false, true, "routine"}}) {
        const std::string what = std::string(row.from) + " -> " + row.expected;
        KRN::Node* m = magpie("magpie", {0.0f, 0.0f});
        KRN::Node* mate = magpie("mate", {-20.0f, 0.0f});
        KRN::Node* s = row.shardSeen ? shard("shard", {0.0f, -3.0f}) : nullptr;
        KRN::Node* p = row.playerSeen ? player({5.0f, 5.0f}) : nullptr;
        tick();
        // held needs shardSeen in the same row, since s is null otherwise.
        if (row.held)
            hold(m, s);
        // Written directly after the tick, so the row and not the distances decides who is
        // elected.
        eyes(m)->setClosestMember(row.mateElected ? eyes(mate) : row.selfElected ? eyes(m) : nullptr);
        brain(m)->setCurrentStateName(KRN::Symbolize(row.from));
        if (row.retrieveEvent)
            send(m, "retrieve", nullptr);
        brain(m)->update(KRN::UpdateStage::FrameAnimate);
        EXPECT_EQ(std::string(brain(m)->currentStateName().c_str()), row.expected) << what;
        for (KRN::Node* n : {m, mate, s, p})
            if (n)
                KRN::NodeManager::destroy(n, false);
        tick();
    }
}

TEST_F(MagpieTest, ABrainWithoutItsCompanionsLeavesTheirRowsOutAndSaysSoOnce)
{
    notifications(); // the editor's list listens from here on
    KRN::Node* m = load(R"(<node name="lone"><MagpieBrain/></node>)");
    MagpieBrain* b = brain(m);
    size_t reports = 0;
    // Counts only a notice that names all three companions together. Repeats raise its count, so 1
    // means one report and no repetition.
    for (const auto& n : notifications())
        reports += n.text.find("MagpieObserver") != std::string::npos && n.text.find("Grabber") != std::string::npos &&
                           n.text.find("ThrowBehaviour") != std::string::npos
                       ? n.count
                       : 0;
    EXPECT_EQ(reports, 1u);
    EXPECT_TRUE(b->shouldRetrieve()) << "holds nothing";
    b->setCurrentStateName(KRN::Symbolize("guard"));
    b->update(KRN::UpdateStage::FrameAnimate);
    EXPECT_EQ(std::string(b->currentStateName().c_str()), "guard") << "no row out of guard without an observer";
    EXPECT_EQ(b->pass(), nullptr);
    // With no Grabber the row is not added at all, so the throw state has no transition out.
    EXPECT_EQ(b->state("throw")->transitions().size(), 0u) << "row 5 needs the Grabber";
}

} // namespace KorrinGames::Test
