// The stormYard's case, on its yard level ("yard_stormYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class StormYard : public YardLevel {};

} // namespace

// The cloud's lightning found its rod and is drawn between them: the view
// of the column's middle changes where the bolt runs, and only there.
TEST_F(StormYard, ItsLightningRunsFromTheCloudDownToTheRod)
{
    loadYard("stormYard");
    Node* rod = NodeManager::getNode(Symbolize("lightningRod"));
    Node* cloud = NodeManager::getNode(Symbolize("stormCloud"));
    ASSERT_TRUE(rod && cloud);
    auto* bolt = cloud->getComponent<GpuLightningPath>();
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->targetNode(), rod);
    FrameDriver::frames(2);

    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    // Half-way down the column, 12 units across: the bolt's strip is 8 wide.
    const V2f middle = (rod->worldPosition() + cloud->worldPosition()) * 0.5f;
    auto frame = [&] {
        holdCamera1(manager, middle, V2f(12.0f, 12.0f));
        FrameDriver::frame(true);
        std::vector<unsigned char> rgba(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    // Both pictures of the same moment: two frames of the loop with the game
    // clock stopped, so nothing but the bolt differs.
    GameClock* clock = the<GameClock>();
    clock->setPaused(true);
    const std::vector<unsigned char> lit = frame();
    bolt->setVisible(false);
    const std::vector<unsigned char> dark = frame();
    clock->setPaused(false);
    int changed = 0, brighter = 0, outside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const unsigned char* a = &lit[(y * 64 + x) * 4];
            const unsigned char* b = &dark[(y * 64 + x) * 4];
            const int sumA = a[0] + a[1] + a[2], sumB = b[0] + b[1] + b[2];
            if (sumA == sumB && a[0] == b[0] && a[2] == b[2])
                continue;
            ++changed;
            brighter += sumA > sumB;
            // 8 of the 12 units across: columns 11 to 53.
            outside += x < 10 || x > 53;
        }
    }
    EXPECT_GT(changed, 64) << "the bolt crosses the view top to bottom";
    EXPECT_GT(brighter * 10, changed * 9) << "light drawn over the sky";
    EXPECT_EQ(outside, 0) << "only inside the strip";
}
