// The level catalogue: descriptors, kinds, hints, sets and level files.
#include "gameflow/LevelFixture.h"

#include "common/TestSupport.h"
#include "gameflow/LevelCollection.h"
#include "platform/os/System.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace KRN::Test {

namespace {

// Order and repeats are kept, so a comparison against string literals also checks the sequence of
// the symbols.
std::vector<std::string> texts(const std::vector<FixedSymbol>& symbols)
{
    std::vector<std::string> out;
    for (FixedSymbol s : symbols)
        out.emplace_back(s.c_str());
    return out;
}

// Joins kind and name because one name may stand under two kinds: "a" as Level and as Menu gives
// "Level.a" and "Menu.a". The environment group is left out and has to be checked separately.
std::vector<std::string> levelNames(const LevelCollection::LevelSet& set)
{
    std::vector<std::string> out;
    for (const LevelCollection::LevelEntry& e : set.levels)
        out.push_back(std::string(e.kind.c_str()) + "." + e.name.c_str());
    return out;
}

} // namespace

// GoogleTest builds a new fixture object for each TEST_F, so every test starts with its own fresh
// collection and none depends on another's loads.
class Catalogue : public LevelTest {
protected:
    LevelCollection levels;
};

TEST_F(Catalogue, DescriptorsNeedKindAndEnvsAndAPlaceInTheLevelList)
{
    write("levels/alpha.desc.xml", R"(<root><kind value="Level"/><envs value="hills, coast"/></root>)");
    write("levels/nokind.desc.xml", R"(<root><envs value="hills"/></root>)");
    write("levels/noenvs.desc.xml", R"(<root><kind value="Level"/></root>)");
    write("levels/unlisted.desc.xml", R"(<root><kind value="Menu"/><envs value="coast"/></root>)");
    // Each rejected descriptor fails for one reason only: "nokind" and "noenvs" are listed but
    // lack an element, while "unlisted" has both elements and is missing just from this list.
    const std::vector<FixedSymbol> list = {FixedSymbolize("alpha"), FixedSymbolize("nokind"),
                                           FixedSymbolize("noenvs")};
    levels.loadFolder(path("").c_str(), &list, false);

    const LevelCollection::LevelSet* all = levels.findSet(LevelCollection::defaultSetName());
    // Fatal on failure, because the pointer is dereferenced right after.
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(levelNames(*all), std::vector<std::string>{"Level.alpha"});
    // "hills, coast": two names, without the blank, in a group named after level and kind.
    EXPECT_EQ(all->levels[0].environmentGroup, FindFixedSymbol("env.alpha.Level"));
    EXPECT_EQ(texts(levels.getEnvironmentGroup(FindFixedSymbol("env.alpha.Level"))),
              (std::vector<std::string>{"hills", "coast"}));
    // An unknown group gives an empty result instead of an error.
    EXPECT_TRUE(levels.getEnvironmentGroup(FixedSymbolize("env.none")).empty());

    // Without a list every well-formed descriptor with both parts counts; a
    // user package's malformed one is logged by name and skipped.
    write("levels/broken.desc.xml", R"(<root><kind value="Level"/><envs value=")");
    // This loads into the collection that already holds alpha, which must still appear once and
    // not twice. A null list lifts the restriction to listed names, so "unlisted" now gets in,
    // while "nokind" and "noenvs" stay out for their missing elements.
    levels.loadFolder(path("").c_str(), nullptr, false);
    EXPECT_NE(log().find("Level descriptor '" + path("levels/broken.desc.xml") + "' is not well-formed XML"),
              std::string::npos)
        << log();
    EXPECT_EQ(levelNames(*levels.findSet(LevelCollection::defaultSetName())),
              (std::vector<std::string>{"Level.alpha", "Menu.unlisted"}));
}

