// The waveYard's cases, each on its yard level ("yard_fishYard_waveYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class WaveYard : public YardLevel {};

} // namespace

// The fish pond's surface: things falling in (the log, then a pebble every
// few seconds) push its wave line down, the dip spreads to the neighbours
// and the end columns stay put; each entry splashes, and a trail of bubbles
// follows what swims inside, emitting by its speed.
TEST_F(WaveYard, ItsPondSurfaceDipsWhereThingsFallInAndSplashesAndTrailsBubbles)
{
    loadYard("fishYard_waveYard");
    Node* surface = NodeManager::getNode(Symbolize("waveYard.pondSurface"));
    ASSERT_NE(surface, nullptr);
    Wave* wave = surface->getComponent<Wave>();
    auto* effects = surface->getComponent<KorrinGames::IntrusionSpawner>();
    ASSERT_TRUE(wave && effects);
    ASSERT_EQ(wave->waveColumns().size(), 38u);
    wave->setNeedsCamera(false); // simulated wherever the camera is
    float deepest = 0.0f, topSpeed = 0.0f, topRate = 0.0f;
    bool splashed = false, spread = false;
    for (int frame = 0; frame < 300; ++frame) {
        FrameDriver::frame();
        const std::vector<Wave::WavePart>& columns = wave->waveColumns();
        ASSERT_EQ(columns.front().columnHeight, 0.0f);
        ASSERT_EQ(columns.back().columnHeight, 0.0f);
        for (size_t i = 1; i + 1 < columns.size(); ++i) {
            deepest = std::min(deepest, columns[i].columnHeight);
            spread = spread || (columns[i].columnHeight != 0.0f && columns[i - 1].columnHeight != 0.0f &&
                                columns[i + 1].columnHeight != 0.0f);
        }
        for (const auto& [intruder, info] : effects->followers())
            if (Node* follower = NodeManager::getNode(info.node))
                if (auto* bubbles = follower->getComponent<ParticleSystem>())
                    topRate = std::max(topRate, bubbles->emissionRate());
        topSpeed = std::max(topSpeed, effects->intruderSpeed());
        const ObjectPool<Node>& nodes = NodeManager::nodes();
        for (uint32_t k = 0; k < nodes.count() && !splashed; ++k)
            splashed = std::string(nodes[nodes.usedIds()[k]].name().c_str()).rfind("WaveYardSplash", 0) == 0;
    }
    EXPECT_LT(deepest, -0.5f) << "dipped";
    EXPECT_TRUE(spread);
    EXPECT_TRUE(splashed);
    EXPECT_GT(topSpeed, 2.0f);
    EXPECT_GT(topRate, 0.0f);
}
