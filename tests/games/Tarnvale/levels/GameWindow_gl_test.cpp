// The game in a window of its own on the X server, played through the
// game's frames with the window's own events: Ctrl+Shift+F and the
// settings switch full screen and back again and again, in play and with
// the editor on, and the choice is kept in the user's options; a window a
// window manager resizes is drawn at its new size, and a click lands on what
// is drawn under it. Each case runs in a process of its own, as it opens and
// closes windows.
#include "games/Tarnvale/levels/Walkthrough.h"

#include "common/GLTestContext.h"
#include "common/OwnProcess.h"
#include "common/X11TestSupport.h"
#include "graphics/FontManager.h"
#include "graphics/TextureManager.h"
#include "platform/window/RenderWindow.h"
#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/MenuItem.h"

#include <SFML/Window/Window.hpp>
#include <tinyxml.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include <X11/keysym.h>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr unsigned Wide = 640, High = 360;
// Distinct colours in the centre of a frame that draws the pond.
constexpr size_t MinLevelColours = 20;

class GameWindow : public LevelPlay {
protected:
    void SetUp() override
    {
        LevelPlay::SetUp();
        if (HasFatalFailure())
            return;
        // The user's options after a windowed start.
        writeFile(ConfigurationManager::userConfigPath(),
                  "<root><rendering><fullscreen value=\"false\" /><windowSize value=\"640 360\" />"
                  "<verticalSync value=\"false\" /></rendering></root>");
        ConfigurationManager* config = the<ConfigurationManager>();
        config->loadUserConfig();
        // No window manager gives the window the keyboard's focus here: its
        // loss does not pause the game.
        config->setValue("ignoreLostFocus", true, "editor");
        RenderContext* context = window();
        context->setHeadless(false);
        // Bound as start-up binds them, before the window opens.
        for (const char* key : {"windowSize", "fullscreen", "verticalSync"})
            config->addConfigurationProperty(key, (std::string("RenderContext.") + key).c_str(), context,
                                             "rendering", true, true);
        context->init();
        ASSERT_TRUE(context->window().isOpen());
        // The game has no window but its own: nothing else keeps the GL
        // objects alive when that window is closed and opened again.
        GLTestContext::release();
        context->window().window()->setActive(true);
        ASSERT_EQ(context->windowSize(), V2u(Wide, High));
        // The window's events, not a queue of the fixture's.
        input()->eventSource()->setEventQueue(nullptr);
        // A drawn frame is read back before the swap that ends it.
        Korrin::setStepObserver([this](const char* step) {
            if (!m_capture || std::strcmp(step, "RenderContext::postDraw") != 0)
                return;
            glFinish();
            const V2u size = window()->windowSize();
            Framebuffer::activatePrimary({0, 0, int(size.x), int(size.y)});
            m_frame = wholeScreen();
            m_frameSize = size;
        });
    }
    void TearDown() override
    {
        Korrin::setStepObserver(nullptr);
        LevelPlay::TearDown();
        window()->shutdown();
    }

    // The last drawn frame's pixel, counted from the left and the bottom.
    const unsigned char* pixel(int x, int y) const
    {
        return &m_frame[(size_t(y) * m_frameSize.x + size_t(x)) * 4];
    }

    static RenderContext* window() { return the<RenderContext>(); }
    static unsigned long xWindow() { return window()->window().window()->getSystemHandle(); }

    // A frame of the game's loop at 60 frames a second; a drawn one is kept.
    void play(bool draw = false)
    {
        m_capture = draw;
        FrameDriver::frame(draw);
        m_capture = false;
    }
    void play(int frames)
    {
        for (int i = 0; i < frames; ++i)
            play();
    }
    // Frames until `done` holds, the X server given a moment to pass its
    // events on between them; false when `frames` frames were not enough.
    template <class Done>
    bool playUntil(int frames, Done done)
    {
        for (int i = 0; i < frames && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            play();
        }
        return done();
    }

