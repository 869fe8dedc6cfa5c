// The spawnYard's cases, each on its yard level ("yard_spawnYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class SpawnYard : public YardLevel {};

} // namespace

// The hopper of the spawn yard drops a ball every three seconds, the first
// one second in; each ball is gone eight seconds after it fell out, so no
// more than three are about at once.
TEST_F(SpawnYard, ItsHopperDropsABallEveryThreeSecondsThatLastsEight)
{
    loadYard("spawnYard");
    Node* hopper = NodeManager::getNode(Symbolize("spawnYard.hopper"));
    ASSERT_NE(hopper, nullptr);
    auto* spawner = hopper->getComponent<Spawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->poolSize(), 5u);

    const double t0 = the<GameClock>()->gameTime();
    std::vector<PoolHandle> balls;
    std::vector<double> droppedAt, lasted;
    size_t mostAbout = 0;
    for (int frame = 0; frame < 1200; ++frame) {
        FrameDriver::frame();
        const double t = the<GameClock>()->gameTime();
        for (PoolHandle h : spawner->spawnedNodes()) {
            if (std::find(balls.begin(), balls.end(), h) != balls.end() || !NodeManager::isValid(h))
                continue;
            balls.push_back(h);
            droppedAt.push_back(t - t0);
            Node* ball = NodeManager::getNode(h);
            EXPECT_EQ(ball->myTemplateName(), FindSymbol("Ball"));
            EXPECT_EQ(ball->position(), V2f(6.0f, 7.5f));
        }
        size_t about = 0;
        for (size_t i = 0; i < balls.size(); ++i) {
            if (NodeManager::isValid(balls[i]))
                ++about;
            else if (lasted.size() == i)
                lasted.push_back(t - t0 - droppedAt[i]);
        }
        mostAbout = std::max(mostAbout, about);
    }
    ASSERT_EQ(droppedAt.size(), 7u);
    for (size_t i = 0; i < droppedAt.size(); ++i)
        EXPECT_NEAR(droppedAt[i], 1.0 + 3.0 * double(i), 0.02) << i;
    ASSERT_EQ(lasted.size(), 4u);
    for (double life : lasted)
        EXPECT_NEAR(life, 8.0, 0.02);
    EXPECT_EQ(mostAbout, 3u);
}
