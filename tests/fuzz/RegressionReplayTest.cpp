// Replays the kept inputs of every fault the fuzzers found (fuzz/regressions,
// one folder per harness) through the same harnesses, under the sanitizers
// of the test build: each must run clean.
#include "harnesses/Harness.h"

#include "common/TestSupport.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string harness, path;
};

void PrintTo(const Input& input, std::ostream* os) { *os << input.harness << "/" << fs::path(input.path).filename(); }

std::vector<Input> inputs()
{
    std::vector<Input> all;
    for (const fs::directory_entry& folder : fs::directory_iterator(KRN_FUZZ_DIR "/regressions"))
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
            all.push_back({folder.path().filename().string(), file.path().string()});
    std::sort(all.begin(), all.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
    return all;
}

std::string testName(const testing::TestParamInfo<Input>& info)
{
    std::string name = info.param.harness + "_" + fs::path(info.param.path).filename().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class FuzzRegression : public testing::TestWithParam<Input> {};

TEST_P(FuzzRegression, RunsClean)
{
    const KRN::Fuzz::Harness* harness = KRN::Fuzz::findHarness(GetParam().harness);
    ASSERT_NE(harness, nullptr) << "no harness for the folder " << GetParam().harness;
    const std::string bytes = KRN::Test::readFile(GetParam().path);
    EXPECT_EQ(harness->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "");
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, testing::ValuesIn(inputs()), testName);

// Every folder of kept inputs belongs to a harness, and every harness's
// seeds run clean too (a harness that fails on ordinary data finds nothing).
TEST(FuzzHarnesses, RunCleanOnTheirSeeds)
{
    for (const fs::directory_entry& folder : fs::directory_iterator(KRN_FUZZ_DIR "/seeds")) {
        const KRN::Fuzz::Harness* harness = KRN::Fuzz::findHarness(folder.path().filename().string());
        ASSERT_NE(harness, nullptr) << folder.path();
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            const std::string bytes = KRN::Test::readFile(file.path().string());
            EXPECT_EQ(harness->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "") << file.path();
        }
    }
}

} // namespace

// Fuzzers run side by side, each in a process of its own: a per-user folder
// they shared let one read the options another had just written, and they
// wrote into the user's own files. The harnesses' engine keeps it in the
// process's work folder.
TEST(FuzzHarnesses, KeepTheirPerUserFolderInTheirWorkFolder)
{
    const KRN::Fuzz::Harness* options = KRN::Fuzz::findHarness("options");
    ASSERT_NE(options, nullptr);
    const std::string input = "<root><a value=\"x\" /></root>";
    ASSERT_EQ(options->run(reinterpret_cast<const uint8_t*>(input.data()), input.size()), "");
    const std::string folder = KRN::System::savePath().c_str();
    EXPECT_EQ(folder.rfind(KRN::Fuzz::workFolder() + "/", 0), 0u) << folder;
}