    // A key held on the window for a tenth of a second, as a finger does.
    void tapKey(unsigned long keysym)
    {
        ASSERT_TRUE(sendKey(xWindow(), keysym, NoModifiers, true));
        play(6);
        ASSERT_TRUE(sendKey(xWindow(), keysym, NoModifiers, false));
    }
    // Ctrl+Shift+F as hands give it: the modifiers in either order, a few
    // frames apart or together, then F; each let go after it.
    void pressFullScreenKey(bool shiftFirst, bool framesApart)
    {
        const unsigned long first = shiftFirst ? XK_Shift_L : XK_Control_L;
        const unsigned long second = shiftFirst ? XK_Control_L : XK_Shift_L;
        const unsigned firstHeld = shiftFirst ? ShiftHeld : ControlHeld;
        const unsigned both = ShiftHeld | ControlHeld;
        ASSERT_TRUE(sendKey(xWindow(), first, NoModifiers, true));
        if (framesApart)
            play(3);
        ASSERT_TRUE(sendKey(xWindow(), second, firstHeld, true));
        if (framesApart)
            play(2);
        // Whatever follows F goes to the window F closed.
        const unsigned long w = xWindow();
        ASSERT_TRUE(sendKey(w, XK_f, both, true));
        ASSERT_TRUE(sendKey(w, XK_f, both, false));
        ASSERT_TRUE(sendKey(w, second, both, false));
        ASSERT_TRUE(sendKey(w, first, firstHeld, false));
    }

    // The level runs again after a reload: its bird is back.
    void waitForTheLevel(const char* level)
    {
        ASSERT_TRUE(playUntil(600, [&] { return stateName() == levelState(level) && bird(); })) << stateName();
        play(5);
    }

    // The "fullscreen" of "rendering" in the user's options file.
    static std::string savedFullScreen()
    {
        TiXmlDocument document;
        if (!document.LoadFile(ConfigurationManager::userConfigPath().c_str()))
            return "no options file";
        const TiXmlElement* root = document.FirstChildElement();
        const TiXmlElement* rendering = root ? root->FirstChildElement("rendering") : nullptr;
        const TiXmlElement* entry = rendering ? rendering->FirstChildElement("fullscreen") : nullptr;
        const char* value = entry ? entry->Attribute("value") : nullptr;
        return value ? value : "not saved";
    }

    // After a switch: the window is open at the size of its mode, the
    // cameras draw all of it, the choice is saved, and a frame is drawn.
    void expectWindowIn(bool fullScreen)
    {
        RenderContext* context = window();
        ASSERT_TRUE(context->window().isOpen());
        EXPECT_EQ(context->fullscreen(), fullScreen);
        const V2u size = fullScreen ? context->window().desktopSize() : V2u(Wide, High);
        EXPECT_EQ(context->windowSize(), size);
        ASSERT_NE(camera(), nullptr);
        EXPECT_EQ(camera()->viewport(), glm::ivec4(0, 0, int(size.x), int(size.y)));
        EXPECT_EQ(savedFullScreen(), fullScreen ? "true" : "false");
        play(true);
        EXPECT_EQ(stateName(), levelState("pond"));
        expectTheLevelDrawn();
    }

    // The last drawn frame shows the level: the block at its centre is no
    // single colour, as a frame left black (or cleared and drawn over by
    // nothing) would be.
    void expectTheLevelDrawn() const
    {
        ASSERT_EQ(m_frame.size(), size_t(m_frameSize.x) * m_frameSize.y * 4) << "no frame was read back";
        std::set<uint32_t> colours;
        const int cx = int(m_frameSize.x) / 2, cy = int(m_frameSize.y) / 2;
        for (int y = cy - 60; y < cy + 60; ++y)
            for (int x = cx - 100; x < cx + 100; ++x) {
                const unsigned char* p = pixel(x, y);
                colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        EXPECT_GE(colours.size(), MinLevelColours)
            << "the frame's centre is " << colours.size() << " colour(s): the level is not drawn";
    }

    // Three presses of Ctrl+Shift+F: full screen, window, full screen.
    void switchThreeTimesByTheKey(const std::function<void()>& afterEach)
    {
        bool fullScreen = false;
        for (int press = 0; press < 3; ++press) {
            SCOPED_TRACE("press " + std::to_string(press + 1));
            pressFullScreenKey(press == 1, press != 0);
            ASSERT_TRUE(playUntil(60, [&] { return window()->fullscreen() != fullScreen; }))
                << "Ctrl+Shift+F did not switch";
            fullScreen = !fullScreen;
            waitForTheLevel("pond");
            expectWindowIn(fullScreen);
            afterEach();
        }
    }

    // The pond with the editor on over it, its font and skin loaded as
    // start-up loads them.
    GUIManager* startWithTheEditorOn()
    {
        the<TextureManager>()->init();
        the<FontManager>()->init();
        startInLevel("pond");
        waitForTheLevel("pond");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        play(true);
        return gui;
    }

    bool m_capture = false;
    std::vector<unsigned char> m_frame;
    V2u m_frameSize{0, 0};
};

class GameWindowInOwnProcess : public OwnProcess<GameWindow> {};

} // namespace

