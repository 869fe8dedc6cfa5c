// Keep-away on real bodies: the flock a cairn collects, the receiver's
// score, the throw through the holder's own release, hunting the free or
// stolen shard, the ring, and what goes missing or away meanwhile.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/combat/HoeschnController.h"
#include "Tarnvale/creatures/bird/TargetGrabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "core/Notices.h"

#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

std::vector<std::string> keepAwayNotices;
void hearKeepAwayNotice(KRN::WarnLevel::Levels level, const char* text, KRN::Node*)
{
    if (level == KRN::WarnLevel::Warning && std::string(text).rfind("HoeschnController", 0) == 0)
        keepAwayNotices.emplace_back(text);
}

constexpr float keepAwayRadians = 3.14159265f / 180.0f;

KRN::V2f onCircle(float degrees, float radius)
{
    return KRN::V2f(std::cos(degrees * keepAwayRadians), std::sin(degrees * keepAwayRadians)) * radius;
}

class HoeschnControllerTest : public AiBirdTest {
protected:
    void SetUp() override
    {
        AiBirdTest::SetUp();
        keepAwayNotices.clear();
        m_previous = KRN::Notices::subscribe(&hearKeepAwayNotice);
        // Past the first pass time, so that a throw may come at once.
        endFrame(10.0);
    }
    void TearDown() override
    {
        KRN::Notices::subscribe(m_previous);
        AiBirdTest::TearDown();
    }

    // A flock member at p: a chasing, grabbing bird whose home is `home`.
    KRN::Node* member(const char* name, KRN::V2f p, const char* home = "cairn", const std::string& extra = "")
    {
        return bird(p,
                    std::string(R"(<FlyToPosition usePathFinder="true"/><CatchTarget/><CreatureBrain/>
            <TargetGrabber/><Grabber/><Box2dRopeJoint name="grabberJoint" autoConfigure="false" autoCreate="false"/>
            <Dweller housingName=")") + home + "\"/>" + extra,
                    name);
    }
    // The home of the flock, made after its members.
    KRN::Node* cairn(KRN::V2f p = {0.0f, 0.0f}, const std::string& attributes = "")
    {
        home = load("<node name=\"cairn\" position=\"" + at(p) + "\"><Housing/><HoeschnController " + attributes +
                    "/></node>");
        keepAway = home->getComponent<HoeschnController>();
        return home;
    }
    KRN::Node* makeShard(KRN::V2f p, const std::string& inner = "<Box2dBody gravityScale=\"0\"/><Grabable/>")
    {
        shard = load("<node name=\"shard\" position=\"" + at(p) + "\">" + inner + "</node>");
        return shard;
    }
    KRN::Node* makePlayer(KRN::V2f p)
    {
        player = bird(p, R"(<PlayableCharacter characterID="0"/><Grabber/>
            <Box2dRopeJoint name="grabberJoint" autoConfigure="false" autoCreate="false"/>)",
                      "thePlayer");
        EXPECT_TRUE(SingleplayerSession::registerPlayableCharacter(player->getComponent<PlayableCharacter>()));
        return player;
    }
    // The grabber's own grab: its grab button down, the shard tied on.
    void grab(KRN::Node* grabber) const
    {
        pilotOf(grabber)->setIsGrabbing(true);
        grabber->getComponent<Grabber>()->grabTarget(grabable(), shard->worldPosition(), true);
        ASSERT_TRUE(grabable()->isGrabbedBy(grabber));
    }
    void enter() const { send(home, "onEnter", shard); }
    void think() const { keepAway->update(KRN::UpdateStage::TickControl); }
    Grabable* grabable() const { return shard->getComponent<Grabable>(); }
    static TargetGrabber* chaserOf(const KRN::Node* n) { return n->getComponent<TargetGrabber>(); }
    static void moveTo(KRN::Node* n, KRN::V2f p) { n->setPosition(p); }

    KRN::Node* home = nullptr;
    HoeschnController* keepAway = nullptr;
    KRN::Node* shard = nullptr;
    KRN::Node* player = nullptr;

private:
    KRN::Notices::Subscriber m_previous = nullptr;
};

} // namespace

TEST_F(HoeschnControllerTest, RegistersItsEightSettingsLiveAndSaved)
{
    const std::vector<std::string> names{"defenseRadius", "offenseRadius",  "passRadius",    "passImpulse",
                                         "upwardImpulseFactor", "peaceDuration", "noPassDuration", "weight"};
    EXPECT_EQ(classPropertyNames("HoeschnController"), names);
    EXPECT_EQ(classPropertyNames("HoeschnController::Def"), names);
}

