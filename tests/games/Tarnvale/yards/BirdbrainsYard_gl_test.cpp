// The birdbrainsYard's cases, each on its yard level ("yard_birdbrainsYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class BirdbrainsYard : public YardLevel {};

} // namespace

// The bird brains yard: the daw binds itself to the nearer of two
// territories and roams its way points; the buzzard over the vole attacks
// it from above and turns back to alarm once the player is nearer than it.
TEST_F(BirdbrainsYard, ItsDawRoamsTheNearerTerritoryAndItsBuzzardAttacksTheVoleFromAboveButNotThePlayer)
{
    loadYard("birdbrainsYard");
    Node* daw = NodeManager::getNode(Symbolize("birdbrainsDaw"));
    Node* buzzard = NodeManager::getNode(Symbolize("birdbrainsBuzzard"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(daw && buzzard && player);
    for (const auto& n : Singleton<GUIManager>::instance()->notifications())
        EXPECT_EQ(n.node() == daw || n.node() == buzzard, false) << n.text;
    const auto* observer = daw->getComponent<KorrinGames::CreaturesObserver>();
    ASSERT_EQ(observer->resolvedTriggers().size(), 1u);
    EXPECT_EQ(observer->resolvedTriggers()[0]->owner(), NodeManager::getNode(Symbolize("birdbrainsDawWest")));
    auto* buzzardBrain = buzzard->getComponent<KorrinGames::BuzzardBrain>();
    auto mood = [&] { return std::string(buzzardBrain->currentStateName().c_str()); };
    auto run = [](int frames) { FrameDriver::frames(frames); };
    float west = 1e9f, east = -1e9f;
    for (int i = 0; i < 60; ++i) {
        run(5);
        west = std::min(west, daw->worldPosition().x);
        east = std::max(east, daw->worldPosition().x);
    }
    EXPECT_GT(west, 402.0f) << "it stays in the western territory";
    EXPECT_LT(east, 417.5f);
    EXPECT_GT(east - west, 3.0f) << "it roams";
    EXPECT_EQ(mood(), "attackFromAbove") << "the vole is a mammal 4 below";
    EXPECT_LT(glm::length(buzzard->worldPosition() - V2f(438.0f, -8.0f)), 0.5f) << "it hovers";
    player->getComponent<Box2dBody>()->setModelPosition(buzzard->worldPosition() + V2f(2.0f, 1.0f));
    run(20);
    EXPECT_EQ(mood(), "alarm") << "the player is no mammal";
}
