// The hazards: its walkthrough over the storm, the fire, the ram's strip
// and the creatures' actions, and a death in its thorn bush.
#include "games/Tarnvale/levels/FlyEast.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/gameplay/Health.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Hazards : public LevelPlay {};

} // namespace

// East over the hazards, above the kite's and the shrike's reach,
// into the exit to the wind.
TEST_F(Hazards, FromItsStartToTheWind)
{
    expectWalkthrough("hazards", flyEast(60, 10, 60), "Singleplayer.wind");
}

namespace {

// The share of the bird's health the HUD's bar shows: its upper fill's
// horizontal scale; -1 without the bar.
float healthBarShows()
{
    Node* bar = Node::find(FindSymbol("modeHUD.HUD.health.foreground"));
    return bar ? bar->scale().x : -1.0f;
}

} // namespace

// As a player meets it: with its last 5 points and two lives, walked west
// into the thorn bush near the level's west edge. It dies there, and from
// the death to its revival with the game's own timings and the camera's
// way back, camera1's view holds it every frame; it comes back beside the
// bush, where nothing hurts it, and the HUD's bar shows it full again.
TEST_F(Hazards, ABirdKilledInTheThornBushByTheWestEdgeStaysInViewAndComesBackFull)
{
    startInLevel("hazards");
    ASSERT_EQ(stateName(), levelState("hazards"));
    frames(2);
    Node* player = bird();
    ASSERT_NE(player, nullptr);
    auto* health = player->getComponent<KorrinGames::Health>();
    auto* body = player->getComponent<Box2dBody>();
    ASSERT_TRUE(health && body);
    body->setModelPosition(V2f(1.0f, -11.5f));
    body->setModelVelocity(V2f(0.0f, 0.0f));
    frames(40);
    KorrinGames::SingleplayerSession::progressData.lives = 2;
    const float five = 5.0f;
    player->setPropertyValue("Health", "health", &five);
    hold({sf::Keyboard::Left});
    for (int i = 0; i < 180 && health->alive(); ++i)
        frame();
    hold({});
    ASSERT_FALSE(health->alive()) << "the thorns killed it";
    const V2f diedAt = body->position();

    std::vector<std::string> lost;
    int revivedFrames = -1;
    for (int i = 0; i < 40 * 60 && revivedFrames < 150; ++i) {
        frame();
        std::string what;
        if (!birdInsideView(&what))
            lost.push_back("frame " + std::to_string(i) + ": " + what);
        if (revivedFrames >= 0 || player->hasAnyTags(KorrinGames::GameTags::alive))
            ++revivedFrames;
    }
    ASSERT_GE(revivedFrames, 0) << "revived";
    EXPECT_TRUE(lost.empty()) << lost.size() << " frames without the bird, the first " << lost.front() << ", the last "
                              << lost.back();
    EXPECT_LT(glm::length(body->position() - diedAt), 2.5f) << "beside where it died";
    EXPECT_EQ(KorrinGames::SingleplayerSession::progressData.lives, 1);
    EXPECT_NEAR(healthBarShows(), 1.0f, 1e-3f) << "the bar full again";
    frames(4 * 60);
    EXPECT_FLOAT_EQ(health->health(), health->healthMax()) << "nothing hurts it where it came back";
}