// The flock is the dwellers of this home in their pool order, each flying
// straight; the controller is off until the shard comes in and after it left.
TEST_F(HoeschnControllerTest, CollectsItsDwellersAndRunsWhileTheShardIsInside)
{
    KRN::Node* b = member("b", {5.0f, 0.0f});
    member("stranger", {6.0f, 0.0f}, "elsewhere");
    KRN::Node* a = member("a", {-5.0f, 0.0f});
    cairn();
    ASSERT_EQ(keepAway->flock(), (std::vector<KRN::Node*>{b, a}));
    EXPECT_FALSE(flightOf(a)->usePathFinder());
    EXPECT_FALSE(flightOf(b)->usePathFinder());
    EXPECT_TRUE(flightOf(KRN::Node::find(KRN::Symbolize("stranger")))->usePathFinder());
    EXPECT_FALSE(keepAway->active());
    EXPECT_TRUE(keepAway->hunting());

    makeShard({0.0f, 3.0f});
    enter();
    EXPECT_TRUE(keepAway->active());
    EXPECT_EQ(keepAway->shard(), shard);
    think();
    EXPECT_EQ(keepAway->hunter(), b) << "free: the nearest (the first of two as near) goes for it";
    EXPECT_TRUE(chaserOf(b)->isChasing());
    EXPECT_EQ(chaserOf(b)->targetNodeName(), shard->fullName());

    send(home, "onExit", nullptr);
    EXPECT_FALSE(keepAway->active());
    EXPECT_EQ(chaserOf(b)->targetNodeName(), shard->fullName()) << "the hunter keeps its target";
    grab(a);
    EXPECT_EQ(keepAway->holder(), nullptr) << "no longer followed";
}

TEST_F(HoeschnControllerTest, AShardThatComesInHeldCountsAsJustGrabbed)
{
    KRN::Node* a = member("a", {0.0f, 2.0f});
    cairn();
    makeShard({0.0f, 2.0f});
    grab(a);
    enter();
    EXPECT_EQ(keepAway->holder(), a);
    EXPECT_FALSE(keepAway->hunting());
    EXPECT_EQ(keepAway->hunter(), nullptr);
}

// Holder at the origin: angle term weight.x × (180 − angle to the player),
// distance term weight.y × distance. A member straight behind the holder
// (its direction rounding past −1) still scores.
TEST_F(HoeschnControllerTest, TheReceiverScoresLowestAndTheFirstOfEqualScoresWins)
{
    struct Row {
        KRN::V2f player;
        std::vector<KRN::V2f> members;
        std::vector<float> scores;
        int chosen;
    };
    const std::vector<Row> rows{
        {{4.0f, 0.0f}, {{-3.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 10.0f}}, {30.0f, 1830.0f, 1000.0f}, 0},
        {{4.0f, 0.0f}, {{0.0f, 3.0f}, {0.0f, -3.0f}, {3.0f, 0.0f}}, {930.0f, 930.0f, 1830.0f}, 0},
        {{1.0f, 4.0f}, {{-1.0f, -4.0f}, {4.0f, 0.0f}, {50.0f, 50.0f}}, {41.231f, 1080.4f, 2197.5f}, 0},
    };
    KRN::Node* holder = member("holder", {0.0f, 0.0f});
    std::vector<KRN::Node*> flock{member("m0", {}), member("m1", {}), member("m2", {})};
    cairn();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.player.x);
        const KRN::V2f towards = row.player / std::sqrt(row.player.x * row.player.x + row.player.y * row.player.y);
        for (size_t i = 0; i < flock.size(); ++i) {
            moveTo(flock[i], row.members[i]);
            float score = -1.0f;
            ASSERT_TRUE(HoeschnController::receiverScore({10.0f, 10.0f}, {0.0f, 0.0f}, towards, row.members[i], &score));
            EXPECT_NEAR(score, row.scores[i], 0.05f) << i;
        }
        EXPECT_EQ(keepAway->bestReceiver(holder, row.player), flock[size_t(row.chosen)]);
    }
    float score = 0.0f;
    EXPECT_FALSE(HoeschnController::receiverScore({10.0f, 10.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, &score))
        << "a member on the holder has no score";
    moveTo(flock[0], {0.0f, 0.0f});
    moveTo(flock[1], {0.0f, 0.0f});
    moveTo(flock[2], {0.0f, 0.0f});
    EXPECT_EQ(keepAway->bestReceiver(holder, {4.0f, 0.0f}), nullptr);
}

