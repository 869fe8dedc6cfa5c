#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

using namespace KRN;

namespace {

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        System::resetCachedPaths();
        System::setProjectName("LogTest", "LogTest");
        file = std::string(System::documentPath().c_str()) + "Korrin.log";
    }
    void TearDown() override { System::resetCachedPaths(); }

    std::string file;
};

} // namespace

TEST_F(LoggerTest, RunIsFramedByOneBannerEachAndStartsFresh)
{
    KRN::Test::writeFile(file, "previous run\n");
    {
        Logger log;
        log.start(true);
        log.start(true);
        log.logFormat("line %d", 1);
        log.stop();
        log.stop();
        log.logFormat("after stop");
    }
    const std::string text = KRN::Test::readFile(file);
    std::vector<std::string> all = KRN::Test::readLines(file);
    ASSERT_EQ(all.size(), 4u) << text;
    EXPECT_EQ(all[0].rfind("--- Log begins on ", 0), 0u);
    EXPECT_EQ(all[0].substr(all[0].size() - 4), " ---");
    EXPECT_EQ(all[1], "line 1");
    EXPECT_EQ(all[2].rfind("--- Log ends on ", 0), 0u);
    EXPECT_EQ(all[3], "after stop"); // lines after stop still reach the file
    EXPECT_EQ(count(text, "--- Log begins on"), 1u);
    EXPECT_EQ(count(text, "--- Log ends on"), 1u);
    EXPECT_EQ(text.find("previous run"), std::string::npos);
}

TEST_F(LoggerTest, BannerShowsTheAsciiTimeForm)
{
    Logger log;
    log.start(true);
    log.stop();
    std::vector<std::string> all = KRN::Test::readLines(file);
    ASSERT_EQ(all.size(), 2u);
    // "--- Log begins on Fri Dec 11 07:11:12 2026 ---": weekday, month, day, time, year.
    std::istringstream in(all[0].substr(std::string("--- Log begins on ").size()));
    std::string weekday, month, day, time, year;
    in >> weekday >> month >> day >> time >> year;
    EXPECT_EQ(weekday.size(), 3u);
    EXPECT_EQ(month.size(), 3u);
    EXPECT_EQ(time.size(), 8u);
    EXPECT_EQ(year.size(), 4u);
}

TEST_F(LoggerTest, ProgressPartsShareOneLineAndNewlinesAddNoPrefix)
{
    Logger log;
    log.start(true);
    log.lognFormat("* Setting vsync to %i.... ", 1);
    log.logFormat("success");
    log.logFormat("first\nsecond");
    log.logFormat("%s", "100% literal");
    log.stop();
    std::vector<std::string> all = KRN::Test::readLines(file);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[1], "* Setting vsync to 1.... success");
    EXPECT_EQ(all[2], "first");
    EXPECT_EQ(all[3], "second");
    EXPECT_EQ(all[4], "100% literal");
}

TEST_F(LoggerTest, WritesBeforeStartGoNowhere)
{
    Logger log;
    log.logFormat("too early");
    log.start(true);
    log.stop();
    EXPECT_EQ(KRN::Test::readFile(file).find("too early"), std::string::npos);
}

namespace {

// Runs `body` with the working folder, the per-user data home and the
// temporary folder moved into a fresh folder, and restores them after.
template <class F>
void inScratchFolders(const std::string& name, F body)
{
    const std::string root = KRN::Test::makeTempDir(name);
    const std::string xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const char* tmp = std::getenv("TMPDIR");
    const std::string oldTmp = tmp ? tmp : "";
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    KRN::Test::writeFile(root + "/work/.keep", "");
    KRN::Test::writeFile(root + "/tmp/.keep", "");
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    System::resetCachedPaths();
    body(root);
    ASSERT_EQ(chdir(cwd), 0);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (tmp)
        setenv("TMPDIR", oldTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    System::resetCachedPaths();
}

} // namespace

// The per-user folder's place is taken by a file: there is no per-user
// folder. A "Korrin.log" of someone else's in the working folder is left
// alone; the log goes to a new file in the temporary folder and stderr says
// where.
TEST_F(LoggerTest, WithoutAPerUserFolderNothingOutsideItIsDeleted)
{
    inScratchFolders("log-nofolder", [](const std::string& root) {
        KRN::Test::writeFile(root + "/share/LogTest", "a file, not a folder");
        KRN::Test::writeFile(root + "/work/Korrin.log", "someone else's");
        testing::internal::CaptureStderr();
        {
            Logger log;
            log.start(true);
            log.logFormat("a line");
            EXPECT_EQ(log.path().rfind(root + "/tmp/Korrin-", 0), 0u) << log.path();
            EXPECT_NE(KRN::Test::readFile(log.path()).find("a line\n"), std::string::npos);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err, "There is no per-user folder; logging to " + log.path() + "\n");
        }
        EXPECT_EQ(KRN::Test::readFile(root + "/work/Korrin.log"), "someone else's");
    });
}

// A per-user folder where the log cannot be written (here a folder stands
// where the file belongs): the log goes to the temporary folder, and stderr
// says so instead of the game running without a word and without a log.
TEST_F(LoggerTest, AnUnwritableLogSaysWhereTheLogWent)
{
    inScratchFolders("log-unwritable", [](const std::string& root) {
        KRN::Test::writeFile(root + "/share/LogTest/Korrin.log/.keep", "");
        testing::internal::CaptureStderr();
        Logger log;
        log.start(true);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "The per-user folder '" + root + "/share/LogTest/' cannot be written; logging to " +
                           log.path() + "\n");
        EXPECT_NE(KRN::Test::readFile(log.path()).find("--- Log begins on"), std::string::npos);

        // Nowhere to write at all: stderr says there is no log.
        System::resetCachedPaths();
        setenv("TMPDIR", (root + "/missing").c_str(), 1);
        testing::internal::CaptureStderr();
        Logger none;
        none.start(true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "The per-user folder '" + root + "/share/LogTest/' cannot be written; there is no log.\n");
        EXPECT_EQ(none.path(), "");
    });
}
