// The lostYard's cases on its yard level ("yard_lostYard"): the young
// rabbit set down in its warren is taken back, and the bucket dropped away
// from the well is back there 10 s after it was let go.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/ResetPosition.h"
#include "Tarnvale/gameplay/Seeker.h"
#include "components/ai/Brain.h"
#include "components/flow/UniqueObject.h"
#include "gameflow/SavegameManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <filesystem>

#include <deque>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

class LostYard : public YardLevel {
protected:
    static void placeAt(Node* node, V2f position)
    {
        Box2dBody* body = node->getComponent<Box2dBody>();
        body->setModelPosition(position);
        body->setModelVelocity(V2f(0.0f, 0.0f));
    }
    // Sets the rabbit down at rest in the warren's mouth and plays until
    // the reunion is heard (or 3 s pass).
    static void setDownInTheWarren(Node* rabbit, Node* warren, YardEars& ears)
    {
        placeAt(rabbit, warren->worldPosition() + V2f(0.0f, 0.2f));
        for (int i = 0; i < 180 && ears.heard.empty(); ++i)
            run(1);
    }
    static std::string progressFolder() { return yardProgressFolder(); }
    // Frames of the game's loop, not drawn.
    static void run(int frames) { FrameDriver::frames(frames); }
};

} // namespace

// Set down at rest in the warren's mouth, the rabbit is reunited: the
// warren and then the rabbit hear "reunited", the warren lists the
// rabbit's identity, and it is not taken twice.
TEST_F(LostYard, TheRabbitSetDownInItsWarrenIsReunitedAndListed)
{
    loadYard("lostYard");
    Node* warren = nodeNamed("lostWarren");
    Node* rabbit = nodeNamed("youngRabbit");
    ASSERT_TRUE(warren && rabbit);
    auto* seeker = warren->getComponent<KorrinGames::Seeker>();
    YardEars ears;
    ears.listen(warren, "reunited");
    ears.listen(rabbit, "reunited");
    run(30);
    EXPECT_TRUE(ears.heard.empty()) << "away from its warren";

    setDownInTheWarren(rabbit, warren, ears);
    ASSERT_EQ(ears.heard, (std::vector<std::string>{"reunited", "reunited"}));
    EXPECT_EQ(ears.payloads[0], seeker);
    ASSERT_EQ(seeker->foundObjects().size(), 1u);
    EXPECT_EQ(seeker->foundObjects()[0], rabbit->getComponent<UniqueObject>()->info().getSymbol());
    run(60);
    EXPECT_EQ(ears.heard.size(), 2u) << "taken back once";
}

// As in play: the bird takes the rabbit, which sees it, carries it to the
// warren and lets it go there; the reunion ends its alarm, "accomplished".
TEST_F(LostYard, TheRabbitCarriedHomeByTheBirdTurnsAccomplished)
{
    loadYard("lostYard");
    Node* warren = nodeNamed("lostWarren");
    Node* rabbit = nodeNamed("youngRabbit");
    Node* player = nodeNamed("thePlayer");
    ASSERT_TRUE(warren && rabbit && player);
    auto* brain = rabbit->getComponent<Brain>();
    auto* grabable = rabbit->getComponent<KorrinGames::Grabable>();
    auto* grabber = player->getComponent<KorrinGames::Grabber>();
    ASSERT_TRUE(brain && grabable && grabber);
    const auto state = [brain] { return std::string(brain->currentStateName().c_str()); };
    EXPECT_EQ(state(), "resting");

    placeAt(player, rabbit->worldPosition() + V2f(0.0f, 1.2f));
    grabber->grabTarget(grabable, rabbit->worldPosition(), true);
    run(30);
    ASSERT_TRUE(grabable->isGrabbed());
    const std::string carried = state();
    EXPECT_TRUE(carried == "alarm" || carried == "panic") << carried;

    YardEars ears;
    ears.listen(rabbit, "reunited");
    placeAt(player, warren->worldPosition() + V2f(0.0f, 1.4f));
    placeAt(rabbit, warren->worldPosition() + V2f(0.0f, 0.2f));
    run(2);
    grabber->releaseTarget(false);
    for (int i = 0; i < 180 && ears.heard.empty(); ++i)
        run(1);
    ASSERT_EQ(ears.heard.size(), 1u) << "reunited";
    run(2);
    EXPECT_EQ(state(), "accomplished");
}

// With a save user the warren's list is kept with the progress: after the
// yard loads again the rabbit, still in the warren, is not taken back twice.
TEST_F(LostYard, AfterTheYardReloadsWithASaveUserTheRabbitIsNotTakenAgain)
{
    std::filesystem::remove_all(progressFolder());
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    saves->setUser(FixedSymbolize(System::username().c_str()));
    UniqueObjectManager* registry = Singleton<UniqueObjectManager>::instance();
    registry->reset();

    loadYard("lostYard");
    Node* warren = nodeNamed("lostWarren");
    Node* rabbit = nodeNamed("youngRabbit");
    ASSERT_TRUE(warren && rabbit);
    {
        YardEars ears;
        ears.listen(warren, "reunited");
        setDownInTheWarren(rabbit, warren, ears);
        ASSERT_EQ(ears.heard.size(), 1u);
    }
    ASSERT_TRUE(saves->saveProgress(nullptr));

    switchToYard("lostYard");
    warren = nodeNamed("lostWarren");
    rabbit = nodeNamed("youngRabbit");
    ASSERT_TRUE(warren && rabbit);
    const auto* seeker = warren->getComponent<KorrinGames::Seeker>();
    EXPECT_EQ(seeker->foundObjects().size(), 1u) << "the list came back with the progress";
    YardEars ears;
    ears.listen(warren, "reunited");
    setDownInTheWarren(rabbit, warren, ears);
    EXPECT_TRUE(ears.heard.empty()) << "taken again after the reload";
    EXPECT_EQ(seeker->foundObjects().size(), 1u);

    gameStates->shutdown();
    gameStates = nullptr;
    registry->reset();
    Singleton<SavegameManager>::destroyInstance();
    std::filesystem::remove_all(progressFolder());
}

// The bird carries the bucket off the well and lets it go: 10 s later it
// is back on the curb, with "onReset".
TEST_F(LostYard, TheDroppedBucketIsBackOnTheWellTenSecondsAfterItsRelease)
{
    loadYard("lostYard");
    Node* bucket = nodeNamed("lostYard.bucket");
    Node* player = nodeNamed("thePlayer");
    ASSERT_TRUE(bucket && player);
    const V2f start = bucket->worldPosition();
    YardEars ears;
    ears.listen(bucket, "onReset");
    auto* grabber = player->getComponent<KorrinGames::Grabber>();
    placeAt(player, start + V2f(0.0f, 1.2f));
    grabber->grabTarget(bucket->getComponent<KorrinGames::Grabable>(), start, true);
    run(5);
    ASSERT_TRUE(bucket->getComponent<KorrinGames::Grabable>()->isGrabbed());
    grabber->releaseTarget(false);
    placeAt(bucket, start + V2f(-5.0f, -0.4f));
    run(30);
    // Nine seconds and a half after the release, then ten and a tenth.
    run(9 * 60);
    EXPECT_TRUE(ears.heard.empty());
    EXPECT_GT(glm::distance(bucket->worldPosition(), start), 4.0f);
    run(36);
    ASSERT_EQ(ears.heard, std::vector<std::string>{"onReset"});
    EXPECT_EQ(ears.payloads[0], bucket->getComponent<KorrinGames::ResetPosition>());
    run(2);
    EXPECT_LT(glm::distance(bucket->worldPosition(), start), 0.3f);
}
