/*
 * Runs one test in a child copy of the running executable and turns the way it ended into the
 * result of the parent's test. runTestInOwnProcess spawns the child with a filter for the test and
 * a variable holding its name, by which inOwnProcess knows the child. The child answers through
 * its exit status and two files in the temporary root: a marker that the test ran and the XML
 * report. Both processes therefore need the same tempRoot().
 */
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

// Gives "Suite.Name", the form --gtest_filter takes, or an empty string while no test is running.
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
    // An inherited copy was left out above, so the child finds exactly one value, its own test's
    // name.
    out.push_back(std::string(ChildVariable) + "=" + test);
    return out;
}

} // namespace

bool inOwnProcess()
{
    // The variable alone is not enough: its value has to name the test now running.
    const char* running = std::getenv(ChildVariable);
    if (!running || currentTestName() != running)
        return false;
    // SetUp, the test body and TearDown may each ask, but one marker per process is enough.
    static bool marked = false;
    if (!marked) {
        marked = true;
        writeFile(ranMarker(), running);
    }
    return true;
}

ChildRun runTestInOwnProcess(const std::string& test)
{
    ChildRun run;
    char self[PATH_MAX] = {};
    // readlink writes no terminating null: the zeroed buffer and the byte held back provide it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        run.message = std::string("cannot find the test executable: ") + std::strerror(errno);
        return run;
    }

    const std::string report = tempRoot() + "/own-process-report.xml";
    std::string filter = "--gtest_filter=" + test;
    std::string color = "--gtest_color=no";
    std::string disabled = "--gtest_also_run_disabled_tests";
    // The report tells a skip from a pass; the exit code does not.
    std::string output = "--gtest_output=xml:" + report;
    // argv and envp only point into these strings, so the strings must stay alive and unchanged
    // until posix_spawn has returned.
    std::vector<char*> argv{self, filter.data(), color.data(), disabled.data(), output.data(), nullptr};
    std::vector<std::string> environment = childEnvironment(test);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Files left by an earlier run would be taken for this child's answer.
    std::error_code ignored;
    std::filesystem::remove(ranMarker(), ignored);
    std::filesystem::remove(report, ignored);
    // Text still buffered here would otherwise appear after the child's output.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    // posix_spawn returns the error number itself, so the message is made from `spawned` and not
    // from errno.
    const int spawned = posix_spawn(&child, self, nullptr, nullptr, argv.data(), envp.data());
    if (spawned != 0) {
        run.message = std::string("cannot start ") + self + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    // A signal that interrupts the wait is no failure; the wait starts again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            run.message = std::string("cannot wait for the child: ") + std::strerror(errno);
            return run;
        }
    }

    // The signal is asked about first, as an exit code has a meaning only after a normal exit. The
    // marker counts only after exit code 0, which a filter without a match gives too.
    if (WIFSIGNALED(status)) {
        run.message = test + " ended on signal " + std::to_string(WTERMSIG(status)) + " in its own process (output above)";
    } else if (WEXITSTATUS(status) != 0) {
        run.message = test + " failed in its own process, exit code " + std::to_string(WEXITSTATUS(status)) +
                      " (output above)";
    } else if (!std::filesystem::exists(ranMarker())) {
        run.message = "the child process did not run " + test;
    } else {
        run.outcome = ChildRun::Passed;
        const std::string xml = std::filesystem::exists(report) ? readFile(report) : std::string();
        if (const size_t skipped = xml.find("<skipped"); skipped != std::string::npos) {
            run.outcome = ChildRun::Skipped;
            const std::string key = "message=\"";
            const size_t from = xml.find(key, skipped);
            // For <skipped message="no display" the message is the text between the quotes. It
            // stays as the XML escapes it, so a quote inside the text does not end it early.
            const size_t end = from == std::string::npos ? from : xml.find('"', from + key.size());
            if (end != std::string::npos)
                run.message = xml.substr(from + key.size(), end - from - key.size());
        }
    }
    std::filesystem::remove(ranMarker(), ignored);
    std::filesystem::remove(report, ignored);
    return run;
}

// Has to return void: ASSERT_FALSE and GTEST_SKIP leave the function with a plain return.
void runInOwnProcess()
{
    const std::string test = currentTestName();
    ASSERT_FALSE(test.empty());
    const ChildRun run = runTestInOwnProcess(test);
    if (run.outcome == ChildRun::Skipped)
        GTEST_SKIP() << "skipped in its own process: " << run.message;
    if (run.outcome == ChildRun::Failed)
        ADD_FAILURE() << run.message;
}

} // namespace KRN::Test
