// The impactsYard's cases, each on its yard level ("yard_impactsYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class ImpactsYard : public YardLevel {};

} // namespace

// The impacts yard: the ram, a walking mammal, breaks the boulder wall on
// its run and charges at the player it sees, stunning it with a push away
// from itself; the glass breaks, the stick burns down, the barrel's wave
// hurts the goat and pushes the crates, the mud brakes the runner, and the
// sky drop starts and ends in its bands.
TEST_F(ImpactsYard, ItsRamBreaksTheWallAndChargesAndStunsThePlayerItsGlassAndStickGoItsBarrelsWaveHurtsAndItsMudBrakes)
{
    loadYard("impactsYard");
    auto find = [](const char* name) {
        Node* root = NodeManager::getNode(Symbolize(name));
        return root ? root : NodeManager::getNode(Symbolize((std::string("impactsYard.") + name).c_str()));
    };
    Node* wall = find("boulderWall");
    Node* crate = find("wedgedCrateLow");
    Node* goat = find("goat");
    Node* runner = find("runner");
    Node* ram = find("impactsRam");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    Node* bush = find("mudBushWest");
    Node* blastCrate = find("blastCrateWest");
    ASSERT_TRUE(wall && crate && goat && runner && ram && player && bush && blastCrate && find("impactsGlass") &&
                find("impactsStick") && find("skyDropStart") && find("skyDropEnd"));
    ASSERT_NE(ram->getComponent<KorrinGames::MammalMovement>(), nullptr);
    ASSERT_FALSE(ram->getComponent<KorrinGames::MammalMovement>()->inert());
    EXPECT_EQ(crate->getComponent<Box2dBody>()->bodyType(), b2_staticBody) << "wedged at the start";
    struct ImpactsYardCounter {
        int* count;
        void on(void*) { ++*count; }
    };
    // Every stun the player receives, with its push and where the ram stood.
    struct ImpactsYardStuns {
        Node* ram;
        Node* player;
        std::vector<std::pair<V2f, V2f>> pushes; // push, player minus ram
        void on(void* payload)
        {
            pushes.push_back({*static_cast<const V2f*>(payload), player->position() - ram->position()});
        }
    } stuns{ram, player, {}};
    the<EventManager>()->getEvent(player, "stunByEnvironment")->connectMethod<ImpactsYardStuns, &ImpactsYardStuns::on>(&stuns);
    // Out of the ram's sight while it runs to the wall.
    player->getComponent<Box2dBody>()->setModelPosition(V2f(0.0f, 20.0f));
    GameClock* clock = the<GameClock>();
    const double start = clock->currentTime();
    float bushLow = 180.0f;
    float bushHigh = 180.0f;
    auto frame = [&] {
        FrameDriver::frame();
        bushLow = std::min(bushLow, bush->position().x);
        bushHigh = std::max(bushHigh, bush->position().x);
    };
    auto runTo = [&](double seconds) {
        while (clock->currentTime() < start + seconds - 0.5 * Korrin::TICK_DURATION)
            frame();
    };
    runTo(1.0);
    EXPECT_EQ(find("impactsGlass"), nullptr) << "broken by the falling crate";
    runTo(1.5);
    const float x = runner->position().x;
    EXPECT_TRUE(x > 178.0f && x < 186.0f) << x;
    EXPECT_LT(runner->getComponent<Box2dBody>()->velocity().x, 3.5f) << "braked by the mud from 18";
    runTo(2.5);
    EXPECT_FALSE(wall->getComponent<Box2dBody>()->active()) << "crushed by the ram";
    EXPECT_EQ(crate->getComponent<Box2dBody>()->bodyType(), b2_dynamicBody);
    EXPECT_GT(std::fabs(crate->position().x - 141.2f), 1.0f) << "set free";
    EXPECT_EQ(std::string(ram->getComponent<Brain>()->currentStateName().c_str()), "routine");
    EXPECT_TRUE(stuns.pushes.empty());
    // The player on the strip west of the wall: the ram, on its way back, sees it and charges.
    player->getComponent<Box2dBody>()->setModelPosition(V2f(134.0f, -12.0f));
    player->getComponent<Box2dBody>()->setModelVelocity(V2f(0.0f, 0.0f));
    bool charged = false;
    while (clock->currentTime() < start + 5.5 && stuns.pushes.empty()) {
        frame();
        const std::string mood = ram->getComponent<Brain>()->currentStateName().c_str();
        charged = charged || (mood == "alarm" && std::fabs(ram->getComponent<Box2dBody>()->velocity().x) > 4.0f);
    }
    EXPECT_TRUE(charged) << "it ran at the player it saw";
    ASSERT_FALSE(stuns.pushes.empty()) << "the ram stunned the player";
    const auto [push, away] = stuns.pushes.front();
    EXPECT_NEAR(glm::length(push), 3.0f, 1e-4f);
    EXPECT_GT(glm::dot(push, away), 0.0f) << "pushed away from the ram";
    runTo(5.5);
    EXPECT_LT(bushLow, 180.0f);
    EXPECT_GT(bushHigh, 180.0f);
    EXPECT_EQ(bush->position().x, 180.0f) << "back at rest once the runner left the mud";
    runTo(7.0);
    EXPECT_EQ(find("impactsStick"), nullptr) << "burned down";
    EXPECT_EQ(goat->getComponent<KorrinGames::Health>()->health(), 100.0f);
    runTo(9.5);
    EXPECT_LT(goat->getComponent<KorrinGames::Health>()->health(), 100.0f) << "hurt by the wave";
    EXPECT_LT(blastCrate->position().x, 163.0f) << "pushed west by the wave";
    EXPECT_FALSE(find("blast")->active()) << "the wave ended at its limit";
    the<EventManager>()->getEvent(player, "stunByEnvironment")->disconnect(&stuns);

    // High above the meadow the sky drop starts in the upper band and ends on leaving the wider one.
    int drops = 0;
    int landings = 0;
    ImpactsYardCounter dropCounter{&drops};
    ImpactsYardCounter landCounter{&landings};
    the<EventManager>()->getEvent(player, "enterSkyDrop")->connectMethod<ImpactsYardCounter, &ImpactsYardCounter::on>(&dropCounter);
    the<EventManager>()->getEvent(player, "exitSkyDrop")->connectMethod<ImpactsYardCounter, &ImpactsYardCounter::on>(&landCounter);
    player->getComponent<Box2dBody>()->setModelPosition(V2f(0.0f, 64.0f));
    runTo(9.7);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(landings, 0);
    player->getComponent<Box2dBody>()->setModelPosition(V2f(0.0f, 40.0f));
    runTo(9.9);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(landings, 1);
    the<EventManager>()->getEvent(player, "enterSkyDrop")->disconnect(&dropCounter);
    the<EventManager>()->getEvent(player, "exitSkyDrop")->disconnect(&landCounter);
}
