// The game executable in a real window: it starts, runs frames and shuts down
// in order when asked to end (SIGTERM, SIGINT, both at once, or closing its window),
// exiting with 0.
#include "ProcessSupport.h"
#include "common/X11TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using KRN::Test::GameProcess;

namespace {

enum class EndBy { Sigterm, Sigint, TwoSignals, WindowClosed };

class TarnvaleProcess : public ::testing::TestWithParam<EndBy> {};

} // namespace

TEST_P(TarnvaleProcess, ShutsDownInOrderAndExitsWithZero)
{
    GameProcess game;
    ASSERT_TRUE(game.start("tarnvale-" + std::to_string(int(GetParam())), true));
    EXPECT_TRUE(game.waitUntilStarted());
    // The start-up ends with the first level load.
    EXPECT_TRUE(KRN::Test::waitFor(
        [&] { return game.logText().find("------------- Loading took ") != std::string::npos; }, 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(game.running()) << "the game ended on its own:\n" << game.logText();

    switch (GetParam()) {
    case EndBy::Sigterm:
        kill(game.pid, SIGTERM);
        break;
    case EndBy::Sigint:
        kill(game.pid, SIGINT);
        break;
    case EndBy::TwoSignals:
        // As a shell or `timeout` signalling the process group: both only ask to quit.
        kill(game.pid, SIGTERM);
        kill(game.pid, SIGINT);
        break;
    case EndBy::WindowClosed: {
        unsigned long window = 0;
        // Other tests may have windows of the same title open meanwhile.
        auto found = [&] { return (window = KRN::Test::findWindow("TARNVALE", game.pid)) != 0; };
        ASSERT_TRUE(KRN::Test::waitFor(found, 10));
        ASSERT_TRUE(KRN::Test::requestWindowClose(window));
        break;
    }
    }
    ASSERT_TRUE(game.waitForEnd());
    ASSERT_TRUE(WIFEXITED(game.status)) << "killed by signal " << WTERMSIG(game.status);
    EXPECT_EQ(WEXITSTATUS(game.status), 0);

    const std::vector<std::string> all = KRN::Test::readLines(game.log);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front().rfind("--- Log begins on ", 0), 0u);
    // The closing banner comes where shut-down closes the log; what shuts
    // down after it (the renderers' statistics) still reaches the file.
    const auto closing = std::find_if(all.begin(), all.end(),
                                      [](const std::string& line) { return line.rfind("--- Log ends on ", 0) == 0; });
    ASSERT_NE(closing, all.end());
    EXPECT_NE(std::find(closing, all.end(), "**** Render Stats ****"), all.end());
    size_t banners = 0, created = 0, loaded = 0;
    for (const std::string& line : all) {
        banners += line.rfind("--- Log", 0) == 0;
        created += line.rfind("* Creating Renderwindow (", 0) == 0 && line.find("success") != std::string::npos;
        loaded += line == "0: Loading level GameLevel.sp_startscreen of kind GameLevel";
    }
    EXPECT_EQ(banners, 2u);
    EXPECT_EQ(created, 1u);
    // Without an audio device the game still runs, and the null output keeps
    // the sound clock with the wall clock.
    double mixed = 0, wall = 0;
    for (const std::string& line : all)
        if (std::sscanf(line.c_str(), "Sound clock: %lf s mixed in %lf s", &mixed, &wall) == 2)
            break;
    ASSERT_GT(wall, 0.2) << "no sound clock line";
    if (game.logText().find("Sound output: none") != std::string::npos) {
        EXPECT_NEAR(mixed, wall, wall * 0.05);
    }
    // The title screen loads at start-up, and its data gives no message.
    EXPECT_EQ(loaded, 1u) << game.logText();
    // A first start has no unique-objects or progress file yet: those lines
    // are the player's, not the data's.
    std::string log;
    for (const std::string& line : KRN::Test::readLines(game.log))
        if (line.find("user.uo.xml'") == std::string::npos && line.find("user.progress.xml'") == std::string::npos)
            log += line + "\n";
    log += KRN::Test::readFile(game.errors);
    for (const char* message : {"missing template", "well-formed", "skipping missing file", "is skipped",
                                "not a plain file name", "FATAL"})
        EXPECT_EQ(log.find(message), std::string::npos) << message << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Requests, TarnvaleProcess,
                         ::testing::Values(EndBy::Sigterm, EndBy::Sigint, EndBy::TwoSignals, EndBy::WindowClosed),
                         [](const ::testing::TestParamInfo<EndBy>& info) {
                             switch (info.param) {
                             case EndBy::Sigterm:
                                 return std::string("SIGTERM");
                             case EndBy::Sigint:
                                 return std::string("SIGINT");
                             case EndBy::TwoSignals:
                                 return std::string("SIGTERMThenSIGINT");
                             default:
                                 return std::string("WindowClosed");
                             }
                         });

namespace {

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// What one play's save holds: its nodes, its root nodes, and of those the
// vase's pieces (from the play in which it broke on).
struct DemoSave {
    size_t nodes = 0, roots = 0, pieces = 0, size = 0;
};

DemoSave readDemoSave(const std::string& text)
{
    DemoSave save;
    save.nodes = countOf(text, "<node ");
    save.roots = countOf(text, "\n\t<node ");
    save.pieces = countOf(text, "\n\t<node name=\"vase_part_");
    save.size = text.size();
    return save;
}

} // namespace

// Playing the workshop a little and quitting, over and over, in one per-user
// folder: every start puts the saved vase (a unique object of the level's own
// objects file) in the place of the level's whole one, and once the vase has
// broken its pieces come back once, so the save keeps its nodes and every
// start succeeds. Whether the vase breaks within a play depends on the
// machine's speed; the save holds the same nodes either way.
TEST(TarnvaleWorkshopSaveProcess, TenPlaysAndQuitsKeepTheSaveAndEveryStartSucceeds)
{
    const std::string home = KRN::Test::makeTempDir("tarnvale-plays");
    const std::string save = home + "/share/Tarnvale/sync/master/user.workshop.sync.xml";
    // A small window draws its frames fast, under the software renderer too.
    KRN::Test::writeFile(home + "/share/Tarnvale/Options.xml",
                         "<root><rendering><fullscreen value=\"false\" /><windowSize value=\"320 240\" />"
                         "</rendering></root>");
    // The game starts where the last run left: a progress file names the workshop.
    KRN::Test::writeFile(home + "/share/Tarnvale/sync/master/user.progress.xml",
                         "<root playerPosition=\"0 0\" health=\"100\" lives=\"3\" coins=\"0\" "
                         "lastLevelName=\"workshop\" lastLevelKind=\"Singleplayer\" />");
    std::vector<DemoSave> saves;
    for (int play = 0; play < 10; ++play) {
        SCOPED_TRACE("play " + std::to_string(play + 1));
        GameProcess game;
        // The earlier play's log must not count as this one's start.
        std::remove((home + "/share/Tarnvale/Korrin.log").c_str());
        ASSERT_TRUE(game.startIn(home, true));
        ASSERT_TRUE(KRN::Test::waitFor(
            [&] { return game.logText().find("------------- Loading took ") != std::string::npos || !game.running(); },
            60))
            << game.logText();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(game.running()) << "the game ended on its own:\n" << game.logText();
        kill(game.pid, SIGTERM);
        ASSERT_TRUE(game.waitForEnd());
        ASSERT_TRUE(WIFEXITED(game.status)) << "killed by signal " << WTERMSIG(game.status) << "\n" << game.logText();
        ASSERT_EQ(WEXITSTATUS(game.status), 0) << game.logText();
        const std::string text = game.logText();
        for (const char* message : {"FATAL", "Pool is full", "does not fit the level's pools"})
            EXPECT_EQ(text.find(message), std::string::npos) << message << "\n" << text;

        const std::string saved = KRN::Test::readFile(save);
        ASSERT_FALSE(saved.empty()) << "no save after the play";
        EXPECT_EQ(countOf(saved, "<node name=\"vase\""), 1u) << saved;
        EXPECT_EQ(countOf(saved, "<node name=\"vase_"), countOf(saved, "<node name=\"vase_part_")) << saved;
        saves.push_back(readDemoSave(saved));
        const DemoSave& now = saves.back();
        EXPECT_TRUE(now.pieces == 0 || now.pieces == 3) << saved;
        if (play == 0)
            continue;
        const DemoSave& before = saves[saves.size() - 2];
        EXPECT_GE(now.pieces, before.pieces) << "a broken vase stays broken";
        EXPECT_EQ(now.roots - now.pieces, before.roots - before.pieces);
        if (now.pieces == before.pieces) {
            EXPECT_EQ(now.nodes, before.nodes);
            // Things come to rest at slightly different places; nothing is added.
            EXPECT_NEAR(double(now.size), double(before.size), 0.05 * double(before.size));
        }
    }
}