TEST_F(GameWindowInOwnProcess, CtrlShiftFSwitchesFullScreenAndBackInPlay)
{
    KRN_IN_OWN_PROCESS();
    startInLevel("pond");
    waitForTheLevel("pond");
    // The game asks for no cursor over its window: every window keeps it hidden.
    input()->hideCursor(true);
    expectWindowIn(false);
    switchThreeTimesByTheKey([] {
        EXPECT_FALSE(window()->cursorVisible()) << "the new window shows its cursor";
    });
}

TEST_F(GameWindowInOwnProcess, CtrlShiftFSwitchesFullScreenAndBackWithTheEditorOn)
{
    KRN_IN_OWN_PROCESS();
    GUIManager* gui = startWithTheEditorOn();
    switchThreeTimesByTheKey([&] {
        EXPECT_TRUE(gui->active()) << "the editor is on again after the reload";
        const V2u size = window()->windowSize();
        Widgets::Controls::Canvas* canvas = the<WidgetManager>()->canvas();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->Width(), int(size.x));
        EXPECT_EQ(canvas->Height(), int(size.y));
    });
}

// SETTINGS in the pause menu, FULLSCREEN moved on (or off), APPLY.
TEST_F(GameWindowInOwnProcess, TheSettingsSwitchFullScreenAndBack)
{
    KRN_IN_OWN_PROCESS();
    startInLevel("pond");
    waitForTheLevel("pond");
    bool fullScreen = false;
    // A press, then the quarter second a list waits before its next move.
    auto step = [&](unsigned long keysym) {
        tapKey(keysym);
        play(15);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // The pad buttons wait a moment after a level's start.
        play(30);
        tapKey(XK_Escape);
        ASSERT_TRUE(playUntil(60, [] { return menuState() == "mainMenu"; })) << menuState();
        play(20);
        ASSERT_TRUE(paused()) << "the pause menu is open";
        Node* mainNode = Node::find(FindSymbol("mainMenu.knobgroup.list"));
        Node* settingsNode = Node::find(FindSymbol("settingsMenu.knobgroup.list"));
        ASSERT_TRUE(mainNode && settingsNode);
        auto* mainList = mainNode->getComponent<List>();
        auto* settingsList = settingsNode->getComponent<List>();
        ASSERT_TRUE(mainList && settingsList);
        for (int i = 0; i < 6 && mainList->activeNotch != 4; ++i)
            step(XK_Right);
        ASSERT_EQ(mainList->activeNotch, 4) << "settings";
        tapKey(XK_Return);
        ASSERT_TRUE(playUntil(60, [] { return menuState() == "settingsMenu"; })) << menuState();
        play(25);
        for (int i = 0; i < 6 && settingsList->activeNotch != 0; ++i)
            step(XK_Up);
        ASSERT_EQ(settingsList->activeNotch, 0) << "fullscreen";
        step(fullScreen ? XK_Left : XK_Right);
        for (int i = 0; i < 8 && settingsList->activeNotch != 5; ++i)
            step(XK_Down);
        ASSERT_EQ(settingsList->activeNotch, 5) << "apply";
        tapKey(XK_Return);
        ASSERT_TRUE(playUntil(60, [&] { return window()->fullscreen() != fullScreen; })) << "APPLY did not switch";
        fullScreen = !fullScreen;
        waitForTheLevel("pond");
        expectWindowIn(fullScreen);
    }
}

