// The window and its OpenGL context under Xvfb: creation, its log lines,
// drawing and swapping, re-creation, and a close request from the window
// system reaching the input signals.
#include "platform/window/RenderContext.h"

#include "common/InputTestSupport.h"
#include "common/TestSupport.h"
#include "common/X11TestSupport.h"
#include "core/PropertyManager.h"
#include "input/InputManager.h"
#include "platform/os/Logger.h"
#include "platform/window/RenderWindow.h"
#include "utils/StringUtils.h"

#include <GL/glew.h>
#include <SFML/Window.hpp>
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace KRN;

namespace {

// Swaps the headless context of the input fixture for a real window in each test. SetUp only
// prepares the settings, and a test opens the window itself with init, after choosing its size and
// vertical sync.
class RenderContextTest : public KRN::Test::InputTest {
protected:
    void SetUp() override
    {
        if (!logger.started())
            logger.start(true);
        // The log is shared and keeps growing, so its length now marks where this test's own lines
        // begin. newLog cuts off everything before it.
        logStart = KRN::Test::readFile(logger.path()).size();
        InputTest::SetUp();
        context().shutdown(); // the fixture's headless one
        context().setHeadless(false);
        context().useVerticalSync(false);
        context().setFullscreen(false);
        desktopSize = context().window().desktopSize();
        ASSERT_GT(desktopSize.x, 0u);
    }

    void TearDown() override
    {
        // The query is set for the whole class and not for one window, so leaving it in place
        // would change how later tests clamp their sizes.
        RenderContext::setXmlEntryQuery(nullptr);
        context().shutdown();
        InputTest::TearDown();
    }

    static RenderContext& context() { return *Singleton<RenderContext>::instance(); }

    std::string newLog() const { return KRN::Test::readFile(logger.path()).substr(logStart); }

    size_t logStart = 0;
    V2u desktopSize;
};

// Stands in for the configuration's record of which entries came from XML, and says yes for the
// window size alone.
bool fromXml(const char* group, const char* key)
{
    return std::string(group) == "rendering" && std::string(key) == "windowSize";
}

} // namespace

TEST_F(RenderContextTest, OpensAWindowWithACompatibilityContextOfAtLeastTwoPointOne)
{
    KRN::Test::SignalRecorder signals;
    context().setWindowSize({640, 360});
    context().init();
    ASSERT_TRUE(context().isOpen());
    EXPECT_EQ(context().windowSize(), V2u(640, 360));
    // Opening the window announces its size through the same signal as a later resize, and does so
    // once.
    EXPECT_EQ(signals.take(), std::vector<std::string>{"Resize 640 360"});

    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(std::sscanf(version, "%d.%d", &major, &minor), 2) << version;
    // Folds the version into one number, so 2.1 becomes 21 and 3.2 becomes 32. The scan above
    // stops after the minor number and ignores the driver's text behind it.
    EXPECT_GE(major * 10 + minor, 21) << version;
    EXPECT_TRUE(GLEW_VERSION_2_1) << "GLEW was not loaded for the window's context";
    // The profile mask can be queried from OpenGL 3.2 on. Older contexts would answer with an
    // error.
    if (major * 10 + minor >= 32) {
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << "profile mask " << profile;
    }
    const sf::ContextSettings settings = context().window().window()->getSettings();
    EXPECT_EQ(settings.attributeFlags & sf::ContextSettings::Core, 0u);
    EXPECT_GE(settings.depthBits, 24u);
    EXPECT_GE(settings.stencilBits, 8u);
    // The lookup by title and process id goes through the window system, so a match with our own
    // handle proves that both properties were set on this window.
    EXPECT_EQ(KRN::Test::findWindow("TARNVALE", long(getpid())), context().window().window()->getSystemHandle())
        << "the window names its title and owner process";

    // The expected position comes from the same placement function the window uses, so the test
    // holds for any desktop size.
    const Internal::RenderWindow::Placement place = Internal::RenderWindow::placeWindowed({640, 360}, desktopSize);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "* Creating Renderwindow (640 x 360 - windowed) .... success\n"
                  "* Positioning Renderwindow to %u/%u.... success\n"
                  "* Setting vsync to 0.... success\n",
                  place.x, place.y);
    // Searched for as one block, which also fixes the order of the three lines and allows nothing
    // between them.
    EXPECT_NE(newLog().find(expected), std::string::npos) << newLog();
}

