// Guards around the member closest to the shard: the leader and the lone
// bird keep their targets, the player's side while the player has the shard,
// the least angles to the player's and to a team mate's bearing.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/behaviours/GuardBehaviour.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/bird/MagpieObserver.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/ai/Brain.h"
#include "components/ai/Navigate.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace KorrinGames::Test {

namespace {

constexpr float guardTestRadians = 0.0174532924f;

// The unit vector at `degrees` counter-clockwise from +x.
KRN::V2f guardBearing(float degrees)
{
    return KRN::V2f(std::cos(degrees * guardTestRadians), std::sin(degrees * guardTestRadians));
}

// The position from which the leader at the origin lies along that bearing.
std::string guardSpot(float degrees, float distance)
{
    const KRN::V2f p = -distance * guardBearing(degrees);
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

} // namespace

class GuardBehaviourTest : public EnvironmentTest {
protected:
    // A magpie whose leader, seen from it, lies along `degrees`.
    KRN::Node* magpie(const char* name, float degrees, float distance = 15.0f)
    {
        return load(std::string(R"(<node name=")") + name + R"(" position=")" + guardSpot(degrees, distance) +
                    R"("><Brain/><Navigate usePathFinder="false"/><MagpieObserver/>)"
                    R"(<GuardBehaviour state="alarm" radius="10"/></node>)");
    }
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        m_leader = load(R"(<node name="leader"><MagpieObserver/></node>)");
    }
    static MagpieObserver* observerOf(KRN::Node* n) { return n->getComponent<MagpieObserver>(); }
    // The guard in "alarm" with that leader, player and members after itself; one tick.
    KRN::V2f target(KRN::Node* guard, KRN::Node* player, std::initializer_list<KRN::Node*> mates = {})
    {
        MagpieObserver* own = observerOf(guard);
        own->setClosestMember(observerOf(m_leader));
        own->setSeenPlayer(player);
        std::vector<MagpieObserver*> members{own};
        for (KRN::Node* m : mates)
            members.push_back(observerOf(m));
        own->setMembers(members);
        guard->getComponent<KRN::Brain>()->setCurrentStateName(KRN::Symbolize("alarm"));
        guard->getComponent<GuardBehaviour>()->update(KRN::UpdateStage::TickControl);
        return guard->getComponent<KRN::Navigate>()->target();
    }
    // The player at `degrees` (as bearing of the leader from it), with or without the shard.
    KRN::Node* player(float degrees, bool withShard)
    {
        KRN::Node* p = load(std::string(R"(<node name="player" position=")") + guardSpot(degrees, 20.0f) +
                            R"("><Grabber/></node>)");
        if (withShard) {
            KRN::Node* shard = load(R"(<node name="shard"><Grabable/></node>)");
            shard->addTags(GameTags::shard, false);
            Grabber* g = p->getComponent<Grabber>();
            g->setTargetGrabable(shard->getComponent<Grabable>());
            g->setGrabState(Grabber::Holding);
        }
        return p;
    }
    // The circle point on that bearing.
    static void expectOnBearing(KRN::V2f t, float degrees, const std::string& what)
    {
        const KRN::V2f expected = -10.0f * guardBearing(degrees);
        EXPECT_NEAR(t.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR(t.y, expected.y, 1e-3f) << what;
    }

    KRN::Node* m_leader = nullptr;
};

TEST_F(GuardBehaviourTest, NoLeaderOrItselfAsLeaderLeavesTheTarget)
{
    KRN::Node* g = magpie("guard", 30.0f);
    KRN::Navigate* nav = g->getComponent<KRN::Navigate>();
    g->getComponent<KRN::Brain>()->setCurrentStateName(KRN::Symbolize("alarm"));
    nav->setTarget(KRN::V2f(99.0f, 99.0f));
    g->getComponent<GuardBehaviour>()->update(KRN::UpdateStage::TickControl);
    EXPECT_EQ(nav->target(), KRN::V2f(99.0f, 99.0f)) << "no leader";
    observerOf(g)->setClosestMember(observerOf(g));
    g->getComponent<GuardBehaviour>()->update(KRN::UpdateStage::TickControl);
    EXPECT_EQ(nav->target(), KRN::V2f(99.0f, 99.0f)) << "itself";
    // A leader that is gone counts as none.
    observerOf(g)->setClosestMember(observerOf(m_leader));
    KRN::NodeManager::destroy(m_leader, false);
    g->getComponent<GuardBehaviour>()->update(KRN::UpdateStage::TickControl);
    EXPECT_EQ(nav->target(), KRN::V2f(99.0f, 99.0f)) << "gone";
}

