// The menus as a player meets them in a 1280 x 720 window: every row of the
// title and of the pause menu answers a click given as the window's events,
// Escape and Backspace leave the title's panels, the credits end on the
// title, the quit panel leads from play to the title, and with the mouse
// steering the HUD's pause button can still be reached and clicked.
#include "Tarnvale/player/ConfigurablePlayerInput.h"
#include "components/ui/TouchCamera.h"
#include "games/Tarnvale/levels/Window.h"

#include <cmath>
#include <functional>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

using K = sf::Keyboard;

class Menus : public LevelInWindow {
protected:
    // The window pixel (from the left and the bottom) over the middle of
    // the node's box, as the camera of its layer draws it.
    static V2i pixelOf(const char* path)
    {
        Node* node = Node::find(Symbolize(path));
        EXPECT_NE(node, nullptr) << path;
        if (!node)
            return V2i(-1, -1);
        const Camera2D* camera = touchCameraFor(uint32_t(node->effectiveLayer()));
        EXPECT_NE(camera, nullptr) << path;
        if (!camera)
            return V2i(-1, -1);
        const AxisAlignedBox2f& box = node->boundingBox();
        V2f middle = 0.5f * (box.min + box.max);
        // The menus' layers place their nodes in window pixels about the view's middle.
        if (Layer::isPixelExact(uint32_t(node->effectiveLayer())))
            middle = camera->pixelExactToWorld(middle);
        const V2f at = camera->worldToScreen(middle);
        return V2i(int(std::lround(at.x)), int(std::lround(at.y)));
    }
    // A click on the node, then a frame for it.
    void clickOn(const char* path)
    {
        const V2i at = pixelOf(path);
        click(at.x, at.y);
        frame();
    }
    // The title, its list taking input.
    void startAtTheTitle()
    {
        startGame("Menu", "sp_startscreen");
        ASSERT_EQ(stateName(), "GameLevel.sp_startscreen");
        playFor(0.5);
        ASSERT_TRUE(titleList()->inputConnected());
    }
    static List* titleList() { return Node::find(Symbolize("titleMenu.list"))->getComponent<List>(); }
    // Escape: the pause with the main menu, its list taking input.
    void pause()
    {
        tap(K::Escape);
        playFor(0.5);
        ASSERT_TRUE(paused());
        ASSERT_EQ(menuState(), "mainMenu");
    }
};

} // namespace

// A click on each of the title's rows does what Return on it does; a click
// on the WORKSHOP slider's right arrow turns it to BALL GAME, as Right does.
TEST_F(Menus, EveryRowOfTheTitleAnswersAClick)
{
    // The WORKSHOP slider turned to BALL GAME by its right arrow: a press on
    // the row highlights it and shows the arrows, then the arrow's click.
    auto toBallGame = [this] {
        const V2i row = pixelOf("titleMenu.workshop");
        pointerButton(row.x, row.y, true);
        frame();
        playFor(0.3);
        clickOn("titleMenu.workshop.right");
        playFor(0.3);
        EXPECT_EQ(Node::find(Symbolize("titleMenu.workshop"))->getComponent<ListOption>()->sliderValue(), 1);
        EXPECT_EQ(stateName(), "GameLevel.sp_startscreen") << "an arrow steps, it does not choose";
    };
    struct Row {
        const char* name;
        std::function<void()> before;
        const char* state;
        const char* menu;
    } rows[] = {
        {"play", [] {}, "Singleplayer.meadow", nullptr},
        {"levels", [] {}, "Singleplayer.meadow", nullptr},
        {"workshop", [] {}, "Singleplayer.workshop", nullptr},
        {"workshop", toBallGame, "Level.pong", nullptr},
        {"options", [] {}, "GameLevel.sp_startscreen", "settingsMenu"},
        {"quit", [] {}, "GameLevel.sp_startscreen", "quitMenu"},
    };
    startAtTheTitle();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (stateName() != "GameLevel.sp_startscreen") {
            Singleton<GameStateManager>::instance()->loadLevel(FixedSymbolize("GameLevel.sp_startscreen"));
            playFor(0.5);
        } else if (menuState() != "connectingState") {
            tap(K::Escape);
            playFor(0.5);
        }
        ASSERT_TRUE(titleList()->inputConnected());
        row.before();
        clickOn((std::string("titleMenu.") + row.name).c_str());
        playFor(1.0);
        EXPECT_EQ(stateName(), row.state);
        if (row.menu)
            EXPECT_EQ(menuState(), row.menu);
    }
}

// Paused in the meadow, a click on each of the main menu's rows opens what
// it names, and RESUME closes it.
TEST_F(Menus, EveryRowOfThePauseMenuAnswersAClick)
{
    startInLevel("meadow");
    ASSERT_EQ(stateName(), "Singleplayer.meadow");
    frames(10);
    const std::pair<const char*, const char*> rows[] = {
        {"controls", "controlsMenu"}, {"stats", "statsPanel"},   {"editor", "editorMenu"}, {"settings", "settingsMenu"},
        {"newGame", "newGameMenu"},   {"quit", "quitMenu"},      {"resume", "connectingState"},
    };
    for (const auto& [row, state] : rows) {
        SCOPED_TRACE(row);
        pause();
        clickOn((std::string("mainMenu.knobgroup.") + row).c_str());
        playFor(0.2);
        EXPECT_EQ(menuState(), state);
        if (std::string(row) == "resume") {
            EXPECT_FALSE(paused());
            continue;
        }
        // Back to the main menu, and on.
        tap(K::Escape);
        playFor(0.4);
        EXPECT_EQ(menuState(), "mainMenu");
        tap(K::Escape);
        playFor(0.4);
        EXPECT_FALSE(paused());
    }
}

