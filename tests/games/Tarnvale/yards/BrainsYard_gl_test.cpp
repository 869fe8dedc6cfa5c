// The brainsYard's cases, each on its yard level ("yard_brainsYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class BrainsYard : public YardLevel {};

} // namespace

// The brains yard's magpie walks to its perch and rests there, is alarmed by
// the player it sees and flashes every second, and stops where it stands
// once it is killed.
TEST_F(BrainsYard, ItsMagpieRestsOnItsPerchIsAlarmedByThePlayerAndStopsWhenKilled)
{
    loadYard("brainsYard");
    Node* magpie = NodeManager::getNode(Symbolize("brainsMagpie"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(magpie && player);
    auto* brain = magpie->getComponent<Brain>();
    ASSERT_NE(brain, nullptr);
    int flashes = 0;
    struct FlashCounter {
        int* count;
        void on(void*) { ++*count; }
    } counter{&flashes};
    the<EventManager>()->getEvent(magpie, "flashNow")->connectMethod<FlashCounter, &FlashCounter::on>(&counter);
    auto run = [](int frames) { FrameDriver::frames(frames); };
    run(600);
    EXPECT_LT(glm::length(magpie->position() - V2f(16.0f, -11.65f)), 1.5f) << "on its perch";
    EXPECT_STREQ(brain->currentStateName().c_str(), "resting");
    EXPECT_EQ(flashes, 0);

    player->getComponent<Box2dBody>()->setModelPosition(magpie->position() + V2f(-3.0f, 1.0f));
    run(60);
    const std::string mood = brain->currentStateName().c_str();
    EXPECT_TRUE(mood == "alert" || mood == "alarm") << mood;
    run(150);
    EXPECT_GE(flashes, 2);

    magpie->getComponent<KorrinGames::Health>()->kill();
    run(30);
    EXPECT_STREQ(brain->currentStateName().c_str(), "unconscious");
    const V2f where = magpie->position();
    run(120);
    EXPECT_FALSE(magpie->getComponent<PilotBase>()->enabled());
    EXPECT_LT(glm::length(magpie->position() - where), 1.0f) << "stopped where it stood";
    the<EventManager>()->getEvent(magpie, "flashNow")->disconnect(&counter);
}
