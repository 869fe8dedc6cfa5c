// The forest: its walkthrough, and its pond's fox swimming across.
#include "games/Tarnvale/levels/FlyEast.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Forest : public LevelPlay {};

} // namespace

// East over the yards at the height of the tree crowns, rising now and
// then, into the exit to the cliffs.
TEST_F(Forest, FromItsStartToTheCliffs)
{
    expectWalkthrough("forest", flyEast(40, 9), "Singleplayer.cliffs");
}

// The pond's fox walks down the bank into the water, swims across (its
// state "swim", its torso afloat, its wheels off the bottom) and climbs
// the far bank; later it swims home again.
TEST_F(Forest, ThePondsFoxSwimsAcrossToTheFarBankAndBack)
{
    startInLevel("forest");
    ASSERT_EQ(stateName(), "Singleplayer.forest");
    Node* fox = NodeManager::getNode(Symbolize("pondFox"));
    Node* pond = NodeManager::getNode(Symbolize("pond"));
    ASSERT_TRUE(fox && pond);
    auto* machine = fox->getComponent<AnimationStateMachine>();
    ASSERT_NE(machine, nullptr);
    auto* movement = fox->getComponent<KorrinGames::MammalMovement>();
    ASSERT_NE(movement, nullptr) << "a walking mammal";
    const float den = fox->worldPosition().x;
    // The water's width and surface.
    const AxisAlignedBox2<float> water = pond->boundingBox();
    float west = den, lowestSwimming = 1e9f;
    int swimming = 0, wet = 0, afloat = 0, swimmingWest = 0, swimmingEast = 0;
    bool onFarBank = false;
    for (int f = 0; f < 60 * 14; ++f) {
        frame();
        const V2f at = fox->worldPosition();
        west = std::min(west, at.x);
        if (std::string(machine->currentStateName().c_str()) == "swim") {
            ++swimming;
            // The state follows the tag and the wheels a tick late.
            wet += fox->hasAnyTags(KorrinGames::GameTags::underwater) && !movement->nearGround();
            lowestSwimming = std::min(lowestSwimming, at.y);
            afloat += std::fabs(at.y - water.max.y) < 1.0f;
            const float vx = fox->getComponent<Box2dBody>()->velocity().x;
            swimmingWest += vx < -1.0f;
            swimmingEast += vx > 1.0f;
        }
        onFarBank = onFarBank || (at.x < water.min.x + 3.0f && !fox->hasAnyTags(KorrinGames::GameTags::underwater));
    }
    EXPECT_GT(swimming, 60) << "a second or more in the water";
    EXPECT_GT(wet * 10, swimming * 9) << "in the water, its wheels off the bottom";
    EXPECT_GT(swimmingWest, 30) << "across";
    EXPECT_GT(swimmingEast, 30) << "and back";
    EXPECT_TRUE(onFarBank) << "out of the water on the far bank, west to " << west;
    // Afloat: its torso about the surface, never down on the bottom.
    EXPECT_GT(lowestSwimming, water.min.y + 1.7f);
    EXPECT_GT(afloat * 5, swimming * 4);
    EXPECT_NEAR(fox->worldPosition().x, den, 1.5f) << "home at its den";
}
