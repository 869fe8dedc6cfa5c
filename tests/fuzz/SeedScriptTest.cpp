// fuzz/seed.sh over a made-up checkout: it takes its levels, environments,
// sync and configuration files from what is on disk, a corpus without one of
// them fails the coverage check, and a file the script names that is not
// there fails the script.
#include "fuzz/ShippedInputs.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

// Two packages (the second one's levels beside the master's), a package in
// a folder of its own, a level no package lists (a template level in a
// subfolder), an environment with two files and one with only resources
// (nothing the scene harness reads).
const std::map<std::string, std::string> Checkout = {
    {"data/Tarnvale/packages/master.package.xml", "<root friendlyName=\"M\" levels=\"meadow,pond\" />"},
    {"data/Tarnvale/packages/yards.package.xml", "<root\n levels=\"yard_a\" />"},
    {"data/Tarnvale/levels/meadow.desc.xml", "<root><envs value=\"sky\" /></root>"},
    {"data/Tarnvale/levels/meadow.objects.xml", "<root><node name=\"m\" /></root>"},
    {"data/Tarnvale/levels/meadow.config.xml", "<root><camera1 /></root>"},
    {"data/Tarnvale/levels/meadow.sync.xml", "<root><uo /></root>"},
    {"data/Tarnvale/levels/pond.desc.xml", "<root />"},
    {"data/Tarnvale/levels/pond.templates.xml", "<root><template name=\"t\" /></root>"},
    {"data/Tarnvale/levels/yard_a.desc.xml", "<root />"},
    {"data/Tarnvale/levels/yard_a.config.xml", "<root><a value=\"1\" /></root>"},
    {"data/Extra/packages/extra.package.xml", "<root levels=\"loose\" />"},
    {"data/Extra/levels/loose.desc.xml", "<root />"},
    {"data/Extra/levels/loose.objects.xml", "<root><node name=\"loose\" /></root>"},
    {"data/Tarnvale/levels/templates/glade.desc.xml", "<root />"},
    {"data/Tarnvale/levels/templates/glade.objects.xml", "<root><node name=\"g\" /></root>"},
    {"data/Tarnvale/environments/sky.templates.xml", "<root><template name=\"s\" /></root>"},
    {"data/Tarnvale/environments/sky.objects.xml", "<root><node name=\"s\" /></root>"},
    {"data/Tarnvale/environments/rain.resources.xml", "<root />"},
    {"data/Tarnvale/project.templates.xml", "<root />"},
    {"data/Tarnvale/project.objects.xml", "<root />"},
    {"data/Tarnvale/project.config.xml", "<root><p /></root>"},
    {"data/global/levels/templates.xml", "<root />"},
    {"data/global/levels/objects.xml", "<root />"},
    {"data/global/levels/config.xml", "<root><g /></root>"},
};

class SeedScript : public testing::Test {
protected:
    void SetUp() override
    {
        root = KRN::Test::makeTempDir("checkout");
        for (const auto& [path, content] : Checkout)
            KRN::Test::writeFile(root + "/" + path, content);
    }
    void TearDown() override { KRN::Test::removeTree(root); }

    // The script's exit status; the corpus in a fresh folder.
    int seed(const std::string& target)
    {
        corpus = KRN::Test::makeTempDir("corpus");
        const std::string command = "bash '" + KRN::Test::sourceDir() + "/fuzz/seed.sh' " + target + " '" + corpus +
                                    "' '" + root + "' 2>/dev/null";
        return std::system(command.c_str());
    }

    std::string root;
    std::string corpus;
};

} // namespace

// Every input of the harness's kind is seeded; taken out of the corpus, each
// one fails the check by name.
TEST_F(SeedScript, SeedsEveryShippedInputAndTheCheckMissesEachOneLeftOut)
{
    const std::map<std::string, size_t> expected = {{"scene", 6}, {"uo", 1}, {"options", 4}};
    for (const auto& [target, count] : expected) {
        SCOPED_TRACE(target);
        ASSERT_EQ(seed(target), 0);
        const std::vector<KRN::Fuzz::Test::ShippedInput> inputs = KRN::Fuzz::Test::shippedInputs(root, target);
        EXPECT_EQ(inputs.size(), count);
        EXPECT_EQ(KRN::Fuzz::Test::uncoveredInputs(root, target, corpus), std::vector<std::string>{});
        for (const KRN::Fuzz::Test::ShippedInput& input : inputs) {
            SCOPED_TRACE(input.what);
            const std::string kept = KRN::Test::makeTempDir("kept");
            for (const fs::directory_entry& file : fs::directory_iterator(corpus))
                if (KRN::Test::readFile(file.path().string()) != input.bytes)
                    fs::copy_file(file.path(), kept + "/" + file.path().filename().string());
            EXPECT_EQ(KRN::Fuzz::Test::uncoveredInputs(root, target, kept),
                      std::vector<std::string>{input.what + " is not in the corpus"});
            KRN::Test::removeTree(kept);
        }
        KRN::Test::removeTree(corpus);
    }
}

// A level a package lists without files, or a file the script names that
// is not there, fails the script: a seed skipped in silence is a level the
// fuzzer never sees.
TEST_F(SeedScript, FailsOnALevelOrFileThatIsNotThere)
{
    struct Case {
        const char* what;
        std::string target;
        std::string remove; // below data/
        std::string write;  // below data/, with the content of the next field
        std::string content;
        bool aLevel; // the coverage check reports it too
    };
    const Case cases[] = {
        {"a listed level without files", "scene", "", "Tarnvale/packages/yards.package.xml",
         "<root levels=\"yard_a,yard_ghost\" />", true},
        {"a listed level whose description is gone", "scene", "Tarnvale/levels/pond.desc.xml", "", "", true},
        {"the project's configuration", "scene", "Tarnvale/project.config.xml", "", "", false},
        {"the global level objects", "scene", "global/levels/objects.xml", "", "", false},
        {"the achievements", "scores", "Tarnvale/configuration/achievements.xml", "", "", false},
    };
    KRN::Test::writeFile(root + "/data/Tarnvale/configuration/achievements.xml", "<root />");
    ASSERT_EQ(seed("scores"), 0);
    ASSERT_EQ(seed("scene"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string removed = root + "/data/" + c.remove;
        const std::string written = root + "/data/" + c.write;
        const std::string before = c.remove.empty() ? std::string() : KRN::Test::readFile(removed);
        const std::string overwritten = c.write.empty() ? std::string() : KRN::Test::readFile(written);
        if (!c.remove.empty())
            fs::remove(removed);
        if (!c.write.empty())
            KRN::Test::writeFile(written, c.content);
        EXPECT_NE(seed(c.target), 0);
        if (c.aLevel) {
            EXPECT_FALSE(KRN::Fuzz::Test::uncoveredInputs(root, c.target, corpus).empty())
                << "the check finds it as well";
        }
        if (!c.remove.empty())
            KRN::Test::writeFile(removed, before);
        if (!c.write.empty())
            KRN::Test::writeFile(written, overwritten);
        EXPECT_EQ(seed(c.target), 0) << "restored";
    }
}