// The title's panels are left by Escape and by Backspace as by the pad's
// Back buttons; the title's list takes the keys again. On the title the
// quit panel's way to the title is no choice.
TEST_F(Menus, EscapeAndBackspaceLeaveTheTitlesPanels)
{
    startAtTheTitle();
    for (const auto& [row, panel] : {std::pair{3, "settingsMenu"}, std::pair{4, "quitMenu"}})
        for (const K::Key back : {K::Escape, K::BackSpace}) {
            SCOPED_TRACE(std::string(panel) + (back == K::Escape ? " Escape" : " Backspace"));
            titleList()->activateNotch(row);
            tap(K::Return);
            playFor(0.5);
            ASSERT_EQ(menuState(), panel);
            EXPECT_FALSE(titleList()->inputConnected()) << "the list waits under the panel";
            tap(back);
            playFor(0.5);
            EXPECT_EQ(menuState(), "connectingState");
            EXPECT_EQ(stateName(), "GameLevel.sp_startscreen");
            EXPECT_TRUE(titleList()->inputConnected()) << "the list takes the keys again";
        }
    titleList()->activateNotch(4);
    tap(K::Return);
    playFor(0.5);
    ASSERT_EQ(menuState(), "quitMenu");
    const ListOption* toTitle = Node::find(Symbolize("quitMenu.knobgroup.title"))->getComponent<ListOption>();
    EXPECT_FALSE(toTitle->enabled()) << "the title is here already";
}

// The quit panel's TO THE TITLE, from the meadow: the title comes, and the
// progress was saved, so that its PLAY goes on in the meadow.
TEST_F(Menus, TheQuitPanelLeadsFromPlayToTheTitle)
{
    startAtTheTitle();
    tap(K::Return); // PLAY
    playFor(1.0);
    ASSERT_EQ(stateName(), "Singleplayer.meadow");
    pause();
    clickOn("mainMenu.knobgroup.quit");
    playFor(0.5);
    ASSERT_EQ(menuState(), "quitMenu");
    clickOn("quitMenu.knobgroup.title");
    playFor(0.5);
    EXPECT_EQ(stateName(), "GameLevel.sp_startscreen");
    EXPECT_FALSE(paused());
    Node* play = Node::find(Symbolize("titleMenu.play"));
    ASSERT_NE(play, nullptr);
    FixedSymbol level;
    ASSERT_TRUE(play->getPropertyValue("LoadLevel", "levelName", &level));
    EXPECT_STREQ(level.c_str(), "meadow");
}

// A game that went on in the chase starts there (the start level is the one
// the progress names); through its exit come the credits, and ten seconds
// later the title, not the level the session started in.
TEST_F(Menus, TheCreditsEndOnTheTitle)
{
    writeProgress("lastLevelName=\"chase\" lastLevelKind=\"Chase\" reachedLevels=\"meadow,chase\"");
    startGame("Menu", "sp_startscreen");
    ASSERT_EQ(stateName(), "Chase.chase") << "the start level is the progress's";
    Singleton<GameStateManager>::instance()->loadLevel(FixedSymbolize("Credits"), FixedSymbolize("sp_credits"));
    ASSERT_EQ(stateName(), "Credits.sp_credits");
    frameTimes({1.0 / 30.0});
    playFor(9.5);
    EXPECT_EQ(stateName(), "Credits.sp_credits");
    playFor(1.0);
    EXPECT_EQ(stateName(), "GameLevel.sp_startscreen");
}

// With the mouse steering (MOUSE ON) the pointer moves freely: brought over
// the HUD's pause button it stays there, and a click on it pauses the game
// under the main menu.
TEST_F(Menus, WithTheMouseSteeringThePauseButtonTakesAClick)
{
    startInLevel("meadow");
    frames(10);
    ASSERT_NE(bird(), nullptr);
    auto* steering = bird()->getComponent<KorrinGames::ConfigurablePlayerInput>();
    ASSERT_NE(steering, nullptr);
    Singleton<RenderContext>::instance()->setFocus(true);
    steering->setMouseControls(true);
    frames(2);
    const V2i button = pixelOf("modeHUD.HUD.pauseButton");
    pointerTo(button.x, button.y);
    frame();
    frame();
    // Within the pixel the window's rows count from the top.
    const V2i pointer = input()->mousePosition();
    EXPECT_NEAR(pointer.x, button.x, 1) << "the pointer is where the player moved it";
    EXPECT_NEAR(pointer.y, button.y, 1);
    click(button.x, button.y);
    frame();
    EXPECT_TRUE(paused());
    EXPECT_EQ(menuState(), "mainMenu");
}