// The holder lets go by its own pilot and grabber; the shard flies at the
// throw speed towards where the receiver will be.
TEST_F(HoeschnControllerTest, TheHolderThrowsTowardsTheReceiverAtItsSpeed)
{
    struct Row {
        KRN::V2f receiverAt, receiverVelocity, thrown;
    };
    for (const Row& row : {Row{{0.0f, 6.0f}, {0.0f, 0.0f}, {0.0f, 60.0f}}, Row{{6.0f, 0.0f}, {0.0f, 0.0f}, {45.0f, 0.0f}},
                           Row{{0.0f, -6.0f}, {0.0f, 0.0f}, {0.0f, -30.0f}},
                           Row{{6.0f, 0.0f}, {0.0f, 10.0f}, {44.44f, 7.07f}}}) {
        SCOPED_TRACE(row.thrown.x + row.thrown.y);
        KRN::Node* holder = member("holder", {0.0f, 0.0f});
        KRN::Node* receiver = member("receiver", row.receiverAt);
        setVelocity(receiver, row.receiverVelocity);
        cairn();
        makeShard({0.0f, 0.5f});
        makePlayer({-3.0f, 0.0f});
        grab(holder);
        enter();
        think();
        EXPECT_FALSE(pilotOf(holder)->isGrabbing());
        EXPECT_FALSE(grabable()->isGrabbed());
        const KRN::V2f v = bodyOf(shard)->velocity();
        EXPECT_NEAR(v.x, row.thrown.x, 0.01f);
        EXPECT_NEAR(v.y, row.thrown.y, 0.01f);
        EXPECT_EQ(keepAway->passReceiver(), receiver);
        EXPECT_EQ(keepAway->hunter(), receiver);
        EXPECT_TRUE(chaserOf(receiver)->isChasing());
        EXPECT_EQ(chaserOf(receiver)->targetNodeName(), shard->fullName());
        for (KRN::Node* n : {holder, receiver, home, shard, player})
            KRN::NodeManager::destroy(n, false);
    }
}

// The player right on the holder gives no direction: every member is at 90
// degrees from it, the nearest receives, and the velocity is a number.
TEST_F(HoeschnControllerTest, APlayerOnTheHolderStillGetsAThrow)
{
    KRN::Node* holder = member("holder", {0.0f, 0.0f});
    member("far", {0.0f, 8.0f});
    KRN::Node* near = member("near", {-6.0f, 0.0f});
    cairn();
    makeShard({0.0f, 0.5f});
    makePlayer({0.0f, 0.0f});
    grab(holder);
    enter();
    think();
    EXPECT_EQ(keepAway->passReceiver(), near);
    const KRN::V2f v = bodyOf(shard)->velocity();
    EXPECT_NEAR(v.x, -45.0f, 0.01f);
    EXPECT_NEAR(v.y, 0.0f, 0.01f);
}

// After a throw the receiver has the chase for 0.5 s, then the nearest;
// two throws never come within noPassDuration, nor at passRadius or beyond.
TEST_F(HoeschnControllerTest, AThrowHandsTheChaseOnAndTheNextWaitsItsTurn)
{
    KRN::Node* holder = member("holder", {0.0f, 0.0f});
    KRN::Node* receiver = member("receiver", {6.0f, 0.0f});
    cairn();
    makeShard({0.0f, 0.5f});
    makePlayer({-5.0f, 0.0f});
    grab(holder);
    enter();
    think();
    EXPECT_TRUE(grabable()->isGrabbedBy(holder)) << "the player at passRadius";
    moveTo(player, {-4.9f, 0.0f});
    think();
    ASSERT_FALSE(grabable()->isGrabbed());
    EXPECT_EQ(keepAway->lastPassTime(), 10.0f);
    endFrame(0.49);
    think();
    EXPECT_EQ(keepAway->hunter(), receiver);
    endFrame(0.02);
    think();
    EXPECT_EQ(keepAway->hunter(), holder) << "nearest to the shard, which did not fly without a step";
    EXPECT_FALSE(chaserOf(receiver)->isChasing());
    EXPECT_TRUE(chaserOf(receiver)->targetNodeName().empty());

    grab(receiver);
    moveTo(player, {6.0f, 3.0f});
    endFrame(0.48);
    think();
    EXPECT_TRUE(grabable()->isGrabbedBy(receiver)) << "1 s after the last throw";
    endFrame(0.02);
    think();
    EXPECT_FALSE(grabable()->isGrabbed());
    EXPECT_EQ(keepAway->passReceiver(), holder);
}

