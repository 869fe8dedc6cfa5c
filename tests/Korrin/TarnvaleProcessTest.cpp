// The game executable: starts, runs frames and shuts down in order on SIGTERM
// or SIGINT, exiting with 0.
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string binFolder()
{
    char buffer[PATH_MAX + 1] = {};
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

bool waitFor(const std::function<bool()>& done, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

class TarnvaleProcess : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(TarnvaleProcess, ShutsDownInOrderOnSignalAndExitsWithZero)
{
    const std::string home = KRN::Test::makeTempDir("tarnvale-" + std::to_string(GetParam()));
    const std::string log = home + "/share/Tarnvale/Korrin.log";
    const std::string executable = binFolder() + "/Tarnvale";
    ASSERT_EQ(access(executable.c_str(), X_OK), 0) << executable;

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(executable.c_str(), "Tarnvale", static_cast<char*>(nullptr));
        _exit(127);
    }

    // Start-up is over once the system information is in the log.
    bool started = waitFor([&] { return KRN::Test::readFile(log).find("* Playing build:") != std::string::npos; }, 60);
    int status = 0;
    EXPECT_TRUE(started);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the game ended on its own";

    kill(pid, GetParam());
    bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::vector<std::string> all = KRN::Test::readLines(log);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front().rfind("--- Log begins on ", 0), 0u);
    EXPECT_EQ(all.back().rfind("--- Log ends on ", 0), 0u);
    size_t banners = 0;
    for (const std::string& line : all)
        banners += line.rfind("--- Log", 0) == 0;
    EXPECT_EQ(banners, 2u);
}

INSTANTIATE_TEST_SUITE_P(Signals, TarnvaleProcess, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });
