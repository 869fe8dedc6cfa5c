// The game executable without a display: it cannot open its window and says so.
#include "ProcessSupport.h"

#include <gtest/gtest.h>

using KRN::Test::GameProcess;

TEST(TarnvaleProcessWithoutDisplay, StopsWithAMessageThatThereIsNoDisplay)
{
    GameProcess game;
    ASSERT_TRUE(game.start("tarnvale-nodisplay", false));
    ASSERT_TRUE(game.waitForEnd());
    // Either ending counts, a signal or a non-zero exit code; only a normal exit with 0 would mean
    // that the failure went unnoticed.
    ASSERT_TRUE(WIFSIGNALED(game.status) || (WIFEXITED(game.status) && WEXITSTATUS(game.status) != 0));

    const std::string log = game.logText();
    const size_t creating = log.find("* Creating Renderwindow (");
    ASSERT_NE(creating, std::string::npos) << log;
    // The search begins at the creation line, so an earlier "success" does not matter, but one
    // anywhere after it fails.
    EXPECT_EQ(log.find("success", creating), std::string::npos) << "a creation line without its outcome";
    EXPECT_NE(log.find("FATAL ERROR"), std::string::npos);
    EXPECT_NE(log.find("There is no display to open the window on"), std::string::npos) << log;
}