TEST_F(HoeschnControllerTest, WithAnEmptyFlockNobodyThrowsOrHunts)
{
    KRN::Node* stranger = member("stranger", {0.0f, 0.0f}, "elsewhere");
    cairn();
    makeShard({0.0f, 0.5f});
    makePlayer({-2.0f, 0.0f});
    enter();
    think();
    EXPECT_EQ(keepAway->hunter(), nullptr);
    grab(stranger);
    think();
    EXPECT_TRUE(grabable()->isGrabbedBy(stranger));
}

// The player's grab: no chase for peaceDuration, then the nearest; its drop:
// the nearest at once. The hunter follows whoever is nearest.
TEST_F(HoeschnControllerTest, TheNearestHuntsTheShardAfterThePlayersGraceOrAtOnceWhenItIsDropped)
{
    KRN::Node* a = member("a", {3.0f, 0.0f});
    KRN::Node* b = member("b", {8.0f, 0.0f});
    cairn();
    makeShard({0.0f, 0.5f});
    makePlayer({0.0f, 1.0f});
    enter();
    grab(player);
    EXPECT_EQ(keepAway->holder(), player);
    think();
    EXPECT_EQ(keepAway->hunter(), nullptr);
    endFrame(0.99);
    think();
    EXPECT_EQ(keepAway->hunter(), nullptr);
    endFrame(0.02);
    think();
    EXPECT_EQ(keepAway->hunter(), a);
    EXPECT_TRUE(the<KRN::TaskManager>()->isValid(keepAway->huntTask())) << "kept for the next grace";

    moveTo(b, {0.0f, -1.0f});
    think();
    EXPECT_EQ(keepAway->hunter(), b);
    EXPECT_FALSE(chaserOf(a)->isChasing());
    EXPECT_TRUE(chaserOf(a)->targetNodeName().empty());

    grab(player);
    think();
    EXPECT_EQ(keepAway->hunter(), nullptr);
    pilotOf(player)->setIsGrabbing(false);
    ASSERT_FALSE(grabable()->isGrabbed());
    EXPECT_EQ(keepAway->holder(), nullptr);
    think();
    EXPECT_EQ(keepAway->hunter(), b) << "dropped: no grace";
}

