// The restYard's case on its yard level ("yard_restYard").
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/gameplay/Pickup.h"
#include "Tarnvale/gameplay/SpawnPoint.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class RestYard : public YardLevel {};

// Pixels of a 64 x 64 view 4 units across centred at `at` that pass `test`.
template <class Test>
int restYardPixels(RenderManager* manager, V2f at, Test test)
{
    holdCamera1(manager, at, V2f(4.0f, 4.0f));
    FrameDriver::frame(true);
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        count += test(int(rgba[i]), int(rgba[i + 1]), int(rgba[i + 2]));
    return count;
}

int restYardFlames(RenderManager* manager, Node* brazier)
{
    return restYardPixels(manager, brazier->worldPosition() + V2f(0.0f, 2.0f),
                          [](int r, int g, int b) { return r > 180 && b < 90 && r - g > 60; });
}

int featherPixels(RenderManager* manager, Node* feather)
{
    return restYardPixels(manager, feather->worldPosition(),
                          [](int r, int g, int b) { return r > 235 && g > 220 && b > 110 && b < 170; });
}

} // namespace

// The first brazier burns from the load as the start point; the firebrand
// lights the second, which becomes current. The spring heals the bird 10
// a second while it bathes; the feather vanishes when taken and is back
// 5 s later.
TEST_F(RestYard, ItsBraziersAreSpawnPointsItsSpringHealsAndItsFeatherComesBack)
{
    loadYard("restYard");
    Node* braziers[3] = {nodeNamed("restYard.brazier0"), nodeNamed("restYard.brazier1"),
                         nodeNamed("restYard.brazier2")};
    Node* firebrand = nodeNamed("restYard.firebrand");
    Node* feather = nodeNamed("restFeather");
    Node* player = nodeNamed("thePlayer");
    ASSERT_TRUE(braziers[0] && braziers[1] && braziers[2] && firebrand && feather && player);
    auto burning = [](Node* node) {
        bool on = false;
        node->getPropertyValue("Burnable", "isBurning", &on);
        return on;
    };
    auto health = [&] {
        float value = -1.0f;
        player->getPropertyValue("Health", "health", &value);
        return value;
    };
    auto point = [&](int i) { return braziers[i]->getComponent<KorrinGames::SpawnPoint>(); };

    // Frames of the loop, nothing drawn.
    auto run = [](int frames) { FrameDriver::frames(frames); };
    auto runTo = [&](double until) {
        while (the<GameClock>()->gameTime() < until - 0.5 * Korrin::TICK_DURATION)
            run(1);
    };
    auto place = [&](V2f at) {
        player->getComponent<Box2dBody>()->setModelPosition(at);
        player->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
    };

    // The start point burns from the load.
    EXPECT_TRUE(burning(braziers[0]));
    EXPECT_TRUE(point(0)->isStartPoint());
    EXPECT_EQ(KorrinGames::SpawnPoint::current(), point(0));
    EXPECT_FALSE(burning(braziers[1]) || burning(braziers[2]));
    // The view follows the bird: particles are made only in it.
    place(V2f(88.0f, -9.0f));
    run(30);
    EXPECT_GT(restYardFlames(manager, braziers[0]), 20) << "flames over the first brazier";
    EXPECT_EQ(restYardFlames(manager, braziers[1]), 0);

    // The firebrand's tip in the second brazier's basket.
    EXPECT_TRUE(burning(firebrand));
    Box2dBody* brand = firebrand->getComponent<Box2dBody>();
    brand->setPosition(braziers[1]->worldPosition() + V2f(-1.4f, 0.0f));
    brand->setVelocity(V2f(0.0f, 0.0f));
    run(3);
    EXPECT_TRUE(burning(braziers[1]));
    EXPECT_TRUE(point(1)->isActivated());
    EXPECT_EQ(KorrinGames::SpawnPoint::current(), point(1));
    EXPECT_FALSE(burning(braziers[2]));

    // The bird bathes at 50 of 100.
    const float half = 50.0f;
    player->setPropertyValue("Health", "health", &half);
    place(nodeNamed("restYard.spring")->worldPosition() + V2f(0.0f, 0.3f));
    run(1);
    const double bathed = the<GameClock>()->gameTime();
    runTo(bathed + 0.95);
    EXPECT_EQ(health(), 50.0f);
    runTo(bathed + 1.05);
    EXPECT_EQ(health(), 60.0f);
    runTo(bathed + 2.05);
    EXPECT_EQ(health(), 70.0f);

    // The feather.
    EXPECT_GT(featherPixels(manager, feather), 30);
    auto* pickup = feather->getComponent<KorrinGames::Pickup>();
    place(feather->worldPosition());
    run(1);
    ASSERT_TRUE(pickup->collected());
    const double taken = the<GameClock>()->gameTime();
    place(V2f(82.0f, -10.0f));
    run(1);
    EXPECT_EQ(featherPixels(manager, feather), 0) << "gone on \"collected\"";
    runTo(taken + 4.9);
    EXPECT_TRUE(pickup->collected());
    runTo(taken + 5.05);
    EXPECT_FALSE(pickup->collected());
    EXPECT_GT(featherPixels(manager, feather), 30) << "back on \"refresh\"";
}
