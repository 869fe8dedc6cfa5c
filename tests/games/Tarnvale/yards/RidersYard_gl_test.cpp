// The ridersYard's cases, each on its yard level ("yard_ridersYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class RidersYard : public YardLevel {};

} // namespace

// The riders yard: the hawk, alarmed by the player in its watch area, chases
// it and dashes at it, at least a second between two dashes; the rider
// seizes its vole, counts it as its catch and bites it every two seconds
// (its head has no animation, so each bite is over at once).
TEST_F(RidersYard, ItsHawkDashesAtThePlayerBetweenPausesAndItsRiderBitesItsVoleEveryTwoSeconds)
{
    loadYard("ridersYard");
    Node* hawk = NodeManager::getNode(Symbolize("ridersHawk"));
    Node* rider = NodeManager::getNode(Symbolize("ridersRider"));
    Node* vole = NodeManager::getNode(Symbolize("ridersVole"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(hawk && rider && vole && player);
    auto mood = [](Node* n) { return std::string(n->getComponent<KorrinGames::CreatureBrain>()->currentStateName().c_str()); };
    const auto* hawkMachine = hawk->getComponent<KorrinGames::BirdStateMachine>();
    const auto* voleHealth = vole->getComponent<KorrinGames::Health>();
    const auto* playerHealth = player->getComponent<KorrinGames::Health>();
    const auto* prey = vole->getComponent<KorrinGames::Grabable>();
    auto run = [](int frames) { FrameDriver::frames(frames); };
    run(120);
    EXPECT_EQ(mood(hawk), "routine");
    EXPECT_LT(glm::length(hawk->worldPosition() - V2f(560.0f, -5.6f)), 0.5f) << "on its post";
    EXPECT_EQ(mood(rider), "accomplished");
    EXPECT_TRUE(prey->isGrabbedBy(rider)) << "it seized the vole";
    EXPECT_EQ(voleHealth->health(), 100.0f) << "the first bite comes two seconds after the catch";

    // The player hovers in the hawk's watch area, 6 east of its post.
    std::vector<double> dashes, bites;
    bool dashing = false;
    float health = voleHealth->health();
    for (int frame = 0; frame < 300; ++frame) {
        player->getComponent<Box2dBody>()->setModelPosition(V2f(566.0f, -6.0f));
        player->getComponent<Box2dBody>()->setModelVelocity(V2f(0.0f, 0.0f));
        run(1);
        const double t = the<GameClock>()->gameTime();
        const bool now = hawkMachine->isInState(Symbolize("dash"));
        if (now && !dashing)
            dashes.push_back(t);
        dashing = now;
        if (voleHealth->health() < health)
            bites.push_back(t);
        health = voleHealth->health();
    }
    EXPECT_EQ(mood(hawk), "alarm");
    ASSERT_GE(dashes.size(), 3u);
    for (std::size_t k = 1; k < dashes.size(); ++k)
        EXPECT_GE(dashes[k] - dashes[k - 1], 1.0 - 1.0 / 60.0) << "a pause between dashes " << k;
    EXPECT_LT(playerHealth->health(), 100.0f) << "a dash hit the player";
    ASSERT_GE(bites.size(), 2u);
    for (std::size_t k = 1; k < bites.size(); ++k) {
        EXPECT_GE(bites[k] - bites[k - 1], 2.0 - 1.0 / 60.0) << k;
        EXPECT_LE(bites[k] - bites[k - 1], 2.5) << k;
    }
    EXPECT_FLOAT_EQ(voleHealth->health(), 100.0f - 0.5f * float(bites.size()));
    EXPECT_TRUE(prey->isGrabbedBy(rider)) << "a living vole is kept";
}
