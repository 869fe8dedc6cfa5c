/*
 * Checks Logger through the file it writes. The fixture works out the path of that file, a test
 * drives a local Logger through start, formatted writes and stop, and the file is then read back
 * and compared line by line. In three of the four tests it is read while the Logger still exists,
 * so the text has to be on disk by the time stop returns, not only after destruction.
 */
#include "platform/Logger.h"
#include "platform/System.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Searching again from one character past the last hit also counts overlapping matches: "aa" is
// found twice in "aaa".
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
        // The order matters: cached paths are dropped and the project name is set before
        // documentPath() is asked, because file must name the very place the Logger writes to.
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
    // rfind with position 0 can match only at the start, so this is a prefix test.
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
    // Two banners, the joined progress line, two lines from the embedded newline and the literal
    // make six.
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
