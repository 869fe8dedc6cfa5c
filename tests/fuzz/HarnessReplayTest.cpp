// Replays every harness over the corpus its fuzzer starts from (what
// fuzz/seed.sh gathers: data/, the test fixtures, fuzz/seeds and the kept
// inputs of fuzz/regressions), under the sanitizers of the test build: a data
// change that breaks a harness, or a fault that comes back, fails here, and
// so does a shipped level or file of a harness's kind left out of its corpus.
#include "fuzz/ShippedInputs.h"
#include "harnesses/Harness.h"

#include "common/TestSupport.h"
#include "componentsystem/ComponentClass.h"
#include "gameflow/PackageManager.h"
#include "gameflow/UniqueObjectManager.h"
#include "platform/os/System.h"
#include "stats/StatisticsManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

std::string runHarness(const char* name, const std::string& bytes)
{
    const KRN::Fuzz::Harness* harness = KRN::Fuzz::findHarness(name);
    if (!harness)
        return std::string("no harness named ") + name;
    return harness->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<std::string> harnessNames()
{
    std::vector<std::string> names;
    for (const KRN::Fuzz::Harness& h : KRN::Fuzz::harnesses())
        names.push_back(h.name);
    return names;
}

class FuzzCorpus : public testing::TestWithParam<std::string> {};

TEST_P(FuzzCorpus, RunsClean)
{
    const std::string target = GetParam();
    const std::string corpus = KRN::Test::makeTempDir("corpus-" + target);
    const std::string command = "bash '" + KRN::Test::sourceDir() + "/fuzz/seed.sh' " + target + " '" + corpus + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<fs::path> seeds;
    for (const fs::directory_entry& file : fs::directory_iterator(corpus))
        seeds.push_back(file.path());
    std::sort(seeds.begin(), seeds.end());
    // The regressions alone would leave a harness whose real data fails unseen.
    ASSERT_FALSE(seeds.empty()) << target << " has no seeds";
    for (const std::string& uncovered : KRN::Fuzz::Test::uncoveredInputs(KRN::Test::sourceDir(), target, corpus))
        ADD_FAILURE() << uncovered;
    for (const fs::path& seed : seeds)
        EXPECT_EQ(runHarness(target.c_str(), KRN::Test::readFile(seed.string())), "") << seed;
    KRN::Test::removeTree(corpus);
}

INSTANTIATE_TEST_SUITE_P(EveryHarness, FuzzCorpus, testing::ValuesIn(harnessNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A folder of kept or seed inputs belongs to a harness; a misnamed one would
// never be replayed.
TEST(FuzzHarnesses, OwnEveryFolderOfInputs)
{
    for (const char* kind : {"/seeds", "/regressions"})
        for (const fs::directory_entry& folder : fs::directory_iterator(KRN::Test::sourceDir() + "/fuzz" + kind))
            EXPECT_NE(KRN::Fuzz::findHarness(folder.path().filename().string()), nullptr) << folder.path();
}

} // namespace

namespace KRN::Fuzz {

// A component whose save leaves out one of its saved values: a reload loses it.
class ForgetfulBox : public Component {
    KRN_COMPONENT(ForgetfulBox, Component, 0)
public:
    struct Def : Component::Def {
        float weight = 1.0f;
    };
    static void declareProperties(ComponentProperties<ForgetfulBox>& p)
    {
        p.field("weight", &ForgetfulBox::weight, &Def::weight);
    }
    bool saveToXml(TiXmlElement* parent, bool ignoreTemplate) override
    {
        const bool written = Component::saveToXml(parent, ignoreTemplate);
        if (written && parent->LastChild() && parent->LastChild()->ToElement())
            parent->LastChild()->ToElement()->RemoveAttribute("weight");
        return written;
    }
    float weight = 1.0f;
};

KRN_REGISTER_COMPONENT(ForgetfulBox)

} // namespace KRN::Fuzz

// The scene harness compares what a save keeps: a renderer's layerZ, read
// from the file but never written, may come back otherwise; a saved value
// the save drops may not.
TEST(FuzzSceneHarness, JudgesOnlyWhatTheSaveKeeps)
{
    const std::string layered = "\n====\n<root><node name=\"r\"><NurbsRenderer layerZ=\"3\" /></node></root>";
    EXPECT_EQ(runHarness("scene", layered), "");

    const std::string forgotten = "\n====\n<root><node name=\"f\"><ForgetfulBox weight=\"4\" /></node></root>";
    const std::string failure = runHarness("scene", forgotten);
    EXPECT_NE(failure.find("saving and loading again changed the level"), std::string::npos) << failure;
    EXPECT_NE(failure.find("weight=4"), std::string::npos) << failure;

    // A node the data leaves unnamed is named by its handle, which the
    // reload gives another generation; its children's full names hold it.
    EXPECT_EQ(runHarness("scene", "\n====\n<root><node name=\"p\"><node><node name=\"c\" /></node></node></root>"), "");
    // An unnamed root's handle starts its line of the description.
    EXPECT_EQ(runHarness("scene", "\n====\n<root><node name=\"kept\" /><node ref=\"Missing\" /></root>"), "");
}

namespace {

// The sanitizer runtime's allocation hooks (absent from the release build).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

void onAllocation(const volatile void*, size_t)
{
    if (counting)
        ++allocations;
}

void onRelease(const volatile void*)
{
    if (counting)
        ++releases;
}

} // namespace

// The fuzzer runs an input that allocates more than it frees a second time
// and then scans the whole heap for leaks, a few hundred times slower than
// the input itself, until it gives up leak checks for the rest of the run.
// So an input, once the engine has warmed up, leaves no more allocations
// than it found: a level with notices, one with a broken file, an empty one,
// and levels whose unnamed nodes (named by their handles, another name at
// every load) hold a unique object, whose path becomes a fixed name, or an
// animator under an animation controller.
TEST(FuzzSceneHarness, AnInputLeavesNoMoreAllocationsThanItFound)
{
    if (!__sanitizer_install_malloc_and_free_hooks)
        GTEST_SKIP() << "allocations are counted by the sanitizer build's hooks";
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease) != 0;
    ASSERT_TRUE(installed);
    const std::string inputs[] = {
        "",
        "\n====\n<root><node name=\"a\"><FuzzBox weight=\"2\" tags=\"x,y\" /><node ref=\"Missing\" /></node></root>",
        "<root><template name=\"T\"><FuzzBox /></template>\n====\n<root><node name=\"b\" ref=\"T\"><NoSuchBox /></node>",
        "\n====\n<root><node><node name=\"u\"><UniqueObject /></node></node></root>",
        "\n====\n<root><node name=\"r\"><AnimationStateMachine useDynamicStates=\"true\" allStates=\"A, B\" />"
        "<AnimationController bundleName=\"fuzzBundle\" /><node><TransformationAnimator /></node></node></root>",
    };
    auto countedRun = [](const std::string& input) {
        allocations = 0;
        releases = 0;
        counting = true;
        const std::string failure = runHarness("scene", input);
        counting = false;
        EXPECT_EQ(failure, "") << input;
        EXPECT_GT(allocations.load(), 0) << input;
        EXPECT_LE(allocations.load(), releases.load()) << input;
    };
    for (const std::string& input : inputs) {
        for (int warm = 0; warm < 2; ++warm)
            runHarness("scene", input);
        countedRun(input);
    }
    // Attributes that name no property of their component are any text a
    // level holds, another at each level: reading them keeps nothing either.
    // (Names too long for a string's own buffer: each kept one is a block.)
    auto withStrayAttribute = [](int level) {
        return "\n====\n<root><node name=\"s\"><FuzzBox weight=\"2\" noPropertyOfTheBox" + std::to_string(level) +
               "=\"1\" /></node></root>";
    };
    for (int warm = 0; warm < 2; ++warm)
        runHarness("scene", withStrayAttribute(warm));
    countedRun(withStrayAttribute(2));
}

// Fuzzers run side by side, each in a process of its own: a per-user folder
// they shared let one read the options another had just written, and they
// wrote into the user's own files. The harnesses' engine keeps it in the
// process's work folder.
TEST(FuzzHarnesses, KeepTheirPerUserFolderInTheirWorkFolder)
{
    ASSERT_EQ(runHarness("options", "<root><a value=\"x\" /></root>"), "");
    const std::string folder = KRN::System::savePath().c_str();
    EXPECT_EQ(folder.rfind(KRN::Fuzz::workFolder() + "/", 0), 0u) << folder;
}

namespace {

// The files and folders below a folder; the log, emptied for every input,
// left out.
std::set<std::string> entriesBelow(const std::string& folder)
{
    std::set<std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().extension() != ".log")
            entries.insert(it->path().string());
    return entries;
}

} // namespace

