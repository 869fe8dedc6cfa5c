// The workshop level's HUD drawn through "camera1" on the 64 x 64 test window:
// the health bar after a hit and the pause button clicked through the input
// signals in the window's pixels; and the HUD yard level's sliver count as
// slivers come in. The parts are laid out in pixels for windows far larger,
// so each case first brings the part it looks at to the middle of the small
// screen.
#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/SingleplayerSession.h"
#include "games/Tarnvale/DemoEngine.h"
#include "Tarnvale/levels/GameLevel.h"
#include "Korrin/Korrin.h"
#include "Korrin/SceneRegistration.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "common/FrameDriver.h"
#include "common/GLTestContext.h"
#include "components/box2d/Box2dManager.h"
#include "components/flow/UniqueObject.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "base/Initializer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"
#include "gameflow/SavegameManager.h"
#include "actions/ActionManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/UniqueObjectManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/InputEvents.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/window/RenderContext.h"
#include "platform/os/System.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace KRN;

namespace {

std::array<int, 3> hudPixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

class HudDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(KRN::Test::GLTestContext::ensure(&error)) << error;
        manager = KRN::Test::startDemoEngine(game);
        // A player's run, as the game has: the level's progress is the user's.
        std::filesystem::remove_all(std::string(System::syncPath().c_str()) + "master");
        Singleton<SavegameManager>::instance()->setUser(FixedSymbolize(System::username().c_str()));
        PackageManager* packages = Singleton<PackageManager>::instance();
        packages->loadAll();
        GameStateManager* gameStates = Singleton<GameStateManager>::instance();
        gameStates->setGame(&game);
        gameStates->init();
        if (inTheHudYard()) {
            // The yard level, in the shipped package of the yards.
            Package* yards = packages->package(FixedSymbolize("yards"));
            ASSERT_NE(yards, nullptr);
            packages->activate(yards, false);
            std::srand(1);
            yards->startKind = FixedSymbolize("Singleplayer");
            yards->startLevel = FixedSymbolize("yard_hudYard");
        } else {
            packages->activateMaster(false);
            KRN::Test::startAtTheWorkshop();
        }
        gameStates->loadGameStates();
        gameStates->changeState(gameStates->defaultState());
        // As start-up: the clocks start once the first level has loaded.
        KRN::Test::FrameDriver::restart();
    }
    void TearDown() override
    {
        if (Singleton<GameStateManager>::exists())
            Singleton<GameStateManager>::instance()->shutdown();
        Singleton<GameStateManager>::destroyInstance();
        Singleton<PackageManager>::instance()->clear();
        if (manager)
            manager->shutdown();
        KRN::Test::FrameDriver::stop();
        Box2dManager::shutdown();
        Singleton<PropertyReferenceManager>::instance()->clear();
        Singleton<SoundManager>::instance()->shutdown();
        Singleton<SavegameManager>::destroyInstance();
        // The session's progress and the objects stored (the slivers) would be the next case's.
        KorrinGames::SingleplayerSession::init();
        Singleton<UniqueObjectManager>::destroyInstance();
    }

    // Frames of the game's loop for `seconds` (at least one), the last drawn.
    void frame(float seconds = 0.0f)
    {
        const int frames = std::max(1, int(std::lround(seconds / KRN::Test::FrameDriver::FRAME_DURATION)));
        for (int i = 1; i < frames; ++i)
            KRN::Test::FrameDriver::frame();
        KRN::Test::FrameDriver::frame(true);
        Framebuffer::activatePrimary({0, 0, 64, 64});
    }
    static Node* hud(const char* path) { return Node::find(FindSymbol(path)); }
    // The sliver count is the yard level's readout; the other cases play
    // the workshop.
    virtual bool inTheHudYard() const { return false; }

    KorrinGames::DefaultGame game;
    RenderManager* manager = nullptr;
};

// The pixels of row 32 that are mostly the foreground's red (0.85 0.12
// 0.1): its soft texture edges count up to about half strength.
int litWidth()
{
    int lit = 0;
    for (int x = 0; x < 64; ++x) {
        const auto p = hudPixel(x, 32);
        if (p[0] > 150 && p[1] < 80 && p[2] < 80)
            ++lit;
    }
    return lit;
}

} // namespace

TEST_F(HudDemo, TheHealthBarsLitWidthFollowsAHitAtOnce)
{
    Node* player = hud("thePlayer");
    Node* bar = hud("modeHUD.HUD.health");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bar, nullptr);
    const float hundred = 100.0f;
    ASSERT_TRUE(player->setPropertyValue("Health", "health", &hundred));
    // Forty pixels long in the middle of the screen.
    bar->setPosition(V2f(0.0f, 0.0f));
    for (const char* part : {"background", "middleground", "foreground"}) {
        Node* node = bar->getChild(Symbolize(part), false);
        node->getComponent<SpriteRenderer>()->setSize(V2f(40.0f, 8.0f));
        node->setLocalBoundingBoxDirty();
    }
    // The indicator would cover the end of the fill, and the pause button,
    // in the small window's lower right corner, its middle; so would the
    // coins' backing from the upper right.
    bar->getChild(Symbolize("indicator"), false)->getComponent<SpriteRenderer>()->setVisible(false);
    for (const char* part : {"modeHUD.HUD.pauseButton", "modeHUD.HUD.slivers", "modeHUD.HUD.coins"})
        hud(part)->setActive(false);
    ASSERT_TRUE(bar->triggerPropertyCallback("ProgressBar", "refresh"));
    frame(0.5f);
    frame(0.1f);
    const int full = litWidth();
    EXPECT_NEAR(full, 36, 2) << "forty pixels less the soft edges of the texture";

    InputEvents::OnKeyDown.emit(Key::H, false, false, false); // the debug key: a scratch of 10
    float health = 0.0f;
    player->getPropertyValue("Health", "health", &health);
    EXPECT_FLOAT_EQ(health, 90.0f);
    frame(0.0f);
    EXPECT_NEAR(litWidth(), full - 4, 1) << "a tenth of forty pixels goes in the frame of the hit";
    InputEvents::OnKeyDown.emit(Key::J, false, false, false); // heals 10
    frame(0.0f);
    frame(0.5f);
    frame(0.1f);
    EXPECT_NEAR(litWidth(), full, 1) << "and comes back after a heal";
}

