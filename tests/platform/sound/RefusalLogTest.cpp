// The refusals' log on its own, with times given by the test: a line per
// kind per interval at most, with the count of those it stands for.
#include "platform/sound/RefusalLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace KRN::Mixer;

namespace {

constexpr uint64_t Second = 1000;

class RefusalLogTest : public ::testing::Test {
protected:
    RefusalLog log{3, Second, [this](const std::string& line) { lines.push_back(line); }};
    std::vector<std::string> lines;
};

// How many refusals a line stands for: itself and the "more" it counts.
uint64_t standsFor(const std::string& line)
{
    std::smatch m;
    static const std::regex more(R"( \(and (\d+) more of its kind since the last such line\)$)");
    return std::regex_search(line, m, more) ? 1 + std::stoull(m[1]) : 1;
}

TEST_F(RefusalLogTest, TheFirstOfAKindIsWrittenAndTheRestWaitForTheIntervalWithTheirCount)
{
    log.refuse(0, "a 1", 0);
    log.refuse(0, "a 2", 10);
    log.refuse(0, "a 3", Second - 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"a 1"}));
    log.flush(Second - 1);
    EXPECT_EQ(lines.size(), 1u) << "a second has not passed";

    // The next refusal after the interval writes itself with the two that waited.
    log.refuse(0, "a 4", Second);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "a 4 (and 2 more of its kind since the last such line)");
    // The interval runs from that line.
    log.refuse(0, "a 5", Second + 1);
    log.refuse(0, "a 6", 2 * Second - 1);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(RefusalLogTest, WhatWaitsIsWrittenByAFlushOnceTheIntervalHasPassedOrWhenEverythingGoes)
{
    log.refuse(0, "a 1", 0);
    log.refuse(0, "a 2", 5);
    log.refuse(0, "a 3", 6);
    log.refuse(1, "b 1", 500);
    log.refuse(1, "b 2", 600);
    log.flush(Second);
    // The latest text of the kind, counting the one before it; b's interval runs to 1500.
    EXPECT_EQ(lines, (std::vector<std::string>{"a 1", "b 1", "a 3 (and 1 more of its kind since the last such line)"}));
    log.flush(Second + 1);
    EXPECT_EQ(lines.size(), 3u);
    // A lone refusal that waited is written without a count; kinds in their order.
    log.refuse(0, "a 4", Second + 2);
    log.flush(Second + 3, true);
    EXPECT_EQ(lines, (std::vector<std::string>{"a 1", "b 1", "a 3 (and 1 more of its kind since the last such line)",
                                               "a 4", "b 2"}));
    log.flush(10 * Second, true);
    EXPECT_EQ(lines.size(), 5u) << "nothing waits";
}

TEST_F(RefusalLogTest, AClockThatGoesBackWaitsForTheIntervalToo)
{
    log.refuse(2, "c 1", 5 * Second);
    log.refuse(2, "c 2", 0);
    log.flush(Second);
    EXPECT_EQ(lines.size(), 1u);
    log.refuse(2, "c 3", 6 * Second);
    EXPECT_EQ(lines.back(), "c 3 (and 1 more of its kind since the last such line)");
}

// Two kinds alternating 100 times each over two and a half intervals, with a
// flush between them as the mixer's update does: at most a line per kind per
// interval begun, and every refusal counted once.
TEST_F(RefusalLogTest, AStormOfTwoKindsWritesALinePerKindPerIntervalAndCountsEveryRefusal)
{
    for (int i = 0; i < 200; ++i) {
        const uint64_t now = uint64_t(i) * 25 / 2; // 2.5 intervals in all
        log.refuse(size_t(i % 2), (i % 2 ? "b " : "a ") + std::to_string(i), now);
        if (i % 10 == 9)
            log.flush(now);
    }
    const size_t during = lines.size();
    log.flush(2500, true);
    uint64_t counted[2] = {0, 0};
    size_t written[2] = {0, 0};
    for (const std::string& line : lines) {
        const size_t kind = line[0] == 'b';
        counted[kind] += standsFor(line);
        ++written[kind];
    }
    EXPECT_EQ(counted[0], 100u);
    EXPECT_EQ(counted[1], 100u);
    // Lines at 0, 1000 and 2000 for each; then the rest at the end.
    EXPECT_EQ(during, 6u);
    EXPECT_EQ(written[0], 4u);
    EXPECT_EQ(written[1], 4u);
}

} // namespace
