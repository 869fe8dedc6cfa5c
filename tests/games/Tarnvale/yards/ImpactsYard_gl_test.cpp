// The impactsYard's cases, each on its yard level ("yard_impactsYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class ImpactsYard : public YardLevel {};

} // namespace

TEST_F(ImpactsYard, ItsRamStunsAndBreaksTheWallItsGlassAndStickGoItsBarrelsWaveHurtsAndItsMudBrakes)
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
    Node* traveller = find("traveller");
    Node* bush = find("mudBushWest");
    Node* blastCrate = find("blastCrateWest");
    ASSERT_TRUE(wall && crate && goat && runner && traveller && bush && blastCrate && find("impactsGlass") &&
                find("impactsStick") && find("skyDropStart") && find("skyDropEnd"));
    EXPECT_EQ(crate->getComponent<Box2dBody>()->bodyType(), b2_staticBody) << "wedged at the start";
    int stuns = 0;
    struct ImpactsYardCounter {
        int* count;
        void on(void*) { ++*count; }
    } counter{&stuns};
    the<EventManager>()->getEvent(traveller, "stunByEnvironment")->connectMethod<ImpactsYardCounter, &ImpactsYardCounter::on>(&counter);
    Korrin* korrin = Singleton<Korrin>::instance();
    TaskManager* tasks = Singleton<TaskManager>::instance();
    double t = the<GameClock>()->gameTime();
    const double start = t;
    float bushLow = 180.0f;
    float bushHigh = 180.0f;
    auto runTo = [&](double seconds) {
        while (t < start + seconds) {
            t += 1.0 / 60.0;
            for (int tick = 0; tick < 3; ++tick)
                fullTick();
            ComponentManager::updateComponents(UpdateStage::FrameInterpolate);
            logicFrame(korrin, tasks, t);
            NodeManager::update();
            bushLow = std::min(bushLow, bush->position().x);
            bushHigh = std::max(bushHigh, bush->position().x);
        }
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
    runTo(5.5);
    EXPECT_GE(stuns, 1) << "the ram came back and stunned the traveller";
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
    the<EventManager>()->getEvent(traveller, "stunByEnvironment")->disconnect(&counter);

    // High above the meadow the sky drop starts in the upper band and ends on leaving the wider one.
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(player, nullptr);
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