TEST_F(RenderContextTest, ClearsAndSwapsTheWindowsBuffers)
{
    context().setWindowSize({320, 180});
    context().init();
    ASSERT_TRUE(context().isOpen());
    // The second round draws into the buffer that follows a swap, which shows that the context is
    // still usable after postDraw.
    for (int i = 0; i < 2; ++i) {
        glViewport(0, 0, 320, 180);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {};
        // Read before the swap, because the content of the back buffer is undefined after it.
        glReadPixels(160, 90, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], 0);
        context().postDraw();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The log says what the driver gave for vertical sync; where it gave none
// (Mesa under Xvfb has no swap control), frames are paced instead.
TEST_F(RenderContextTest, VerticalSyncTheDriverDoesNotGiveIsLoggedAndFramesArePaced)
{
    context().useVerticalSync(true);
    context().setWindowSize({320, 180});
    context().init();
    ASSERT_TRUE(context().isOpen());
    const bool active = context().window().verticalSyncActive();
    // A driver without a swap control extension (Mesa under Xvfb) cannot
    // give vertical sync, whatever it answers to the request.
    const std::string glx = KRN::Test::glxExtensions();
    ASSERT_FALSE(glx.empty());
    const bool swapControl = StringUtils::hasWord(glx.c_str(), "GLX_EXT_swap_control") ||
                             StringUtils::hasWord(glx.c_str(), "GLX_MESA_swap_control") ||
                             StringUtils::hasWord(glx.c_str(), "GLX_SGI_swap_control");
    // Checked in one direction only: having the extension does not oblige the driver to grant the
    // request.
    if (!swapControl) {
        EXPECT_FALSE(active);
    }

    const double told = context().window().refreshRate();
    EXPECT_GE(told, 0.0);
    // A rate of 0 means that the driver does not tell it. Pacing then assumes 60 Hz, and the log
    // line says so.
    const double rate = told > 0.0 ? told : 60.0;
    char outcome[160];
    if (active)
        std::snprintf(outcome, sizeof outcome, "* Setting vsync to 1.... success\n");
    else
        std::snprintf(outcome, sizeof outcome,
                      "* Setting vsync to 1.... not available: frames are paced to the display's rate (%.0f Hz%s)\n",
                      rate, told > 0.0 ? "" : ", the driver does not tell it");
    EXPECT_NE(newLog().find(outcome), std::string::npos) << newLog();

    // A clock of the test's, which only the pacer's sleeps move: a slow swap
    // on a loaded machine changes nothing.
    std::vector<FramePacer::Clock::time_point> sleeps;
    FramePacer::Clock::time_point now = FramePacer::Clock::now();
    context().pacer().now = [&] { return now; };
    // Sleeping just moves the test's clock to the requested time, so the pacer believes that it
    // waited and the test takes no real time.
    context().pacer().sleepUntil = [&](FramePacer::Clock::time_point until) {
        sleeps.push_back(until);
        now = until;
    };
    for (int i = 0; i < 3; ++i)
        context().postDraw();
    if (active) {
        EXPECT_TRUE(sleeps.empty());
    } else {
        // The first frame sets the cadence; the next ones are a period of the display's rate apart.
        ASSERT_EQ(sleeps.size(), 2u);
        // At 60 Hz the two wake-up times lie 1/60 s apart, about 16.7 ms.
        EXPECT_NEAR(std::chrono::duration<double>(sleeps[1] - sleeps[0]).count(), 1.0 / rate, 1e-6);
    }

    // Turned off, nothing paces the loop.
    context().useVerticalSync(false);
    EXPECT_FALSE(context().window().verticalSyncActive());
    sleeps.clear();
    for (int i = 0; i < 3; ++i)
        context().postDraw();
    EXPECT_TRUE(sleeps.empty());
    // The context is a singleton and outlives this test, while the two functions refer to its
    // local variables. A fresh pacer removes them before those go away.
    context().pacer() = FramePacer();
}

TEST_F(RenderContextTest, ClampsTheSizeToTheDesktopUnlessTheConfigurationReadItFromXml)
{
    context().setWindowSize({desktopSize.x + 500, desktopSize.y + 500});
    // The height leaves 40 pixels of the desktop free. On a 1920 x 1080 desktop the request is
    // 2420 x 1580 and 1920 x 1040 is saved.
    EXPECT_EQ(context().savedWindowSize(), V2u(desktopSize.x, desktopSize.y - 40));

    RenderContext::setXmlEntryQuery(&fromXml);
    // The same request is now kept whole, because the query says that the size was read from XML.
    context().setWindowSize({desktopSize.x + 500, desktopSize.y + 500});
    EXPECT_EQ(context().savedWindowSize(), V2u(desktopSize.x + 500, desktopSize.y + 500));

    // Not even from XML a size no window can have: the default, fitted to the desktop.
    const V2u fallback(std::min(1920u, desktopSize.x), std::min(1080u, desktopSize.y - 40));
    for (V2u hostile : {V2u(40000, 30000), V2u(0, 0)}) {
        context().setWindowSize(hostile);
        EXPECT_EQ(context().savedWindowSize(), fallback) << hostile.x << " " << hostile.y;
        // Puts a different size back, so the second bad size has to bring in the default itself
        // and cannot pass on what the first one left.
        context().setWindowSize({640, 360});
    }
}

TEST_F(RenderContextTest, SwitchingToFullscreenOpensTheWindowAgainAtDesktopSize)
{
    context().setWindowSize({640, 360});
    context().init();
    // The switch alone replaces the open window; no second init is needed.
    context().setFullscreen(true);
    ASSERT_TRUE(context().isOpen());
    EXPECT_EQ(context().windowSize(), desktopSize);
    context().setFullscreen(true); // unchanged: nothing happens
    // In fullscreen a new windowed size must not open the window again. The count of creations
    // below would become 3 if it did.
    context().setWindowSize({640, 360});

    const std::string log = newLog();
    size_t creations = 0;
    for (size_t at = log.find("* Creating Renderwindow"); at != std::string::npos;
         at = log.find("* Creating Renderwindow", at + 1))
        ++creations;
    // One creation comes from init and one from the switch to fullscreen.
    EXPECT_EQ(creations, 2u) << log;
    char fullscreen[128];
    std::snprintf(fullscreen, sizeof fullscreen, "* Creating Renderwindow (%u x %u - fullscreen) .... success",
                  desktopSize.x, desktopSize.y);
    EXPECT_NE(log.find(fullscreen), std::string::npos) << log;
    EXPECT_NE(log.find("* Positioning Renderwindow to 0/0.... success"), std::string::npos);
}

TEST_F(RenderContextTest, ACloseRequestFromTheWindowSystemReachesTheCloseSignal)
{
    KRN::Test::SignalRecorder signals;
    context().setWindowSize({320, 180});
    context().init();
    ASSERT_TRUE(context().isOpen());
    ASSERT_TRUE(KRN::Test::requestWindowClose(context().window().window()->getSystemHandle()));

    bool closed = false;
    // The request travels through the window system and arrives at some later frame, so the test
    // polls for up to ten seconds instead of expecting it at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < until) {
        // A frame has to run for the window's events to be turned into signals, which the recorder
        // then hands over.
        frame();
        for (const std::string& line : signals.take())
            closed |= line == "CloseWindow";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(closed);
}
