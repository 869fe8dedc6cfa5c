#include "platform/linux/QuitRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace KRN;

// A process group signalled by a shell or `timeout` gets its quit signals
// more than once: each only asks to quit, none ends the process.
TEST(QuitRequestDeathTest, RepeatedQuitSignalsOnlyAskToQuit)
{
    EXPECT_EXIT(
        {
            QuitRequest::installSignalHandlers();
            QuitRequest::take();
            for (int signal : {SIGTERM, SIGTERM, SIGINT, SIGINT, SIGTERM})
                std::raise(signal);
            std::exit(QuitRequest::take() && !QuitRequest::pending() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