TEST_F(Catalogue, KindsComeFromTheGlobalFileFirstAndHintsPerKind)
{
    // Level is defined in both files with different texts, so the result shows which one won. Menu
    // is only in the project's file, which must still add kinds the global one lacks.
    write("global/configuration/kinds.xml", R"(<root>
        <kind name="Level" displayName="Journey" description="Fly" alternativeDescription="Glide"/>
    </root>)");
    write("configuration/kinds.xml", R"(<root>
        <kind name="Level" displayName="Project level" description="x"/>
        <kind name="Menu" displayName="Menu"/>
    </root>)");
    // Only the first three entries can ever be returned for the kinds asked about below; the last
    // one has a kind but no hint text.
    write("configuration/hints.xml", R"(<root>
        <hint kind="Level" hint="Flap to climb"/>
        <hint kind="Menu" hint="Pick one"/>
        <hint kind="Menu" hint="Or the other"/>
        <hint kind="" hint="nobody's"/>
        <hint kind="Menu"/>
    </root>)");
    levels.loadKinds();
    levels.loadHints();

    EXPECT_STREQ(levels.getKindDisplayName(FindFixedSymbol("Level")).c_str(), "Journey");
    EXPECT_STREQ(levels.getKindDescription(FindFixedSymbol("Level")).c_str(), "Fly");
    EXPECT_STREQ(levels.getKindAltDescription(FindFixedSymbol("Level")).c_str(), "Glide");
    EXPECT_STREQ(levels.getKindDisplayName(FindFixedSymbol("Menu")).c_str(), "Menu");
    EXPECT_TRUE(levels.getKindAltDescription(FindFixedSymbol("Menu")).empty()) << "a missing attribute";
    EXPECT_TRUE(levels.getKindDisplayName(FixedSymbolize("Unknown")).empty());

    // Fixes the std::rand sequence, so picks drawn from it repeat from run to run.
    std::srand(7);
    // With a single hint for the kind, every draw has to return it.
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(levels.getRandomHint(FindFixedSymbol("Level")).c_str(), "Flap to climb");
    std::set<std::string> seen;
    // Forty draws make missing a hint negligible: at even odds, the chance of seeing only one of
    // the two is 2 * (1/2)^40, about 2 in 10^12. The exact comparison also shows that the entry
    // without a hint attribute adds no empty string.
    for (int i = 0; i < 40; ++i)
        seen.insert(levels.getRandomHint(FindFixedSymbol("Menu")).c_str());
    EXPECT_EQ(seen, (std::set<std::string>{"Pick one", "Or the other"}));
    EXPECT_TRUE(levels.getRandomHint(FixedSymbolize("Unknown")).empty());
}

TEST_F(Catalogue, MissingKindsAndHintsFilesAreLoggedAndLeaveNothing)
{
    levels.loadKinds();
    levels.loadHints();
    // The global file, then the project's.
    const std::string text = log();
    // Both offsets are taken from the one saved copy of the log, so they can be compared. The full
    // path in each message keeps the two searches apart.
    const size_t global = text.find("Cannot load kind file '" + std::string(System::globalResourcePath().c_str()) + "configuration/kinds.xml', skipping");
    const size_t project = text.find("Cannot load kind file '" + path("configuration/kinds.xml") + "', skipping");
    // Both finds must succeed before the order is compared: npos is the largest size_t, so a
    // missing project message would otherwise pass as coming later.
    ASSERT_NE(global, std::string::npos) << text;
    ASSERT_NE(project, std::string::npos) << text;
    EXPECT_LT(global, project);
    EXPECT_NE(log().find("No hints file to load: '" + path("configuration/hints.xml") + "'"), std::string::npos);
    EXPECT_TRUE(levels.getRandomHint(FixedSymbolize("Level")).empty());
}

