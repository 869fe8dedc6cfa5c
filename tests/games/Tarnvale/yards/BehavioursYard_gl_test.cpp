// The behavioursYard's cases, each on its yard level ("yard_behavioursYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class BehavioursYard : public YardLevel {};

} // namespace

// The behaviours yard's weasel wanders between the way points of its group
// and goes after the player it sees with its sight narrowed for the alarm;
// its vole flees the player it sees and walks back to its burrow once calm.
TEST_F(BehavioursYard, ItsWeaselWandersAndChasesTheSeenPlayerAndItsVoleFleesItAndGoesHome)
{
    loadYard("behavioursYard");
    Node* weasel = NodeManager::getNode(Symbolize("behavioursWeasel"));
    Node* vole = NodeManager::getNode(Symbolize("behavioursVole"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(weasel && vole && player);
    auto run = [](int frames) { FrameDriver::frames(frames); };
    auto mood = [](Node* n) { return std::string(n->getComponent<Brain>()->currentStateName().c_str()); };
    auto* weaselView = weasel->getComponent<WorldView>();
    const V2f wayPoints[] = {{-0.5f, -11.65f}, {2.0f, -11.65f}, {4.5f, -11.65f}};
    auto nearWayPoint = [&](V2f p) {
        return std::any_of(std::begin(wayPoints), std::end(wayPoints),
                           [&](V2f w) { return std::fabs(p.x - w.x) <= 0.31f && std::fabs(p.y - w.y) <= 0.31f; });
    };
    // The player's bird sinks in idle air: it starts high above, out of sight.
    const V2f farAbove(-5.0f, 30.0f);
    player->getComponent<Box2dBody>()->setModelPosition(farAbove);
    const V2f weaselStart = weasel->worldPosition();
    double moved = 0.0;
    for (int second = 0; second < 6; ++second) {
        run(60);
        moved = std::max(moved, double(glm::length(weasel->worldPosition() - weaselStart)));
        EXPECT_TRUE(nearWayPoint(weasel->getComponent<Navigate>()->target())) << second;
        const std::string m = mood(weasel);
        EXPECT_TRUE(m == "routine" || m == "resting") << m;
    }
    EXPECT_GT(moved, 1.5) << "it wandered";
    const V2f voleHome(6.0f, -11.65f);
    EXPECT_LT(glm::length(vole->worldPosition() - voleHome), 0.6f) << "at home";

    // The player comes down beside the weasel: the alarm narrows its sight to 5.
    const V2f weaselWhenSeen = weasel->worldPosition();
    player->getComponent<Box2dBody>()->setModelPosition(weaselWhenSeen + V2f(-2.5f, 1.0f));
    run(60);
    EXPECT_EQ(mood(weasel), "alarm");
    EXPECT_EQ(weaselView->visibleRange(), 5.0f);
    EXPECT_EQ(weaselView->savedVisibleRange(), 8.0f);
    // The bird drifts as it sinks: measured against where the weasel stood.
    // Its way comes from the level's shared path search, which other yards'
    // creatures keep busy too: it may set off a little later.
    auto closedIn = [&] {
        return glm::length(weasel->worldPosition() - player->position()) <
               glm::length(weaselWhenSeen - player->position()) - 0.3f;
    };
    for (int i = 0; i < 6 && !closedIn(); ++i)
        run(20);
    EXPECT_TRUE(closedIn()) << "it went after the player";
    EXPECT_LT(glm::length(weasel->worldPosition() - player->position()), 4.0f);

    // Beside the vole now.
    EXPECT_LT(glm::length(vole->worldPosition() - voleHome), 0.6f) << "it saw nothing of that";
    player->getComponent<Box2dBody>()->setModelPosition(voleHome + V2f(-1.5f, 0.5f));
    // Alarmed, it flees (and may be calm again once out of sight).
    bool alarmed = false;
    float farthest = 0.0f;
    for (int f = 0; f < 90 && !(alarmed && farthest > 2.5f); ++f) {
        run(1);
        alarmed = alarmed || mood(vole) == "alarm";
        farthest = std::max(farthest, glm::length(vole->worldPosition() - player->position()));
    }
    EXPECT_TRUE(alarmed);
    EXPECT_GT(farthest, 2.5f) << "it fled";
    // The player leaves: both calm down, the weasel's sight widens again and the vole walks home.
    player->getComponent<Box2dBody>()->setModelPosition(farAbove);
    run(480);
    EXPECT_NE(mood(vole), "alarm");
    EXPECT_EQ(weaselView->visibleRange(), 8.0f);
    EXPECT_LT(glm::length(vole->worldPosition() - voleHome), 0.8f) << "home again";
}
