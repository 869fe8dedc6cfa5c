// The magpieYard's cases, each on its yard level ("yard_magpieYard").
#include "games/Tarnvale/yards/Upright.h"
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class MagpieYard : public YardLevel {};

} // namespace

// The magpie yard: the magpie nearer the shard fetches it while the other
// guards; the carrier flees the player it sees within 12, teases it from
// farther off and, the player within 10, throws the shard to its fellow,
// who catches it. However they turn, both stay upright.
TEST_F(MagpieYard, ItsMagpiesFetchTheShardFleeAndTeaseThePlayerAndPassIt)
{
    loadYard("magpieYard");
    Node* west = NodeManager::getNode(Symbolize("magpieWest"));
    Node* east = NodeManager::getNode(Symbolize("magpieEast"));
    Node* shard = NodeManager::getNode(Symbolize("magpieShard"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(west && east && shard && player);
    auto mood = [](Node* n) { return std::string(n->getComponent<KorrinGames::MagpieBrain>()->currentStateName().c_str()); };
    const auto* grabable = shard->getComponent<KorrinGames::Grabable>();
    std::vector<std::string> westMoods;
    UprightWatch upright(aiBirds());
    ASSERT_EQ(upright.birds(), 2u);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            FrameDriver::frame();
            upright.look();
            if (westMoods.empty() || westMoods.back() != mood(west))
                westMoods.push_back(mood(west));
        }
    };
    int frames = 0;
    for (; frames < 300 && !grabable->isGrabbedBy(west); frames += 5)
        run(5);
    ASSERT_TRUE(grabable->isGrabbedBy(west)) << "the nearer one fetched it";
    EXPECT_EQ(mood(east), "guard");
    run(30);
    EXPECT_TRUE(grabable->isGrabbedBy(west)) << "it keeps it";

    // The player held at a distance from the carrier, level with it.
    auto keepPlayerAt = [&](float dx, int frames) {
        for (int i = 0; i < frames && grabable->isGrabbedBy(west); i += 5) {
            player->getComponent<Box2dBody>()->setModelPosition(west->worldPosition() + V2f(dx, 0.0f));
            player->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
            run(5);
        }
    };
    keepPlayerAt(-11.0f, 30);
    EXPECT_EQ(mood(west), "flee");
    keepPlayerAt(-15.0f, 20);
    EXPECT_EQ(mood(west), "tease");
    keepPlayerAt(-11.0f, 20);
    EXPECT_EQ(mood(west), "flee");
    EXPECT_TRUE(grabable->isGrabbedBy(west)) << "no pass at 11";
    keepPlayerAt(-8.0f, 240);
    EXPECT_FALSE(grabable->isGrabbedBy(west)) << "thrown";
    EXPECT_NE(std::find(westMoods.begin(), westMoods.end(), "throw"), westMoods.end());
    for (frames = 0; frames < 300 && !grabable->isGrabbedBy(east); frames += 5)
        run(5);
    EXPECT_TRUE(grabable->isGrabbedBy(east)) << "its fellow caught it";
    upright.expectUpright();
}

// Left alone, the magpie nearer the shard fetches it and, calm again, rests
// with it: it drops to the ground below its perch and stands there. Neither
// magpie turns over in any frame of the way.
TEST_F(MagpieYard, LeftAloneItsMagpiesStayUprightFetchingAndRestingWithTheShard)
{
    loadYard("magpieYard");
    Node* west = NodeManager::getNode(Symbolize("magpieWest"));
    Node* shard = NodeManager::getNode(Symbolize("magpieShard"));
    ASSERT_TRUE(west && shard);
    UprightWatch upright(aiBirds());
    ASSERT_EQ(upright.birds(), 2u);
    for (int i = 0; i < 420; ++i) {
        FrameDriver::frame();
        upright.look();
    }
    EXPECT_TRUE(shard->getComponent<KorrinGames::Grabable>()->isGrabbedBy(west)) << "it fetched the shard";
    EXPECT_STREQ(west->getComponent<KorrinGames::MagpieBrain>()->currentStateName().c_str(), "resting");
    EXPECT_STREQ(west->getComponent<KorrinGames::BirdStateMachine>()->currentStateName().c_str(), "idleGround");
    EXPECT_LT(west->worldPosition().y, -11.5f) << "on the ground";
    EXPECT_GT(uprightness(west), 0.99f) << "standing";
    upright.expectUpright();
}
