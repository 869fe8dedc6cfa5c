// The creaturesYard's cases, each on its yard level ("yard_creaturesYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class CreaturesYard : public YardLevel {};

} // namespace

// The creatures yard: the penned stoat turns lost after its third failed
// search for a way to the player and tries again once the player has moved;
// the bird on the branch flashes in alarm while the player is in its watch
// area; the hare runs from the player it is given. The HUD names the stoat's
// state.
TEST_F(CreaturesYard, ItsPennedStoatGetsLostItsBirdFlashesInAlarmAndItsHareKeepsAway)
{
    loadYard("creaturesYard");
    Node* stoat = NodeManager::getNode(Symbolize("creaturesStoat"));
    Node* bird = NodeManager::getNode(Symbolize("creaturesBird"));
    Node* hare = NodeManager::getNode(Symbolize("creaturesHare"));
    Node* label = NodeManager::getNode(Symbolize("creaturesHud.stoatState"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(stoat && bird && hare && label && player);
    auto run = [](int frames) { FrameDriver::frames(frames); };
    auto stoatMood = [&] { return std::string(stoat->getComponent<KorrinGames::GameBrain>()->currentStateName().c_str()); };
    auto birdMood = [&] { return std::string(bird->getComponent<KorrinGames::CreatureBrain>()->currentStateName().c_str()); };
    auto putPlayer = [&](V2f p) { player->getComponent<Box2dBody>()->setModelPosition(p); };
    run(30);
    EXPECT_EQ(stoatMood(), "routine");
    EXPECT_EQ(birdMood(), "routine");

    // Beside the pen: seen and chased in vain until the stoat is lost.
    auto moods = [&](int frames) {
        std::vector<std::string> seen;
        for (int i = 0; i < frames; ++i) {
            run(1);
            if (seen.empty() || seen.back() != stoatMood())
                seen.push_back(stoatMood());
        }
        return seen;
    };
    const V2f penned = stoat->worldPosition();
    putPlayer(V2f(94.0f, -11.5f));
    std::vector<std::string> seen = moods(60);
    EXPECT_EQ(seen, (std::vector<std::string>{"alert", "alarm", "lost"}));
    EXPECT_EQ(moods(90), std::vector<std::string>{"lost"}) << "the player stays put";
    EXPECT_EQ(label->getComponent<PropertyLabel>()->displayText(), "stoat: lost");
    // The player moves off: the stoat tries again.
    putPlayer(V2f(94.0f, -8.0f));
    seen = moods(5);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "routine");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "alarm"), seen.end());
    EXPECT_LT(glm::length(stoat->worldPosition() - penned), 0.5f) << "never out of its pen";

    // Under the bird's branch.
    int flashes = 0;
    struct FlashCounter {
        int* count;
        void on(void*) { ++*count; }
    } counter{&flashes};
    the<EventManager>()->getEvent(bird, "flashNow")->connectMethod<FlashCounter, &FlashCounter::on>(&counter);
    putPlayer(V2f(97.5f, -10.0f));
    run(75);
    EXPECT_EQ(birdMood(), "alarm");
    EXPECT_GE(flashes, 2);

    // Beside the hare: it keeps away from the player.
    const V2f burrow(104.5f, -11.5f);
    EXPECT_LT(glm::length(hare->worldPosition() - burrow), 0.5f) << "at home so far";
    putPlayer(V2f(102.5f, -11.5f));
    run(10);
    EXPECT_EQ(birdMood(), "routine") << "the player left its watch area";
    const int flashed = flashes;
    run(110);
    EXPECT_EQ(flashes, flashed) << "no flashes in routine";
    EXPECT_GT(hare->worldPosition().x - player->worldPosition().x, 3.0f) << "it fled east";
    the<EventManager>()->getEvent(bird, "flashNow")->disconnect(&counter);
}