// Places spread evenly from the smallest angle, in the order the members
// stand; members at one angle: the first alone gets a place. The ring is
// around the cairn's world position.
TEST_F(HoeschnControllerTest, TheFlockTakesEvenPlacesOnTheRingInTheOrderItStands)
{
    struct Row {
        KRN::V2f parent;
        std::vector<KRN::V2f> members;
        std::vector<float> places; // degrees; NAN: no place
    };
    const std::vector<Row> rows{
        {{0.0f, 0.0f}, {onCircle(10.0f, 8.0f), onCircle(20.0f, 3.0f), onCircle(200.0f, 20.0f)}, {-40.0f, 80.0f, -160.0f}},
        {{0.0f, 0.0f}, {{3.0f, 4.0f}, {6.0f, 8.0f}, onCircle(120.0f, 4.0f)}, {53.1301f, NAN, 233.1301f}},
        {{10.0f, 0.0f}, {onCircle(-90.0f, 2.0f), onCircle(90.0f, 2.0f), onCircle(180.0f, 2.0f)}, {-90.0f, 30.0f, 150.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.places[0]);
        std::vector<KRN::Node*> flock;
        for (size_t i = 0; i < row.members.size(); ++i)
            flock.push_back(member(("m" + std::to_string(i)).c_str(), row.parent + row.members[i]));
        KRN::Node* parent = load("<node name=\"rock\" position=\"" + at(row.parent) + "\"/>");
        cairn();
        parent->addChild(home->handle);
        ASSERT_EQ(home->worldPosition(), row.parent);
        for (KRN::Node* m : flock)
            flightOf(m)->setTarget({100.0f, 100.0f});
        keepAway->flyFormation(home, 15.0f);
        for (size_t i = 0; i < flock.size(); ++i) {
            const KRN::V2f target = flightOf(flock[i])->target();
            const KRN::V2f expected =
                std::isnan(row.places[i]) ? KRN::V2f(100.0f, 100.0f) : row.parent + onCircle(row.places[i], 15.0f);
            EXPECT_NEAR(target.x, expected.x, 1e-3f) << i;
            EXPECT_NEAR(target.y, expected.y, 1e-3f) << i;
        }
        for (KRN::Node* n : flock)
            KRN::NodeManager::destroy(n, false);
        KRN::NodeManager::destroy(parent, false);
    }
}

TEST_F(HoeschnControllerTest, RingAnglesArePositiveOnThePositiveYSide)
{
    EXPECT_NEAR(HoeschnController::ringAngle(onCircle(100.0f, 1.0f)), 100.0f, 1e-3f);
    EXPECT_NEAR(HoeschnController::ringAngle(onCircle(-80.0f, 1.0f)), -80.0f, 1e-3f);
    EXPECT_NEAR(HoeschnController::ringAngle({-1.0f, 0.0f}), 180.0f, 1e-3f);
    EXPECT_NEAR(HoeschnController::ringAngle({0.0f, 0.0f}), -90.0f, 1e-3f) << "a member on the centre";
}

// Members, the holder and the shard held by handle: gone ones are skipped
// or end the game, with nothing read after it is freed.
TEST_F(HoeschnControllerTest, GoneMembersAreSkippedAndAGoneShardSwitchesItOff)
{
    KRN::Node* a = member("a", {1.0f, 0.0f});
    KRN::Node* b = member("b", {4.0f, 0.0f});
    KRN::Node* c = member("c", {-4.0f, 0.0f});
    cairn();
    makeShard({0.0f, 0.5f});
    makePlayer({-1.0f, 2.0f});
    enter();
    think();
    ASSERT_EQ(keepAway->hunter(), a);
    KRN::NodeManager::destroy(a, false);
    think();
    EXPECT_EQ(keepAway->flock(), (std::vector<KRN::Node*>{b, c}));
    EXPECT_EQ(keepAway->hunter(), b);

    grab(b);
    KRN::NodeManager::destroy(c, false);
    think();
    EXPECT_TRUE(grabable()->isGrabbedBy(b)) << "nobody left to receive";

    KRN::NodeManager::destroy(shard, false);
    think();
    EXPECT_EQ(keepAway->shard(), nullptr);
    EXPECT_FALSE(keepAway->active());

    // The controller goes while its hunt task is pending: the task goes with it.
    keepAway->shardDetached(b);
    const KRN::PoolHandle task = keepAway->huntTask();
    ASSERT_TRUE(the<KRN::TaskManager>()->isPending(task));
    KRN::NodeManager::destroy(home, false);
    endFrame(1.0);
    EXPECT_FALSE(the<KRN::TaskManager>()->isValid(task));
}

TEST_F(HoeschnControllerTest, MissingCompanionsAreToldOnceAndTheirStepSkipped)
{
    member("a", {0.0f, 0.0f});
    KRN::Node* b = member("b", {3.0f, 0.0f});
    // A member that cannot chase is no member.
    load(R"(<node name="lame" position="2 0"><Box2dBody gravityScale="0"/><Dweller housingName="cairn"/></node>)");
    cairn();
    EXPECT_EQ(keepAway->flock().size(), 2u);
    ASSERT_EQ(keepAway->flock().size(), 2u);
    ASSERT_EQ(keepAwayNotices.size(), 1u);
    EXPECT_NE(keepAwayNotices[0].find("no TargetGrabber, Pilot, FlyToPosition"), std::string::npos) << keepAwayNotices[0];

    // No player: nobody throws.
    makeShard({0.0f, 0.5f});
    grab(keepAway->flock()[0]);
    enter();
    think();
    think();
    EXPECT_TRUE(grabable()->isGrabbed());
    ASSERT_EQ(keepAwayNotices.size(), 2u);
    EXPECT_NE(keepAwayNotices[1].find("player"), std::string::npos);

    // A shard without a body is not thrown.
    KRN::Node* stone = load(R"(<node name="stone" position="3 0.5"><Grabable/></node>)");
    makePlayer({-2.0f, 0.0f});
    pilotOf(b)->setIsGrabbing(true);
    b->getComponent<Grabber>()->grabTarget(stone->getComponent<Grabable>(), KRN::V2f(3.0f, 0.5f), true);
    send(home, "onEnter", stone);
    think();
    think();
    EXPECT_TRUE(stone->getComponent<Grabable>()->isGrabbedBy(b));
    ASSERT_EQ(keepAwayNotices.size(), 3u);
    EXPECT_NE(keepAwayNotices[2].find("Box2dBody"), std::string::npos);
}

} // namespace KorrinGames::Test
