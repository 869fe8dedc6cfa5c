// The shipped packages as start-up finds them: the game's own lists the
// game's levels only, the yards' package beside it lists every yard level,
// and a player's copy of the game's package (the editor's "New Scene") holds
// no yard level.
#include "games/Tarnvale/ShippedPackages.h"

#include "Tarnvale/DefaultGame.h"
#include "base/Symbols.h"
#include "common/LevelSetup.h"
#include "common/TestSupport.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/PackageManager.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace KRN;

namespace {

// The engine's packages read from the source tree's data, as the game
// reads its own at start-up; the per-user folder is the test's.
class ShippedPackages : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRN::Test::startLevelEngine(KRN::Test::sourceDir());
        packages = Singleton<PackageManager>::instance();
        packages->clear();
        packages->loadAll();
    }
    void TearDown() override { KRN::Test::stopLevelEngine(); }

    static std::vector<std::string> names(const std::vector<FixedSymbol>& levels)
    {
        std::vector<std::string> out;
        for (FixedSymbol level : levels)
            out.emplace_back(level.c_str());
        return out;
    }

    // Every level with a descriptor in the data whose name starts "yard_".
    static std::set<std::string> yardLevelsOnDisk()
    {
        std::set<std::string> yards;
        const std::string suffix = ".desc.xml";
        for (const auto& entry :
             std::filesystem::directory_iterator(KRN::Test::sourceDir() + "/data/Tarnvale/levels")) {
            const std::string file = entry.path().filename().string();
            if (KRN::Test::isYardLevel(file) && file.size() > suffix.size() &&
                file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
                yards.insert(file.substr(0, file.size() - suffix.size()));
        }
        return yards;
    }

    PackageManager* packages = nullptr;
};

} // namespace

// The game's package: the title, the themed levels in their chain, the
// workshop, the credits and pong, and not one yard level.
TEST_F(ShippedPackages, TheGamesPackageListsTheGamesLevelsAndNoYardLevel)
{
    Package* master = packages->master();
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->core);
    EXPECT_FALSE(master->editable);
    const std::vector<std::string> levels = names(master->levels);
    for (const std::string& level : levels)
        EXPECT_FALSE(KRN::Test::isYardLevel(level)) << level;
    EXPECT_EQ(levels, (std::vector<std::string>{"sp_startscreen", "meadow", "pond", "forest", "cliffs", "hazards",
                                                "wind", "ruins", "ice", "chase", "workshop", "sp_credits", "pong"}));
    EXPECT_EQ(levels, KRN::Test::shippedPackageLevels("master")) << "the file's list as the loader reads it";
}

// The yards' package is shipped beside it: every yard level with a
// descriptor is listed, each listed one has a descriptor, and the game's
// levels are there too, so a yard whose exit leads into the game finds them.
TEST_F(ShippedPackages, TheYardsPackageListsEveryYardLevelAndTheGamesLevels)
{
    Package* yards = packages->package(FindFixedSymbol("yards"));
    ASSERT_NE(yards, nullptr);
    EXPECT_TRUE(yards->core);
    EXPECT_FALSE(yards->editable);
    EXPECT_EQ(yards->dataFolder, packages->master()->dataFolder) << "the same data as the game's";
    const std::vector<std::string> levels = names(yards->levels);
    std::set<std::string> listedYards;
    for (const std::string& level : levels)
        if (KRN::Test::isYardLevel(level))
            listedYards.insert(level);
    EXPECT_EQ(listedYards.size() + names(packages->master()->levels).size(), levels.size()) << "each level once";
    EXPECT_EQ(listedYards, yardLevelsOnDisk());
    for (const std::string& level : names(packages->master()->levels))
        EXPECT_NE(std::find(levels.begin(), levels.end(), level), levels.end()) << level;
    EXPECT_EQ(levels, KRN::Test::shippedPackageLevels("yards"));
}

// The game's states as start-up builds them with the game's package active,
// the names the editor's Levels pop-up lists: the game's levels under their
// kinds, no yard level.
TEST_F(ShippedPackages, TheGamesStatesAreTheGamesLevelsOnly)
{
    ::Symbols::createSymbolDatabase();
    KorrinGames::DefaultGame game;
    game.init();
    packages->activateMaster(false);
    GameStateManager* states = Singleton<GameStateManager>::instance();
    states->setGame(&game);
    states->init();
    states->loadGameStates();
    std::vector<std::string> levels;
    for (FixedSymbol state : states->levelNames()) {
        const std::string name = state.c_str();
        levels.push_back(name.substr(name.find('.') + 1));
    }
    Singleton<GameStateManager>::destroyInstance();
    std::sort(levels.begin(), levels.end());
    std::vector<std::string> expected = names(packages->master()->levels);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(levels, expected);
}

// A player's copy of the game's package (what "New Scene" makes): its
// "info.xml" lists the game's levels and its folder holds no yard level's
// file, though it holds the environments the themed levels compose.
TEST_F(ShippedPackages, ACopyOfTheGamesPackageHoldsNoYardLevel)
{
    packages->activateMaster(false);
    Package* copy = packages->copyActive("My valley");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->editable);
    EXPECT_EQ(copy->levels, packages->master()->levels);
    const std::string folder = copy->dataFolder.c_str();
    EXPECT_TRUE(std::filesystem::exists(folder + "levels/meadow.objects.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "environments/waterYard.objects.xml")) << "the pond composes it";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "levels")) {
        ++files;
        EXPECT_FALSE(KRN::Test::isYardLevel(entry.path().filename().string())) << entry.path();
    }
    EXPECT_GT(files, 0);
    EXPECT_EQ(KRN::Test::readFile(folder + "info.xml").find("yard_"), std::string::npos);
    for (FixedSymbol level : packages->package(copy->name)->levels)
        EXPECT_FALSE(KRN::Test::isYardLevel(level.c_str())) << level.c_str();
}
