// The levels2Yard's cases: the yard level "yard_levels2Yard" and the pond it
// leads to.
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Levels2Yard : public YardLevel {};

} // namespace

// A single-player level: its HUD shows the lives, the player starts at its
// start node, the teleporter puts it in the sky; the exit carries it
// (health and all) to the pond's start node, where the pond's start saves;
// a restart comes back to the pond at that place, and the credits finish
// the game and end in the package's start level (the title in the shipped
// game; the yard here), not in the pond the session started in.
TEST_F(Levels2Yard, TheExitCarriesThePlayerToThePondsNodeWhereARestartComesBack)
{
    using KorrinGames::SingleplayerSession;
    std::filesystem::remove_all(yardProgressFolder());
    Singleton<SavegameManager>::instance()->setUser(FixedSymbolize(System::username().c_str()));
    loadYard("levels2Yard");
    auto player = [] { return NodeManager::getNode(Symbolize("thePlayer")); };
    auto body = [&] { return player()->getComponent<Box2dBody>(); };
    auto near = [](V2f a, V2f b) { return glm::length(a - b) < 1e-3f; };
    ASSERT_NE(player(), nullptr);
    EXPECT_TRUE(near(body()->position(), V2f(-5.0f, 4.0f))) << "at player1startPosition";
    Node* hud = nodeNamed("modeHUD.HUD");
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->active());
    const int lives = SingleplayerSession::progressData.lives;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(hud->getChildByPath(("lives.heart_00" + std::to_string(i)).c_str())->active(), i < lives) << i;
    EXPECT_EQ(hud->getChildByPath("coins.label")->getComponent<LocalizedLabel>()->text(), "0");

    // The teleporter: black after 0.18 s, and the player at the arrival.
    body()->setModelPosition(V2f(-26.0f, 9.0f));
    // Put there at the end of a frame, from which it flies on.
    for (int f = 0; f < 30 && body()->position().x < -20.0f; ++f)
        FrameDriver::frame();
    EXPECT_TRUE(near(body()->position(), V2f(-12.0f, 9.5f))) << body()->position().x << " " << body()->position().y;
    FrameDriver::frames(36);

    // The exit.
    const float hurt = 57.9f;
    player()->setPropertyValue("Health", "health", &hurt);
    body()->setModelPosition(V2f(29.0f, 11.0f));
    FrameDriver::frame();
    auto* exit = nodeNamed("levels2Yard.exit")->getComponent<KorrinGames::LoadLevel>();
    ASSERT_TRUE(exit->loading());
    FrameDriver::frames(31); // 0.52 s
    EXPECT_STREQ(SingleplayerSession::levelTransitionInfo().targetTriggerName.c_str(), "start");
    EXPECT_EQ(SingleplayerSession::levelTransitionInfo().health, 57);
    for (int f = 0; f < 10 && std::string(gameStates->currentStateName().c_str()) != "Singleplayer.pond"; ++f)
        FrameDriver::frame();
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.pond");
    EXPECT_TRUE(near(body()->position(), V2f(-76.0f, 2.0f))) << "at the pond's node start";
    float health = 0.0f;
    player()->getPropertyValue("Health", "health", &health);
    EXPECT_FLOAT_EQ(health, 57.0f);
    EXPECT_TRUE(SingleplayerSession::levelTransitionInfo().targetTriggerName.empty()) << "used once";
    EXPECT_NE(KRN::Test::readFile(SingleplayerSession::progressFilePath()).find("lastLevelName=\"pond\""),
              std::string::npos);

    // Quit and start again: the pond, at the place the player left.
    FrameDriver::frame();
    const V2f left = body()->position();
    gameStates = quitAndStartAgain(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.pond");
    EXPECT_TRUE(near(body()->position(), left)) << body()->position().x << " " << body()->position().y;

    // The credits, which finish the game.
    gameStates->loadLevel(FixedSymbolize("Credits"), FixedSymbolize("sp_credits"));
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Credits.sp_credits");
    EXPECT_TRUE(SingleplayerSession::progressData.hasFinishedGame);
    // The round ends after ten seconds, and the package's start level loads
    // at the end of that frame.
    const double credits = the<GameClock>()->gameTime();
    for (int f = 0; f < 11 * 60 && std::string(gameStates->currentStateName().c_str()) == "Credits.sp_credits"; ++f)
        FrameDriver::frame();
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.yard_levels2Yard");
    EXPECT_NEAR(the<GameClock>()->gameTime() - credits, 10.0, 1.5 / 60.0);
}
