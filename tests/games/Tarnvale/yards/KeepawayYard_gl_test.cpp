// The keepawayYard's cases, on its yard level ("yard_keepawayYard").
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/combat/HoeschnController.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class KeepawayYard : public YardLevel {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        loadYard("keepawayYard");
        cairn = NodeManager::getNode(Symbolize("keepawayCairn"));
        shard = NodeManager::getNode(Symbolize("keepawayShard"));
        player = NodeManager::getNode(Symbolize("thePlayer"));
        ASSERT_TRUE(cairn && shard && player);
        keepAway = cairn->getComponent<KorrinGames::HoeschnController>();
        grabable = shard->getComponent<KorrinGames::Grabable>();
        t = the<GameClock>()->gameTime();
    }

    // One tick of a frame, the frame's own stages after its third; before
    // each tick `before` runs, after it `after`, which ends the run by
    // returning true. Returns whether it ended so.
    template <class Before, class After>
    bool runTicks(int frames, Before before, After after)
    {
        Korrin* korrin = Singleton<Korrin>::instance();
        TaskManager* tasks = Singleton<TaskManager>::instance();
        for (int frame = 0; frame < frames; ++frame) {
            t += 1.0 / 60.0;
            for (int tick = 0; tick < 3; ++tick) {
                before();
                fullTick();
                if (after())
                    return true;
            }
            ComponentManager::updateComponents(UpdateStage::FrameInterpolate);
            logicFrame(korrin, tasks, t);
        }
        return false;
    }
    void holdPlayerAt(V2f p) const
    {
        player->getComponent<Box2dBody>()->setModelPosition(p);
        player->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
    }
    // The flock member nearest to the shard now (the first of equals).
    Node* nearestToShard() const
    {
        Node* nearest = nullptr;
        for (Node* m : keepAway->flock())
            if (!nearest || glm::length(m->worldPosition() - shard->worldPosition()) <
                                glm::length(nearest->worldPosition() - shard->worldPosition()))
                nearest = m;
        return nearest;
    }
    static bool chases(Node* member, Node* target)
    {
        const auto* chaser = member->getComponent<KorrinGames::TargetGrabber>();
        return chaser->isChasing() && chaser->targetNodeName() == target->fullName();
    }

    Node* cairn = nullptr;
    Node* shard = nullptr;
    Node* player = nullptr;
    KorrinGames::HoeschnController* keepAway = nullptr;
    KorrinGames::Grabable* grabable = nullptr;
    double t = 0.0;
};

} // namespace

// The holder gets the shard by its own grab and the flock takes up the
// ring; the player 4 from the holder: the shard flies towards the member
// the score picks at that tick, at that member's throw speed, and that
// member goes after it.
TEST_F(KeepawayYard, TheHolderThrowsTheShardToTheBestPlacedCrowWhenThePlayerComesClose)
{
    const std::vector<Node*> flock = keepAway->flock();
    ASSERT_EQ(flock.size(), 3u);
    runTicks(30, [] {}, [] { return false; });
    ASSERT_TRUE(keepAway->active()) << "the shard lies inside";
    Node* holder = flock[1];
    holder->getComponent<PilotBase>()->setIsGrabbing(true);
    holder->getComponent<KorrinGames::Grabber>()->grabTarget(grabable, shard->worldPosition(), true);
    ASSERT_TRUE(grabable->isGrabbedBy(holder));
    EXPECT_EQ(keepAway->holder(), holder);
    runTicks(60, [] {}, [] { return false; });
    ASSERT_TRUE(grabable->isGrabbedBy(holder)) << "the player is far off";
    for (Node* m : flock)
        EXPECT_NEAR(glm::length(m->getComponent<KorrinGames::FlyToPosition>()->target() - cairn->worldPosition()),
                    15.0f, 0.01f)
            << "a place on the ring";

    Node* expected = nullptr;
    float speed = 0.0f;
    V2f towards(0.0f, 0.0f);
    const bool thrown = runTicks(
        30,
        [&] {
            holdPlayerAt(holder->worldPosition() + V2f(-4.0f, 0.0f));
            expected = keepAway->bestReceiver(holder, player->worldPosition());
            ASSERT_NE(expected, nullptr);
            towards = glm::normalize(expected->worldPosition() - holder->worldPosition());
            speed = 30.0f + 30.0f * std::clamp((towards.y + 1.0f) * 0.5f, 0.0f, 1.0f);
        },
        [&] { return !grabable->isGrabbed(); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(keepAway->passReceiver(), expected);
    const V2f v = shard->getComponent<Box2dBody>()->velocity();
    EXPECT_NEAR(glm::length(v), speed, 0.03f * speed) << "one step of gravity and damping since";
    EXPECT_GT(glm::dot(glm::normalize(v), towards), 0.9f) << "towards the receiver, a little ahead of it";
    EXPECT_TRUE(chases(expected, shard));
    EXPECT_FALSE(holder->getComponent<PilotBase>()->isGrabbing());
}

// The player takes the shard by its own grab: no crow goes after it for a
// second, then the nearest does.
TEST_F(KeepawayYard, ThePlayersShardIsChasedByTheNearestCrowAfterASecond)
{
    runTicks(30, [] {}, [] { return false; });
    ASSERT_TRUE(keepAway->active());
    holdPlayerAt(shard->worldPosition() + V2f(0.0f, 1.2f));
    player->getComponent<PilotBase>()->setIsGrabbing(true);
    player->getComponent<KorrinGames::Grabber>()->grabTarget(grabable, shard->worldPosition(), true);
    ASSERT_TRUE(grabable->isGrabbedBy(player));
    const double grabbed = t;
    auto nobodyChases = [&] {
        for (Node* m : keepAway->flock())
            if (m->getComponent<KorrinGames::TargetGrabber>()->isChasing())
                return false;
        return keepAway->hunter() == nullptr;
    };
    Node* nearest = nullptr;
    const bool chased = runTicks(
        90, [&] { nearest = nearestToShard(); },
        [&] {
            if (the<GameClock>()->gameTime() - grabbed < 0.99) {
                EXPECT_TRUE(nobodyChases()) << the<GameClock>()->gameTime() - grabbed;
            }
            return keepAway->hunter() != nullptr;
        });
    ASSERT_TRUE(chased);
    EXPECT_GE(the<GameClock>()->gameTime() - grabbed, 0.99);
    EXPECT_EQ(keepAway->hunter(), nearest);
    EXPECT_TRUE(chases(nearest, shard));
    EXPECT_TRUE(grabable->isGrabbedBy(player) || !grabable->isGrabbed());
}
