// The navYard's cases, each on its yard level ("yard_navYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class NavYard : public YardLevel {};

} // namespace

// The nav yard's stoat patrols its loop of way points while the player is
// out of its sight, and heads for the player once it sees it.
TEST_F(NavYard, ItsStoatPatrolsItsWayPointsAndHeadsForThePlayerItSees)
{
    loadYard("navYard");
    Node* stoat = NodeManager::getNode(Symbolize("navYard.stoat"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(stoat && player);
    auto* navigate = stoat->getComponent<Navigate>();
    auto* view = stoat->getComponent<WorldView>();
    ASSERT_TRUE(navigate && view);
    double t = the<GameClock>()->gameTime();
    auto run = [&](int frames) { t = playFrames(t, frames); };
    const V2f start = stoat->worldPosition();
    run(240);
    EXPECT_FALSE(view->hasIntruder()) << "the player is far above";
    EXPECT_GT(glm::length(stoat->worldPosition() - start), 3.0f) << "it walked its loop";
    const V2f wayPoints[] = {{-27.0f, -11.65f}, {-22.0f, -11.65f}, {-17.0f, -11.65f}};
    EXPECT_TRUE(std::any_of(std::begin(wayPoints), std::end(wayPoints),
                            [&](V2f w) { return glm::length(navigate->target() - w) < 1e-4f; }))
        << "heading for a way point";
    EXPECT_NE(navigate->target(), V2f(-22.0f, -11.65f)) << "past the first way point of its loop";

    // The player comes down beside it with nothing between them.
    const V2f beside = stoat->worldPosition() + V2f(4.0f, 1.0f);
    player->getComponent<Box2dBody>()->setModelPosition(beside);
    run(60);
    EXPECT_TRUE(view->intruderVisible());
    EXPECT_EQ(view->intruder(), player);
    EXPECT_LT(glm::length(navigate->target() - player->position()), 2.0f) << "heading for the player";
    EXPECT_LT(glm::length(stoat->worldPosition() - player->position()), 4.0f);
}