TEST_F(Catalogue, SetsListInCreationOrderAndTheCustomSetCopiesAndRemoves)
{
    const FixedSymbol level = FixedSymbolize("Level"), group = FixedSymbolize("g");
    // Adding to a set that does not exist yet creates it, here "zeta", with an empty second name.
    levels.addLevelToSet(FixedSymbolize("a"), level, group, FixedSymbolize("zeta"));
    // "alpha" is created after "zeta", so an alphabetical listing would fail the order check
    // below.
    levels.createSet(FixedSymbolize("alpha"), FixedSymbolize("second"));
    levels.addLevelToSet(FixedSymbolize("b"), level, group, FixedSymbolize("zeta"));
    // Same name as the first entry but another kind, so it counts as a separate level.
    levels.addLevelToSet(FixedSymbolize("a"), FixedSymbolize("Menu"), group, FixedSymbolize("zeta"));
    EXPECT_EQ(texts(levels.getSets()), (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_STREQ(levels.getSet(FixedSymbolize("alpha")).second.c_str(), "second");
    EXPECT_TRUE(levels.getSet(FixedSymbolize("zeta")).second.empty());

    // A second createSet empties the set and replaces the second name.
    levels.addLevelToSet(FixedSymbolize("c"), level, group, FixedSymbolize("alpha"));
    levels.createSet(FixedSymbolize("alpha"), FixedSymbolize("other"));
    EXPECT_TRUE(levels.getSet(FixedSymbolize("alpha")).levels.empty());
    EXPECT_STREQ(levels.getSet(FixedSymbolize("alpha")).second.c_str(), "other");

    EXPECT_TRUE(levels.containsLevel(FixedSymbolize("zeta"), FixedSymbolize("a"), FixedSymbolize("Menu")));
    // Name and kind must match in the same entry: "b" and Menu both occur in zeta, but never
    // together.
    EXPECT_FALSE(levels.containsLevel(FixedSymbolize("zeta"), FixedSymbolize("b"), FixedSymbolize("Menu")));

    levels.copyIntoCustomSet(FixedSymbolize("zeta"));
    EXPECT_EQ(levelNames(levels.getSet(LevelCollection::customSetName())),
              (std::vector<std::string>{"Level.a", "Level.b", "Menu.a"}));
    // Only the entry with this kind goes; "Level.a" shares the name and stays.
    levels.removeFromCustomSet(FixedSymbolize("a"), FixedSymbolize("Menu"));
    EXPECT_EQ(levelNames(levels.getSet(LevelCollection::customSetName())),
              (std::vector<std::string>{"Level.a", "Level.b"}));
    // Copying the custom set onto itself is not a no-op: it ends up empty.
    levels.copyIntoCustomSet(LevelCollection::customSetName());
    EXPECT_TRUE(levels.getSet(LevelCollection::customSetName()).levels.empty());

    levels.printSet(FixedSymbolize("zeta"));
    levels.printSet(FixedSymbolize("nowhere"));
    // The printout gives names without kinds, so Level.a and Menu.a both show as "a".
    EXPECT_NE(log().find("Level set zeta:\na\nb\na\n"), std::string::npos) << log();
    EXPECT_NE(log().find("LevelCollection::printSet: Set nowhere not found!"), std::string::npos);
}

TEST_F(Catalogue, CopyingALevelCopiesItsFilesButNotItsTemplates)
{
    namespace fs = std::filesystem;
    write("levels/templates/empty.objects.xml", "<root><node name=\"ground\"/></root>");
    write("levels/templates/empty.desc.xml", R"(<root><kind value="Level"/><envs value=""/></root>)");
    write("levels/templates/empty.templates.xml", "<root/>");
    write("forcegrids/templates/empty.bfg", "grid");
    // A real file for the rejected calls below: both "../../levels/alpha" and "templates/../alpha"
    // resolve to it, so those calls must fail because of the name and not because the source is
    // missing.
    write("levels/alpha.desc.xml", "<root/>");
    m_package->levels = {FixedSymbolize("alpha")};

    ASSERT_TRUE(LevelCollection::createNewLevel("empty", "cave"));
    EXPECT_EQ(read("levels/cave.objects.xml"), "<root><node name=\"ground\"/></root>");
    EXPECT_TRUE(fs::exists(path("levels/cave.desc.xml")));
    EXPECT_EQ(read("forcegrids/cave.bfg"), "grid");
    EXPECT_FALSE(fs::exists(path("levels/cave.templates.xml")));
    EXPECT_FALSE(fs::exists(path("levels/cave.sync.xml"))) << "a missing source file is skipped";
    // The new level is registered at the end of the package's list, behind the existing ones.
    EXPECT_EQ(texts(m_package->levels), (std::vector<std::string>{"alpha", "cave"}));

    // Level names name files: nothing is copied out of or into another folder.
    for (const char* bad : {"../escape", "a/b", ""})
        EXPECT_FALSE(LevelCollection::createNewLevel("empty", bad)) << bad;
    EXPECT_FALSE(LevelCollection::createNewLevel("../../levels/alpha", "x"));
    EXPECT_FALSE(LevelCollection::copyLevel(path("").c_str(), "templates/../alpha", path("").c_str(), "x"));
    EXPECT_FALSE(fs::exists(path("levels/x.desc.xml")));
    // Rejected names leave the level list as it was.
    EXPECT_EQ(texts(m_package->levels), (std::vector<std::string>{"alpha", "cave"}));
}

} // namespace KRN::Test