namespace {

class HudYardDemo : public HudDemo {
protected:
    bool inTheHudYard() const override { return true; }
};

} // namespace

TEST_F(HudYardDemo, TheSliverCountChangesOnScreenInTheFrameASliverIsStored)
{
    Node* count = hud("hudYardReadouts.sliverCount");
    Node* root = hud("hudYardReadouts");
    ASSERT_NE(count, nullptr);
    count->setPosition(V2f(-28.0f, 0.0f));
    frame(0.0f);
    EXPECT_EQ(count->getComponent<BitmapFontLabel>()->text(), "0/10");
    std::vector<std::array<int, 3>> before;
    for (int x = 0; x < 64; ++x)
        for (int y = 20; y < 44; ++y)
            before.push_back(hudPixel(x, y));

    for (int i = 0; i < 3; ++i) {
        TiXmlDocument document;
        document.Parse(("<node name=\"hudTestSliver" + std::to_string(i) + "\"><UniqueObject/></node>").c_str());
        Node* sliver = NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
        ASSERT_NE(sliver, nullptr);
        // As if made from the template "sliver".
        sliver->getComponent<UniqueObject>()->setTemplateName(FixedSymbolize("sliver"));
        Singleton<EventManager>::instance()->emitNodeEvent(root, "onEnter", sliver);
    }
    frame(0.0f);
    EXPECT_EQ(count->getComponent<BitmapFontLabel>()->text(), "3/10");
    int changed = 0;
    size_t i = 0;
    for (int x = 0; x < 64; ++x)
        for (int y = 20; y < 44; ++y)
            if (hudPixel(x, y) != before[i++])
                ++changed;
    EXPECT_GT(changed, 10) << "the new count is drawn in that frame";
}

namespace {

// The main menu over the HUD.
class HudDemoMenu : public HudDemo {};

// The main menu's panel colour (0.12 0.16 0.3) at the top and bottom rows.
bool hudMenuPanelShown()
{
    for (int y : {1, 62}) {
        const auto p = hudPixel(32, y);
        if (std::abs(p[0] - 31) > 3 || std::abs(p[1] - 41) > 3 || std::abs(p[2] - 77) > 3)
            return false;
    }
    return true;
}

} // namespace

TEST_F(HudDemoMenu, ThePauseButtonClickedPausesUnderTheMainMenuAndShowsThePausedBand)
{
    Node* button = hud("modeHUD.HUD.pauseButton");
    Node* paused = hud("modeHUD.HUD.paused");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(paused, nullptr);
    ASSERT_NE(KorrinGames::GameLevel::current(), nullptr);
    SpriteRenderer* band = paused->getComponent<SpriteRenderer>();
    EXPECT_FALSE(band->visible());
    button->setPosition(V2f(0.0f, 0.0f));
    frame(0.0f);
    EXPECT_FALSE(hudMenuPanelShown());
    // The pointer as the window reports it, in its pixels from the lower
    // left, over the button's middle: the middle of the 64-pixel window
    // (not the design resolution's, which is far larger).
    const unsigned middle = 32;
    InputEvents::OnMouseDown.emit(middle, middle, Mouse::Left);
    EXPECT_TRUE(Singleton<Korrin>::instance()->paused()) << "the menu never opens over a running game";
    EXPECT_EQ(KorrinGames::GameLevel::current()->menuMachine().currentStateName(), Symbolize("mainMenu"));
    EXPECT_TRUE(band->visible()) << "shown with the pause";
    button->setPosition(V2f(900.0f, 480.0f)); // back in its corner, off this small screen
    frame(0.1f);
    frame(0.1f);
    EXPECT_TRUE(hudMenuPanelShown());

    // Start resumes the game and closes the menu, and the band goes with it.
    InputEvents::OnGamepadButtonPressed.emit(0, Joy::Start);
    frame(0.2f);
    EXPECT_FALSE(Singleton<Korrin>::instance()->paused());
    EXPECT_EQ(KorrinGames::GameLevel::current()->menuMachine().currentStateName(), Symbolize("connectingState"));
    EXPECT_FALSE(band->visible());
    // A click where the button no longer is does nothing.
    InputEvents::OnMouseDown.emit(middle, middle, Mouse::Left);
    EXPECT_EQ(KorrinGames::GameLevel::current()->menuMachine().currentStateName(), Symbolize("connectingState"));
}