// An input removes what it wrote in the per-user folder, the damaged copies
// its loads set aside included, and nothing else: the next input finds the
// folder as this one did, without a listing or a folder emptied per input.
TEST(FuzzHarnesses, LeaveThePerUserFolderAsTheyFoundIt)
{
    // The package harness tidies the per-user folder once a process.
    ASSERT_EQ(runHarness("packages", ""), "");
    const std::string packages = KRN::System::packagePath().c_str();
    const std::string sync = KRN::System::syncPath().c_str();
    struct Case {
        const char* harness;
        std::string input;
        std::vector<std::string> written; // removed first: the folder as an earlier input may have left it
    };
    const Case cases[] = {
        {"scores", "<root><scoreboard", {KRN::StatisticsManager::scoresPath()}},
        {"uo", "<root", {KRN::UniqueObjectManager::filePath()}},
        {"packages", "<root\n====\n<root friendlyName=\"Kept\" />\n====\nkept",
         {KRN::PackageManager::metaInfoPath(), packages + "kept", sync + "kept", sync + "master"}},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        for (const std::string& path : c.written)
            for (const char* suffix : {"", ".damaged", ".damaged.2"})
                fs::remove_all(path + suffix, ec);
        const std::set<std::string> before = entriesBelow(KRN::Fuzz::workFolder());
        EXPECT_EQ(runHarness(c.harness, c.input), "") << c.harness;
        EXPECT_EQ(entriesBelow(KRN::Fuzz::workFolder()), before) << c.harness;
    }
}