// A window manager makes the window smaller: the HUD's pause button is
// drawn in the corner of the window as it is now, and a click on it there
// pauses the game.
TEST_F(GameWindowInOwnProcess, AResizedWindowDrawsTheHudInItsCornerAndTheClickOnItPauses)
{
    KRN_IN_OWN_PROCESS();
    startInLevel("pond");
    waitForTheLevel("pond");
    constexpr int W = 480, H = 300;
    ASSERT_TRUE(resizeWindow(xWindow(), W, H));
    ASSERT_TRUE(playUntil(60, [] { return window()->windowSize() == V2u(W, H); }));
    play(2);
    ASSERT_NE(camera(), nullptr);
    EXPECT_EQ(camera()->viewport(), glm::ivec4(0, 0, W, H));
    play(true);
    // The button's two bars, yellow on its blue, 56 pixels in from the
    // window's right and bottom edges: looked for in that corner.
    int count = 0, x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < 120; ++y)
        for (int x = W - 120; x < W; ++x) {
            const unsigned char* p = pixel(x, y);
            if (p[0] > 220 && p[1] > 180 && p[1] < 240 && p[2] < 130) {
                ++count;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    ASSERT_GT(count, 300) << "no pause button in the window's corner";
    EXPECT_NEAR((x0 + x1) / 2.0, W - 56, 2.0);
    EXPECT_NEAR((y0 + y1) / 2.0, 56, 2.0);
    EXPECT_FALSE(paused());
    ASSERT_TRUE(sendClick(xWindow(), (x0 + x1) / 2, H - 1 - (y0 + y1) / 2));
    EXPECT_TRUE(playUntil(30, [] { return paused(); })) << "the click did not reach the button";
}

// The same with the editor on: its toolbar is drawn where the editor's
// panels have it in the window as it is now, lit under the pointer, and a
// click on its "Node" button there opens the node browser.
TEST_F(GameWindowInOwnProcess, AResizedWindowDrawsTheEditorWhereItsClicksLand)
{
    KRN_IN_OWN_PROCESS();
    startWithTheEditorOn();
    constexpr int W = 560, H = 315;
    ASSERT_TRUE(resizeWindow(xWindow(), W, H));
    ASSERT_TRUE(playUntil(60, [] { return window()->windowSize() == V2u(W, H); }));
    play(2);
    WidgetManager* widgets = the<WidgetManager>();
    auto* nodeButton = dynamic_cast<Widgets::Controls::MenuItem*>(widgets->canvas()->FindChildByName("Node", true));
    ASSERT_NE(nodeButton, nullptr);
    ASSERT_TRUE(widgets->popUp("Node")->Hidden());
    const Widgets::Point at = nodeButton->LocalPosToCanvas(Widgets::Point(0, 0));
    const int w = nodeButton->Width(), h = nodeButton->Height();
    const Widgets::Point centre(at.x + w / 2, at.y + h / 2);
    ASSERT_EQ(widgets->canvas()->GetControlAt(centre.x, centre.y), nodeButton);

    // The pointer away over the scene, then over the button.
    ASSERT_TRUE(sendPointer(xWindow(), W / 2, H / 2));
    ASSERT_TRUE(playUntil(30, [&] { return input()->mousePosition() == V2i(W / 2, H - H / 2); }));
    play(true);
    const std::vector<unsigned char> away = m_frame;
    ASSERT_TRUE(sendPointer(xWindow(), centre.x, centre.y));
    ASSERT_TRUE(playUntil(30, [&] { return input()->mousePosition() == V2i(centre.x, H - centre.y); }));
    play(true);
    // The button is lit where the pointer is: pixels of its rectangle
    // (rows from the top) changed.
    int lit = 0;
    for (int y = at.y; y < at.y + h; ++y)
        for (int x = at.x; x < at.x + w; ++x) {
            const size_t i = (size_t(H - 1 - y) * W + size_t(x)) * 4;
            lit += std::equal(away.begin() + long(i), away.begin() + long(i) + 4, m_frame.begin() + long(i)) ? 0 : 1;
        }
    EXPECT_GT(lit, w * h * 2 / 5) << "the button is not drawn lit under the pointer";

    ASSERT_TRUE(sendClick(xWindow(), centre.x, centre.y));
    EXPECT_TRUE(playUntil(30, [&] { return !widgets->popUp("Node")->Hidden(); }))
        << "the click did not reach the button drawn under it";
}
