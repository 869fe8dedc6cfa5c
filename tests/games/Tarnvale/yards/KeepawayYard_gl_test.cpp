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
    }
    void TearDown() override
    {
        InputManager::setKeyDown(Key::Q, false);
        YardLevel::TearDown();
    }

    // Frames of the game's loop; before each of their ticks `before` runs,
    // after it `after`, which ends the run at that frame's end by returning
    // true (neither runs after that). Returns whether it ended so.
    template <class Before, class After>
    static bool runTicks(int frames, Before before, After after)
    {
        bool ended = false;
        StepWatch watch([&](const std::string& step) {
            if (ended)
                return;
            if (step == "stage TickFirst")
                before();
            else if (step == "tick done")
                ended = after();
        });
        for (int frame = 0; frame < frames && !ended; ++frame)
            FrameDriver::frame();
        return ended;
    }
    static void run(int frames) { FrameDriver::frames(frames); }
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
};

} // namespace

// The player comes by and the nearest crow, alarmed, takes the free shard
// by its own grab; the player off, the flock takes up the ring; the player 4 from the holder: the shard
// flies towards the member the score picks at that tick, at that member's
// throw speed, and that member goes after it.
TEST_F(KeepawayYard, TheHolderThrowsTheShardToTheBestPlacedCrowWhenThePlayerComesClose)
{
    const std::vector<Node*> flock = keepAway->flock();
    ASSERT_EQ(flock.size(), 3u);
    run(30);
    ASSERT_TRUE(keepAway->active()) << "the shard lies inside";
    // The player comes by: the flock is alarmed, and the nearest crow takes
    // the free shard; the player leaves.
    const V2f away = player->worldPosition();
    holdPlayerAt(shard->worldPosition() + V2f(0.0f, 8.0f));
    for (int frame = 0; frame < 120 && !keepAway->holder(); ++frame)
        run(1);
    holdPlayerAt(away);
    Node* holder = keepAway->holder();
    ASSERT_NE(holder, nullptr) << "a crow took the shard";
    ASSERT_TRUE(grabable->isGrabbedBy(holder));
    run(60);
    ASSERT_TRUE(grabable->isGrabbedBy(holder)) << "the player is far off";
    for (Node* m : flock)
        EXPECT_NEAR(glm::length(m->getComponent<KorrinGames::FlyToPosition>()->target() - cairn->worldPosition()),
                    15.0f, 0.01f)
            << "a place on the ring";

    // What the tick of the throw left, read right after it.
    Node* expected = nullptr;
    float speed = 0.0f;
    V2f towards(0.0f, 0.0f);
    Node* receiver = nullptr;
    V2f v(0.0f, 0.0f);
    bool chased = false;
    bool holderGrabbing = true;
    const bool thrown = runTicks(
        30,
        [&] {
            holdPlayerAt(holder->worldPosition() + V2f(-4.0f, 0.0f));
            expected = keepAway->bestReceiver(holder, player->worldPosition());
            ASSERT_NE(expected, nullptr);
            towards = glm::normalize(expected->worldPosition() - holder->worldPosition());
            speed = 30.0f + 30.0f * std::clamp((towards.y + 1.0f) * 0.5f, 0.0f, 1.0f);
        },
        [&] {
            if (grabable->isGrabbed())
                return false;
            receiver = keepAway->passReceiver();
            v = shard->getComponent<Box2dBody>()->velocity();
            chased = chases(expected, shard);
            holderGrabbing = holder->getComponent<PilotBase>()->isGrabbing();
            return true;
        });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(receiver, expected);
    EXPECT_NEAR(glm::length(v), speed, 0.03f * speed) << "one step of gravity and damping since";
    EXPECT_GT(glm::dot(glm::normalize(v), towards), 0.9f) << "towards the receiver, a little ahead of it";
    EXPECT_TRUE(chased);
    EXPECT_FALSE(holderGrabbing);
}

// The player takes the shard with Q: no crow goes after it for a second,
// then the nearest does.
TEST_F(KeepawayYard, ThePlayersShardIsChasedByTheNearestCrowAfterASecond)
{
    run(30);
    ASSERT_TRUE(keepAway->active());
    holdPlayerAt(shard->worldPosition() + V2f(0.0f, 1.2f));
    InputManager::setKeyDown(Key::Q, true);
    GameClock* clock = the<GameClock>();
    // The frame's time at the tick the claws closed on it.
    double grabbed = -1.0;
    runTicks(
        60, [] {},
        [&] {
            if (grabable->isGrabbedBy(player))
                grabbed = clock->gameTime();
            return grabbed >= 0.0;
        });
    ASSERT_GE(grabbed, 0.0) << "the claws took it";
    auto nobodyChases = [&] {
        for (Node* m : keepAway->flock())
            if (m->getComponent<KorrinGames::TargetGrabber>()->isChasing())
                return false;
        return keepAway->hunter() == nullptr;
    };
    Node* nearest = nullptr;
    double chasedAt = -1.0;
    const bool chased = runTicks(
        90, [&] { nearest = nearestToShard(); },
        [&] {
            if (clock->gameTime() - grabbed < 0.99) {
                EXPECT_TRUE(nobodyChases()) << clock->gameTime() - grabbed;
            }
            if (keepAway->hunter())
                chasedAt = clock->gameTime();
            return keepAway->hunter() != nullptr;
        });
    InputManager::setKeyDown(Key::Q, false);
    ASSERT_TRUE(chased);
    EXPECT_GE(chasedAt - grabbed, 0.99);
    EXPECT_EQ(keepAway->hunter(), nearest);
    EXPECT_TRUE(chases(nearest, shard));
    EXPECT_TRUE(grabable->isGrabbedBy(player) || !grabable->isGrabbed());
}
