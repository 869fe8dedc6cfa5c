// Effects read back from the screen: a hidden sprite is gone and comes back,
// a pulsing sprite blends by its alpha at a known time, and a shaking camera
// moves the picture by no more than its magnitude.
#include "RenderingTest.h"

#include "Korrin/Korrin.h"
#include "components/rendering/Pulser.h"
#include "components/rendering/Show.h"

#include <algorithm>

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

using Pixel = std::array<int, 4>;

class EffectsGL : public RenderingGL {
protected:
    void TearDown() override
    {
        Korrin* app = Singleton<Korrin>::instance();
        app->setCurrentTime(0.0);
        app->setRealTime(0.0);
        app->setDt(0.0);
        RenderingGL::TearDown();
    }

    // The lit pixels' box on the screen: x0, y0, x1, y1 (inclusive).
    static std::array<int, 4> litBox()
    {
        std::array<int, 4> box{64, 64, -1, -1};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (at(x, y)[0] > 128) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x);
                    box[3] = std::max(box[3], y);
                }
        return box;
    }
};

TEST_F(EffectsGL, AHiddenSpriteIsGoneAndComesBackWhenShown)
{
    Node* n = load(R"(<node name="lamp" layer="main"><SpriteRenderer texture="white" size="8 8" blendColor="1 0 0 1"/><Show/></node>)");
    auto* show = n->getComponent<Show>();
    frame();
    EXPECT_EQ(at(32, 32), (Pixel{255, 0, 0, 255}));
    show->hide();
    frame();
    EXPECT_EQ(at(32, 32), (Pixel{0, 0, 0, 255}));
    show->show();
    frame();
    EXPECT_EQ(at(32, 32), (Pixel{255, 0, 0, 255}));
}

TEST_F(EffectsGL, APulsingSpriteBlendsByItsAlphaAtAKnownTime)
{
    Korrin* app = Singleton<Korrin>::instance();
    app->setCurrentTime(5.0);
    Node* n = load(R"(<node name="glow" layer="main"><SpriteRenderer texture="white" size="8 8"/><Pulser amplitude="0.5" offset="0.2"/></node>)");
    ASSERT_TRUE(n->getComponent<Pulser>()->active());
    // A third of a period on: cos(120°) = -0.5, so the alpha is 0.25 × 0.5 + 0.2.
    // The pulser writes in the draw stage: a pass first, so the face gets this frame's alpha.
    app->setCurrentTime(5.0 + 1.0 / 3.0);
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    RenderingNodes::endFrame();
    frame();
    const Pixel p = at(32, 32);
    EXPECT_NEAR(p[0], 0.325 * 255, 3);
    EXPECT_NEAR(p[1], 0.325 * 255, 3);
    // Half a period on: the bottom of the pulse, the offset alone.
    app->setCurrentTime(5.5);
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    RenderingNodes::endFrame();
    frame();
    EXPECT_NEAR(at(32, 32)[0], 0.2 * 255, 3);
}

TEST_F(EffectsGL, AShakingCameraMovesThePictureByAtMostItsMagnitude)
{
    load(R"(<node name="block" layer="main"><SpriteRenderer texture="white" size="10 10"/></node>)");
    Korrin* app = Singleton<Korrin>::instance();
    app->setDt(0.02);
    std::srand(3);
    manager->predraw();
    frame();
    const std::array<int, 4> still = litBox();
    ASSERT_GT(still[2], still[0]);
    // Pixels per world unit as the camera shows the 10-unit block.
    const float scale = float(still[2] - still[0] + 1) / 10.0f;

    camera->setShakeMagnitude(4.0f);
    int moved = 0;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        manager->predraw();
        frame();
        const std::array<int, 4> shaken = litBox();
        const int dx = shaken[0] - still[0], dy = shaken[1] - still[1];
        EXPECT_NEAR(shaken[2] - shaken[0], still[2] - still[0], 1) << "the block keeps its size";
        // At most the magnitude, plus a pixel for rounding at the edges.
        const float bound = 4.0f * scale + 1.0f;
        EXPECT_LE(float(dx * dx + dy * dy), bound * bound);
        moved += dx != 0 || dy != 0;
    }
    EXPECT_GE(moved, 6);

    camera->setShakeMagnitude(0.0f);
    manager->predraw();
    frame();
    EXPECT_EQ(litBox(), still);
}

} // namespace
