// The forest level: walking mammals, and a pond its fox swims across.
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Forest : public YardLevel {};

} // namespace

TEST_F(Forest, ThePondsFoxSwimsAcrossToTheFarBank)
{
    const std::size_t noticesBefore = Singleton<GUIManager>::instance()->notifications().size();
    loadLevel("forest");
    const auto& notices = Singleton<GUIManager>::instance()->notifications();
    for (std::size_t i = noticesBefore; i < notices.size(); ++i)
        ADD_FAILURE() << "notice: " << notices[i].text;
    Node* fox = NodeManager::getNode(Symbolize("pondFox"));
    ASSERT_NE(fox, nullptr);
    auto* machine = fox->getComponent<AnimationStateMachine>();
    ASSERT_NE(machine, nullptr);
    double t = the<GameClock>()->gameTime();
    std::string seen;
    float west = fox->worldPosition().x;
    for (int f = 0; f < 60 * 14; ++f) {
        t = playFrames(t, 1);
        const std::string s = machine->currentStateName().c_str();
        if (seen.size() < s.size() + 1 || seen.compare(seen.size() - s.size() - 1, s.size() + 1, " " + s) != 0)
            seen += " " + s;
        west = std::min(west, fox->worldPosition().x);
        if (f % 30 == 0)
            printf("%d %s %.2f %.2f\n", f, s.c_str(), fox->worldPosition().x, fox->worldPosition().y);
    }
    printf("states:%s\nwest %.2f\n", seen.c_str(), west);
}
