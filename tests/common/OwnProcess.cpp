#include "common/OwnProcess.h"

#include "common/TestSupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace KRN::Test {

namespace {

const char* const ChildVariable = "KRN_OWN_PROCESS_TEST";

std::string currentTestName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// Written by the child once it runs the test: a filter that matched nothing
// would otherwise pass as an empty run.
std::string ranMarker() { return tempRoot() + "/own-process-ran"; }

// The parent's environment for the child, less what would make the child run
// another selection or order of tests, or write over the parent's report.
std::vector<std::string> childEnvironment(const std::string& test)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("GTEST_") || entry.starts_with(std::string(ChildVariable) + "="))
            continue;
        out.push_back(entry);
    }
    out.push_back(std::string(ChildVariable) + "=" + test);
    return out;
}

} // namespace

bool inOwnProcess()
{
    const char* running = std::getenv(ChildVariable);
    if (!running || currentTestName() != running)
        return false;
    static bool marked = false;
    if (!marked) {
        marked = true;
        writeFile(ranMarker(), running);
    }
    return true;
}

void runInOwnProcess()
{
    const std::string test = currentTestName();
    ASSERT_FALSE(test.empty());
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0) << std::strerror(errno);

    std::string filter = "--gtest_filter=" + test;
    std::string color = "--gtest_color=no";
    std::vector<char*> argv{self, filter.data(), color.data(), nullptr};
    std::vector<std::string> environment = childEnvironment(test);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::error_code ignored;
    std::filesystem::remove(ranMarker(), ignored);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, nullptr, nullptr, argv.data(), envp.data());
    ASSERT_EQ(spawned, 0) << "cannot start " << self << ": " << std::strerror(spawned);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        ASSERT_EQ(errno, EINTR) << std::strerror(errno);

    if (WIFSIGNALED(status))
        ADD_FAILURE() << test << " ended on signal " << WTERMSIG(status) << " in its own process (output above)";
    else if (WEXITSTATUS(status) != 0)
        ADD_FAILURE() << test << " failed in its own process, exit code " << WEXITSTATUS(status) << " (output above)";
    else if (!std::filesystem::exists(ranMarker()))
        ADD_FAILURE() << "the child process did not run " << test;
    std::filesystem::remove(ranMarker(), ignored);
}

} // namespace KRN::Test