TEST_F(GuardBehaviourTest, WithTheShardThePlayerIsFacedWithinTheSpread)
{
    KRN::Node* p = player(0.0f, true);
    KRN::Node* g = magpie("guard", 120.0f);
    KRN::Node* mate = magpie("mate", 125.0f);
    std::srand(11);
    for (int i = 0; i < 8; ++i) {
        g->getComponent<KRN::Brain>()->setCurrentStateName(KRN::Symbolize("routine"));
        const KRN::V2f t = target(g, p, {mate});
        const float spread = g->getComponent<GuardBehaviour>()->spread();
        EXPECT_LE(std::fabs(spread), 20.0f);
        expectOnBearing(t, spread, "spread " + std::to_string(spread) + ", no team spacing");
    }
}

TEST_F(GuardBehaviourTest, TheLeastAngleToThePlayersBearing)
{
    struct Row {
        float guard; // bearings of the leader, seen from each
        float player;
        float expected;
    };
    for (Row row : {Row{10.0f, 0.0f, 60.0f}, Row{-10.0f, 0.0f, -60.0f}, Row{70.0f, 0.0f, 70.0f},
                    Row{0.0f, 0.0f, 0.0f}, Row{100.0f, 90.0f, 150.0f}}) {
        KRN::Node* p = player(row.player, false);
        KRN::Node* g = magpie("guard", row.guard);
        expectOnBearing(target(g, p), row.expected, std::to_string(row.guard));
        KRN::NodeManager::destroy(p, false);
        KRN::NodeManager::destroy(g, false);
    }
}

TEST_F(GuardBehaviourTest, TeamSpacingTheFirstCloseMateCounts)
{
    struct Row {
        float first, second; // mates' bearings; the guard's is 0
        bool withPlayer;     // far from all of them, so only spacing applies
        float expected;
    };
    for (Row row : {Row{15.0f, 200.0f, false, -5.0f}, Row{-15.0f, 200.0f, false, 5.0f}, Row{10.0f, -5.0f, false, -10.0f},
                    Row{-5.0f, 10.0f, false, 15.0f}, Row{40.0f, 200.0f, false, 0.0f}, Row{15.0f, 200.0f, true, -5.0f}}) {
        KRN::Node* p = row.withPlayer ? player(180.0f, false) : nullptr;
        KRN::Node* g = magpie("guard", 0.0f);
        KRN::Node* a = magpie("a", row.first);
        KRN::Node* b = magpie("b", row.second);
        expectOnBearing(target(g, p, {m_leader, a, b}), row.expected,
                        std::to_string(row.first) + " " + std::to_string(row.second));
        for (KRN::Node* n : {p, g, a, b})
            KRN::NodeManager::destroy(n, false);
    }
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

TEST_F(GuardBehaviourTest, WithoutAMagpieObserverItWarnsOnceAndLeavesTheTarget)
{
    notifications(); // the editor's list listens from here on
    KRN::Node* g = load(R"(<node name="lone"><Brain/><Navigate usePathFinder="false"/><GuardBehaviour state="alarm"/></node>)");
    g->getComponent<KRN::Brain>()->setCurrentStateName(KRN::Symbolize("alarm"));
    KRN::Navigate* nav = g->getComponent<KRN::Navigate>();
    nav->setTarget(KRN::V2f(7.0f, 7.0f));
    for (int i = 0; i < 2; ++i)
        g->getComponent<GuardBehaviour>()->update(KRN::UpdateStage::TickControl);
    EXPECT_EQ(nav->target(), KRN::V2f(7.0f, 7.0f));
    size_t warnings = 0;
    for (const auto& n : notifications())
        warnings += n.text.find("GuardBehaviour") != std::string::npos &&
                            n.text.find("MagpieObserver") != std::string::npos
                        ? n.count
                        : 0;
    EXPECT_EQ(warnings, 1u);
}

} // namespace KorrinGames::Test
