#pragma once

#include "Korrin/Korrin.h"
#include "gameflow/KorrinGame.h"
#include "platform/linux/QuitRequest.h"
#include "platform/os/System.h"
#include "platform/window/RenderContext.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace KRN::Test {

// The game object the engine tests start with; it records its calls.
struct RecordingGame : KorrinGame {
    std::vector<std::string> calls;
    void shutdown() override { calls.push_back("shutdown"); }
    void preInit() override
    {
        calls.push_back("preInit");
        System::setProjectName("Tarnvale", "Tarnvale");
    }
    void init() override { calls.push_back("init"); }
    void initStructs() override { calls.push_back("initStructs"); }
    LevelState* createLevelState(FixedSymbol, FixedSymbol, FixedSymbol) override { return nullptr; }
};

// Drives the application object with a clock of its own. Every test starts
// a whole engine run and ends it with shut-down, as the process would.
class KorrinTest : public ::testing::Test {
protected:
    static inline double now = 1000.0;
    static double clock() { return now; }

    void SetUp() override
    {
        MainLoop::setRunning(true);
        QuitRequest::take();
        System::resetCachedPaths();
        now = 1000.0;
        System::setTimeSource(&KorrinTest::clock);
        makeApplication();
    }

    // The application object, ready to start; shut-down destroys it.
    void makeApplication()
    {
        korrin = Singleton<Korrin>::instance();
        korrin->setGame(&game);
        // No window, and no display to pace the frames: run them as fast as
        // the test asks.
        Singleton<RenderContext>::instance()->setHeadless(true);
        Singleton<RenderContext>::instance()->useVerticalSync(false);
    }

    void TearDown() override
    {
        if (korrin)
            korrin->shutdown();
        Korrin::setStepObserver(nullptr);
        System::setTimeSource(nullptr);
        System::resetCachedPaths();
        QuitRequest::take();
        MainLoop::setRunning(true);
    }

    void start() { korrin->init(); }

    // The per-user "Options.xml" start-up will read, with these groups.
    static void writeOptions(const std::string& groups)
    {
        const char* share = std::getenv("XDG_DATA_HOME");
        std::string folder = std::string(share ? share : ".") + "/Tarnvale";
        KRN::Test::writeFile(folder + "/Options.xml", "<root>" + groups + "</root>\n");
    }

    // One frame that took `seconds` of wall-clock time.
    void frame(double seconds)
    {
        now += seconds;
        korrin->update();
    }

    void frames(int n, double seconds)
    {
        for (int i = 0; i < n; ++i)
            frame(seconds);
    }

    // Shut-down destroys the application object.
    void shutdown()
    {
        korrin->shutdown();
        korrin = nullptr;
    }

    RecordingGame game;
    Korrin* korrin = nullptr;
};

} // namespace KRN::Test
