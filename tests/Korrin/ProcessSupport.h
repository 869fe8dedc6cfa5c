#pragma once

// Starting the game executable in a child process with a per-user folder of
// its own, and waiting for it.
#include "common/TestSupport.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace KRN::Test {

inline std::string binFolder()
{
    char buffer[PATH_MAX + 1] = {};
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

inline bool waitFor(const std::function<bool()>& done, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The game running in a child process; its log is in its own per-user folder.
struct GameProcess {
    pid_t pid = -1;
    int status = 0;
    std::string log;
    std::string errors;

    // withDisplay false: the child runs without DISPLAY.
    bool start(const std::string& name, bool withDisplay) { return startIn(makeTempDir(name), withDisplay); }

    // In a per-user folder that an earlier run may have used (its saves stay).
    bool startIn(const std::string& home, bool withDisplay)
    {
        log = home + "/share/Tarnvale/Korrin.log";
        errors = home + "/stderr.txt";
        const std::string executable = binFolder() + "/Tarnvale";
        if (access(executable.c_str(), X_OK) != 0)
            return false;
        pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
            if (!withDisplay)
                unsetenv("DISPLAY");
            if (const std::string preload = KRN::Test::preloadLibrary(); !preload.empty()) {
                setenv("LD_PRELOAD", preload.c_str(), 1);
                // The sanitizer runtime wants to come first; the preloaded library only replaces dlclose.
                const char* asan = getenv("ASAN_OPTIONS");
                setenv("ASAN_OPTIONS",
                       (std::string(asan && *asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0")
                           .c_str(),
                       1);
            }
            const rlimit noCore = {0, 0}; // a fatal stop leaves no core file behind
            setrlimit(RLIMIT_CORE, &noCore);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err >= 0 ? err : null, STDERR_FILENO);
            execl(executable.c_str(), "Tarnvale", static_cast<char*>(nullptr));
            _exit(127);
        }
        return true;
    }

    // The log, and what the process wrote to stderr (a library's last words).
    std::string logText() const { return readFile(log) + "\n[stderr]\n" + readFile(errors); }

    // Start-up is over once the system information is in the log.
    bool waitUntilStarted(double seconds = 60)
    {
        return waitFor([&] { return logText().find("* Playing build:") != std::string::npos; }, seconds);
    }

    bool running() { return waitpid(pid, &status, WNOHANG) == 0; }

    // False when it had to be killed.
    bool waitForEnd(double seconds = 60)
    {
        bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        return ended;
    }
};

} // namespace KRN::Test
