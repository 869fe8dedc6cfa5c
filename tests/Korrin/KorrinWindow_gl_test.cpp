// The engine in a real window under Xvfb: start-up opens the window with its
// OpenGL context, and closing the window from the window system ends the loop.
#include "KorrinFixture.h"

#include "common/TestSupport.h"
#include "common/X11TestSupport.h"
#include "platform/os/Logger.h"
#include "platform/window/RenderWindow.h"

#include <GL/glew.h>
#include <SFML/Window.hpp>

#include <chrono>
#include <thread>

using namespace KRN;

namespace {

class KorrinWindowTest : public KRN::Test::KorrinTest {
protected:
    // The base set-up comes first because it provides the render context changed here. Headless
    // mode and the options must both be settled before start(), which opens the window; the
    // unusual size of 480 by 270 shows that the options were read.
    void SetUp() override
    {
        KorrinTest::SetUp();
        RenderContext* context = Singleton<RenderContext>::instance();
        context->setHeadless(false);
        writeOptions("<rendering><verticalSync value=\"false\"/><fullscreen value=\"false\"/>"
                     "<windowSize value=\"480 270\"/></rendering>");
    }
};

} // namespace

TEST_F(KorrinWindowTest, StartUpOpensTheWindowAndClosingItEndsTheLoop)
{
    start();
    RenderContext* context = Singleton<RenderContext>::instance();
    ASSERT_TRUE(context->window().isOpen());
    EXPECT_EQ(context->windowSize(), V2u(480, 270));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(GLEW_VERSION_2_1) << version;
    const std::string log = KRN::Test::readFile(logger.path());
    // The whole line is searched for, up to its line end, so the size, the mode and the outcome
    // must all be in one entry.
    EXPECT_NE(log.find("* Creating Renderwindow (480 x 270 - windowed) .... success\n"), std::string::npos) << log;

    frames(3, 1.0 / 60.0);
    ASSERT_TRUE(Korrin::running());
    ASSERT_TRUE(KRN::Test::requestWindowClose(context->window().window()->getSystemHandle()));
    // The close request travels through the window system and may arrive some frames later. The
    // loop therefore keeps running frames, pausing 2 ms after each, and gives up after 2000, which
    // is at least four seconds.
    for (int i = 0; i < 2000 && Korrin::running(); ++i) {
        frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(Korrin::running()) << "the close request never ended the loop";
    shutdown();
    EXPECT_EQ(game.calls.back(), "shutdown");
}
