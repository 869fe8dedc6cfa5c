// The actionYard's cases, each on its yard level ("yard_actionYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class ActionYard : public YardLevel {};

} // namespace

// The action yard: every four seconds a repeated sender puts the tile home,
// fully coloured, and a tenth of a second later a delayed sender triggers its
// ActionsTest: the tile eases three units to the right while it fades to a
// quarter, is switched off for a moment at the end and comes back where the
// move left it.
TEST_F(ActionYard, ItsActionTileEasesAwayFadingBlinksOutAndReturnsEveryFourSeconds)
{
    loadYard("actionYard");
    Node* tile = NodeManager::getNode(Symbolize("actionYard.tile"));
    ASSERT_NE(tile, nullptr);
    auto* sprite = tile->getComponent<SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    const V2f home(-11.0f, 1.0f);
    EXPECT_EQ(tile->position(), home);

    // Frames of 1/60 s for eleven seconds.
    const double t0 = the<GameClock>()->gameTime();
    std::vector<double> offAt, backAt;
    float lastX = home.x;
    for (int frame = 0; frame < 660; ++frame) {
        const bool wasActive = tile->active();
        FrameDriver::frame();
        const double t = the<GameClock>()->gameTime();
        if (wasActive && !tile->active())
            offAt.push_back(t - t0);
        if (!wasActive && tile->active()) {
            backAt.push_back(t - t0);
            EXPECT_NEAR(tile->position().x, home.x + 3.0f, 1e-4f);
            EXPECT_NEAR(sprite->blendColor().a, 0.25f, 1e-4f);
        }
        const float x = tile->position().x;
        if (x < lastX) {
            // Put home by the sender, whole again.
            EXPECT_EQ(tile->position(), home);
            EXPECT_FLOAT_EQ(sprite->blendColor().a, 1.0f);
        }
        lastX = x;
    }
    // Triggered at 4.1 and 8.1 s; switched off about 1.76 s into each 2.05 s
    // eased sequence, back at its end.
    ASSERT_EQ(offAt.size(), 2u);
    ASSERT_EQ(backAt.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const double start = 4.0 * double(i + 1) + 0.1;
        EXPECT_NEAR(offAt[i] - start, 1.76, 0.05);
        EXPECT_NEAR(backAt[i] - start, 2.05, 0.05);
    }
    EXPECT_TRUE(tile->active());
}
