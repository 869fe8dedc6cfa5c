// Packages: the user's own and downloaded packages, "packages.xml" across
// runs, copies and saves.
#include "gameflow/FlowFixture.h"

#include "common/TestSupport.h"
#include "gameflow/PackageManager.h"
#include "platform/os/System.h"
#include "utils/PathUtils.h"

#include <filesystem>

namespace KRN::Test {

namespace fs = std::filesystem;

// Works on the package manager with real files in the user's folder. The master package is written
// in SetUp, and each test adds its own files and then calls loadAll, because packages are read
// from disk at that point. A call to clear followed by loadAll plays the part of a new run of the
// game.
class Packages : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        packages = Singleton<PackageManager>::instance();
        // Starts from an empty manager, so that a later loadAll finds just the packages that the
        // test has written.
        packages->clear();
        write("packages/master.package.xml",
              R"(<root friendlyName="Main" startKind="Level" startLevel="alpha" levels="alpha"/>)");
        // The name of the current system user. A package whose "info.xml" gives this name as its
        // owner counts as the user's own.
        login = System::systemUsername().c_str();
    }

    // A package folder of the per-user "packages/" with this "info.xml".
    void writeInfo(const std::string& name, const std::string& attributes)
    {
        // The attributes are inserted as they are, so the caller has to supply the quotes and any
        // XML escapes.
        writeFile(userPath("packages/" + name + "/info.xml"), "<root " + attributes + "/>");
    }

    // The package activated in edit mode on its level "alpha"; false when
    // that level is not what runs.
    bool editLevelAlpha(Package* package)
    {
        // The description has to exist before the activation, which opens the level. It goes into
        // the package's own data folder, as the package may not have this level yet.
        writeFile(std::string(package->dataFolder.c_str()) + "levels/alpha.desc.xml",
                  R"(<root><kind value="Level"/><envs value=""/></root>)");
        packages->activate(package, true);
        // The name of the running state is made of the level's kind and its name, so this one
        // comparison checks both.
        return std::string(m_gameStates->currentStateName().c_str()) == "Level.alpha";
    }

    PackageManager* packages = nullptr;
    std::string login;
};

// Reads four package folders: one of the user's own, one of somebody else's, one with a damaged
// "info.xml" and one without any. The damaged and the empty one must not keep the others from
// being read.
TEST_F(Packages, UserPackagesAreReadAndTheirOwnerDecidesWhetherTheyAreEditable)
{
    // The level names contain a parent folder and a blank after a comma on purpose. The checks
    // below show what becomes of them.
    writeInfo("mine", "username=\"" + login + "\" friendlyName=\"My Trip\" startKind=\"Level\" "
                      "startLevel=\"../cave\" levels=\"cave, ../up,hill\" workshopId=\"77\" steamId=\"12\" "
                      "gameVersion=\"0.9\" buildNumber=\"3\"");
    writeInfo("theirs", "username=\"someone-else\" levels=\"x\"");
    // The root element is never closed, so the file is not well-formed.
    writeFile(userPath("packages/broken/info.xml"), "<root username=\"" + login + "\"");
    fs::create_directories(userPath("packages/empty"));
    packages->loadAll();

    Package* mine = packages->package(FindFixedSymbol("mine"));
    ASSERT_NE(mine, nullptr);
    // Editable because the username in the file equals the login. The package "theirs" differs in
    // its username and is readable but not editable.
    EXPECT_TRUE(mine->editable);
    EXPECT_FALSE(mine->core);
    EXPECT_STREQ(mine->friendlyName.c_str(), "My Trip");
    EXPECT_STREQ(mine->username.c_str(), login.c_str());
    EXPECT_EQ(mine->steamId, 12u);
    EXPECT_EQ(mine->workshopId, 77u);
    EXPECT_STREQ(mine->gameVersion.c_str(), "0.9");
    EXPECT_STREQ(mine->buildNumber.c_str(), "3");
    // The three folders are derived from the name of the package's folder, not from its friendly
    // name "My Trip". Progress goes to a sync folder outside the package.
    EXPECT_EQ(std::string(mine->dataFolder.c_str()), userPath("packages/mine/"));
    EXPECT_EQ(std::string(mine->globalFolder.c_str()), userPath("packages/mine/global/"));
    EXPECT_EQ(std::string(mine->syncFolder.c_str()), userPath("sync/mine/"));
    // The sync folder did not exist before, so reading the package has to create it.
    EXPECT_TRUE(fs::is_directory(userPath("sync/mine")));
    // Level names from the file name files later: they stay plain names.
    EXPECT_STREQ(mine->startLevel.c_str(), "___cave");
    // The list "cave, ../up,hill" is split at the commas and the blank is removed. Then the two
    // dots and the slash become one underscore each, which gives "___up" and not "____up".
    ASSERT_EQ(mine->levels.size(), 3u);
    EXPECT_STREQ(mine->levels[1].c_str(), "___up");

    ASSERT_NE(packages->package(FindFixedSymbol("theirs")), nullptr);
    EXPECT_FALSE(packages->package(FindFixedSymbol("theirs"))->editable);
    // A broken "info.xml" is skipped with its name in the log; a folder without one quietly.
    EXPECT_EQ(packages->package(FixedSymbolize("broken")), nullptr);
    EXPECT_EQ(packages->package(FixedSymbolize("empty")), nullptr);
    EXPECT_NE(log().find("Package broken: '" + userPath("packages/broken/info.xml") + "' is not well-formed XML"),
              std::string::npos)
        << log();
    EXPECT_EQ(log().find("Package empty"), std::string::npos);
    // The master package comes from a file of its own and is there in spite of the broken folder.
    ASSERT_NE(packages->master(), nullptr);
}

// Takes "packages.xml" through a whole round: values read at the start, changed by editing another
// level, written, and read again by a new run.
TEST_F(Packages, PackagesXmlRemembersTheLastPackagesAndEditedLevels)
{
    writeInfo("mine", "username=\"" + login + "\" startKind=\"Level\" startLevel=\"alpha\" levels=\"alpha\"");
    // The element for a package is its name with a "p" in front, so "mine" is found under "pmine".
    // The entry "pgone" belongs to a package that does not exist here and must not disturb the
    // reading.
    writeFile(userPath("packages.xml"), R"(<root lastActivePackage="mine" lastEditedPackage="mine">
        <pmine lastEditedLevelName="cave" lastEditedLevelKind="Menu"/>
        <pgone lastEditedLevelName="x" lastEditedLevelKind="Level"/>
    </root>)");
    packages->loadAll();
    Package* mine = packages->package(FindFixedSymbol("mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(packages->lastActivePackage(), mine);
    EXPECT_EQ(packages->lastEditedPackage(), mine);
    // The package itself starts with "alpha" of the kind "Level", so "cave" and "Menu" can only
    // come from "packages.xml".
    EXPECT_STREQ(mine->lastEditedLevelName.c_str(), "cave");
    EXPECT_STREQ(mine->lastEditedLevelKind.c_str(), "Menu");

    // Written back (edit mode, the active package is the last edited one,
    // a level runs) and read again by the next run.
    ASSERT_TRUE(editLevelAlpha(mine));
    packages->saveMetaInfo();
    packages->clear();
    packages->loadAll();
    // The packages were cleared and read anew, so the old pointer is no longer valid and has to be
    // fetched again by name.
    mine = packages->package(FindFixedSymbol("mine"));
    EXPECT_EQ(packages->lastEditedPackage(), mine);
    EXPECT_STREQ(mine->lastEditedLevelName.c_str(), "alpha");
    EXPECT_STREQ(mine->lastEditedLevelKind.c_str(), "Level");
}

// Every level load in the editor saves "packages.xml": a file that holds
// what it would write already is left as it is (its own layout kept), any
// other is written with the current values.
TEST_F(Packages, PackagesXmlIsWrittenOnlyWhenItDoesNotHoldTheCurrentValues)
{
    writeInfo("mine", "username=\"" + login + "\" startKind=\"Level\" startLevel=\"alpha\" levels=\"alpha\"");
    // Holds the current values with extra blanks and the attributes in another order. A comparison
    // of the raw text would take it for a different file, while a comparison of the values finds
    // nothing to write.
    const std::string current = R"(<root  lastActivePackage="mine" lastEditedPackage="mine" ><pmine )"
                                R"(lastEditedLevelKind="Level"  lastEditedLevelName="alpha"/></root>)";
    writeFile(userPath("packages.xml"), current);
    packages->loadAll();
    Package* mine = packages->package(FindFixedSymbol("mine"));
    ASSERT_NE(mine, nullptr);
    // The values to be saved come from the running state, so the level must be open in edit mode
    // before the cases begin. It stays open for all of them.
    ASSERT_TRUE(editLevelAlpha(mine));

    // Apart from the first, each case differs from the current values in a single point or cannot
    // be read at all, so a check that forgets one of the values fails in the case named after it.
    const struct {
        const char* what;
        const char* before; // null: no file
        bool written;
    } cases[] = {
        {"the current values", current.c_str(), false},
        {"another last edited level", R"(<root lastActivePackage="mine" lastEditedPackage="mine"><pmine )"
                                      R"(lastEditedLevelName="cave" lastEditedLevelKind="Level"/></root>)",
         true},
        {"another level kind", R"(<root lastActivePackage="mine" lastEditedPackage="mine"><pmine )"
                               R"(lastEditedLevelName="alpha" lastEditedLevelKind="Menu"/></root>)",
         true},
        {"no entry for the package", R"(<root lastActivePackage="mine" lastEditedPackage="mine"/>)", true},
        {"another last active package", R"(<root lastActivePackage="master" lastEditedPackage="mine"><pmine )"
                                        R"(lastEditedLevelName="alpha" lastEditedLevelKind="Level"/></root>)",
         true},
        {"no last edited package", R"(<root lastActivePackage="mine"><pmine lastEditedLevelName="alpha" )"
                                   R"(lastEditedLevelKind="Level"/></root>)",
         true},
        {"no file", nullptr, true},
        {"a damaged file", "<root lastActivePackage=", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed so that no case sees what the one before it left behind,
        // including the copy set aside for the damaged file.
        fs::remove(userPath("packages.xml"));
        fs::remove(userPath("packages.xml.damaged"));
        if (c.before)
            writeFile(userPath("packages.xml"), c.before);
        packages->saveMetaInfo();
        const std::string after = readFile(userPath("packages.xml"));
        if (!c.written) {
            // Equal to the last byte: the unusual blanks would be lost if the file were written
            // again with the same values.
            EXPECT_EQ(after, c.before);
            continue;
        }
        // Without a file before, the comparison is with an empty text, so it still demands that
        // something was written.
        EXPECT_NE(after, c.before ? c.before : "");
        for (const char* value : {"lastActivePackage=\"mine\"", "lastEditedPackage=\"mine\"",
                                  "lastEditedLevelName=\"alpha\"", "lastEditedLevelKind=\"Level\""})
            EXPECT_NE(after.find(value), std::string::npos) << value << " in " << after;
    }
}

// A hand-edited or damaged "packages.xml" that still parses is written back
// as what a start read from it: the next start reads the same levels.
TEST_F(Packages, PackagesXmlWrittenBackReadsAsTheFileDidBefore)
{
    writeInfo("mine", "username=\"" + login + "\" startKind=\"Level\" startLevel=\"alpha\" levels=\"alpha\"");
    // Inside the root: a declaration whose value holds an element when it
    // is printed unchanged, and a package's element twice (a start takes
    // the last one).
    writeFile(userPath("packages.xml"), R"(<root lastActivePackage="gone" lastEditedPackage="mine" odd="1">
        <pmaster lastEditedLevelName="one" lastEditedLevelKind="Menu"/>
        <?xml version='"?><pmaster lastEditedLevelName="two"/><?x "'?>
        <pmine lastEditedLevelName="cave" lastEditedLevelKind="Level"/>
        <pmine lastEditedLevelName="hill" lastEditedLevelKind="Menu" stray="x"/>
        <pgone lastEditedLevelName="kept"/>
    </root>)");
    packages->loadAll();
    Package* mine = packages->package(FindFixedSymbol("mine"));
    ASSERT_NE(mine, nullptr);
    // The "pmaster" element with "two" lies inside the quoted value of the declaration and is not
    // an element, so "one" is read. If the declaration were printed again with other quotes, that
    // text would turn into a real element, and since the last one counts, the next start would
    // read "two".
    EXPECT_STREQ(packages->master()->lastEditedLevelName.c_str(), "one");
    // The package stands in the file twice, and the later entry with "hill" replaces the earlier
    // one with "cave".
    EXPECT_STREQ(mine->lastEditedLevelName.c_str(), "hill");

    // The last active package differs, so the file is written.
    packages->saveMetaInfo();
    const std::string written = readFile(userPath("packages.xml"));
    // The written file holds just what a start understands: no declarations, no unknown
    // attributes, and no trace of the entry that a later one had replaced.
    for (const char* gone : {"<?", "stray", "odd", "cave"})
        EXPECT_EQ(written.find(gone), std::string::npos) << gone << " in " << written;
    EXPECT_NE(written.find("<pgone lastEditedLevelName=\"kept\""), std::string::npos)
        << "a package not here now keeps its entry: " << written;
    packages->clear();
    packages->loadAll();
    mine = packages->package(FindFixedSymbol("mine"));
    ASSERT_NE(mine, nullptr);
    // The second start has to read the same values as the first one did, now from the file written
    // in between.
    EXPECT_STREQ(packages->master()->lastEditedLevelName.c_str(), "one") << written;
    EXPECT_STREQ(packages->master()->lastEditedLevelKind.c_str(), "Menu") << written;
    EXPECT_STREQ(mine->lastEditedLevelName.c_str(), "hill") << written;

    // The level edited now is the one the next start opens, also when the
    // file named the package twice.
    writeFile(userPath("packages.xml"), R"(<root lastEditedPackage="mine">
        <pmine lastEditedLevelName="cave" lastEditedLevelKind="Level"/>
        <pmine lastEditedLevelName="hill" lastEditedLevelKind="Menu"/>
    </root>)");
    packages->clear();
    packages->loadAll();
    mine = packages->package(FindFixedSymbol("mine"));
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(editLevelAlpha(mine));
    packages->saveMetaInfo();
    packages->clear();
    packages->loadAll();
    // The file named the package twice, and a start takes the last entry. If a save updated the
    // first one and left the second, this start would read "hill" again instead of "alpha".
    mine = packages->package(FindFixedSymbol("mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_STREQ(mine->lastEditedLevelName.c_str(), "alpha") << readFile(userPath("packages.xml"));
    EXPECT_STREQ(mine->lastEditedLevelKind.c_str(), "Level");
}

// Tries a file that names a package which does not exist, and then a file that is cut off in the
// middle. Both have to leave a usable state with the master package as the last active one.
TEST_F(Packages, AGoneOrDamagedPackagesXmlLeavesTheMasterPackage)
{
    writeFile(userPath("packages.xml"), R"(<root lastActivePackage="gone" lastEditedPackage="gone"/>)");
    packages->loadAll();
    EXPECT_EQ(packages->lastActivePackage(), packages->master());
    // The two values fall back differently: the last active package becomes the master package,
    // while the last edited one stays null, so callers have to expect null there.
    EXPECT_EQ(packages->lastEditedPackage(), nullptr);

    packages->clear();
    writeFile(userPath("packages.xml"), "<root lastActivePackage=");
    packages->loadAll();
    EXPECT_EQ(packages->lastActivePackage(), packages->master());
    EXPECT_TRUE(fs::exists(userPath("packages.xml.damaged"))) << "the damaged file is kept aside, not overwritten";
}

// Activates the same package once in edit mode and once while playing. The first is remembered as
// the last edited package, the second as the last active one.
TEST_F(Packages, ActivationRemembersLastActiveOnlyOutsideEditModeAndNeverMaster)
{
    writeInfo("mine", "username=\"" + login + "\"");
    packages->loadAll();
    Package* mine = packages->package(FindFixedSymbol("mine"));
    ASSERT_NE(mine, nullptr);

    packages->activate(mine, false);
    EXPECT_EQ(packages->lastActivePackage(), packages->master()) << "edit mode";
    EXPECT_EQ(packages->lastEditedPackage(), mine);
    // Leaves edit mode. The same activation that was not remembered above is remembered from here
    // on.
    play();
    packages->activateMaster(false);
    EXPECT_EQ(packages->lastActivePackage(), packages->master());
    packages->activate(mine, false);
    EXPECT_EQ(packages->lastActivePackage(), mine);
}

// Copies the active package two times in a row. The second copy must get a folder name of its own
// and must not overwrite the first.
TEST_F(Packages, CopyingTheActivePackageTwiceGivesTwoEditablePackages)
{
    // One file for each part a copy has to take along: project, environment, global folder, level
    // templates and the listed level.
    write("project.objects.xml", "<root/>");
    write("project.config.xml", "<root/>");
    write("environments/hills.objects.xml", "<root/>");
    write("global/levels/objects.xml", "<root/>");
    write("levels/templates/empty.objects.xml", "<root/>");
    write("levels/alpha.desc.xml", R"(<root><kind value="Level"/><envs value="hills"/></root>)");
    write("levels/alpha.objects.xml", "<root><node name=\"house\"/></root>");
    // This level is not in the master package's list of levels, which holds just "alpha", so the
    // copy has to leave it out.
    write("levels/other.objects.xml", "<root/>");
    packages->loadAll();
    // A copy is made of the active package, so the master package has to be activated first.
    packages->activateMaster(false);

    Package* first = packages->copyActive("Copy one");
    Package* second = packages->copyActive("Copy two");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->name, second->name);
    // Searching from position 0 tests for a prefix. The folder name begins with the user's name,
    // turned into a plain file name, and an underscore.
    EXPECT_EQ(std::string(first->name.c_str()).rfind(PathUtils::plainName(System::username().c_str()) + "_", 0), 0u) << first->name.c_str();
    for (Package* copy : {first, second}) {
        EXPECT_TRUE(copy->editable);
        EXPECT_FALSE(copy->core);
        EXPECT_EQ(copy->levels, packages->master()->levels);
        EXPECT_STREQ(copy->startLevel.c_str(), "alpha");
        const std::string folder = copy->dataFolder.c_str();
        for (const char* file : {"project.objects.xml", "project.config.xml", "environments/hills.objects.xml",
                                 "global/levels/objects.xml", "levels/templates/empty.objects.xml",
                                 "levels/alpha.desc.xml", "levels/alpha.objects.xml", "info.xml"})
            EXPECT_TRUE(fs::exists(folder + file)) << folder << file;
        EXPECT_FALSE(fs::exists(folder + "levels/other.objects.xml")) << "only the package's levels";
        // The test writes no force grid, so the folder has to be in the copy even with nothing of
        // that kind to take along.
        EXPECT_TRUE(fs::is_directory(folder + "forcegrids"));
    }
    EXPECT_STREQ(first->friendlyName.c_str(), "Copy one");
    EXPECT_STREQ(second->friendlyName.c_str(), "Copy two");

    // The first target name would lead out of the packages folder, and the second call names a
    // source that does not exist. Both give null instead of a package.
    EXPECT_EQ(packages->copy(FixedSymbolize("master"), FixedSymbolize("../out"), "x"), nullptr);
    EXPECT_EQ(packages->copy(FixedSymbolize("nothing"), FixedSymbolize("fine"), "x"), nullptr);
}

// Makes the same change to an editable package and to somebody else's, saves both, and compares
// the files.
TEST_F(Packages, SavingWritesTheLevelListOfEditablePackagesOnly)
{
    writeInfo("mine", "username=\"" + login + "\" levels=\"a\" friendlyName=\"Mine\"");
    writeInfo("theirs", "username=\"other\" levels=\"a\"");
    packages->loadAll();
    Package* mine = packages->package(FindFixedSymbol("mine"));
    Package* theirs = packages->package(FindFixedSymbol("theirs"));
    // Changes the list in memory. The file on disk stays as it was until the package is saved.
    mine->levels.push_back(FixedSymbolize("b"));
    mine->workshopId = 99;
    theirs->levels.push_back(FixedSymbolize("b"));
    packages->save(mine);
    packages->save(theirs);
    const std::string info = readFile(userPath("packages/mine/info.xml"));
    // The list is written with commas and no blanks, in the order of the vector.
    EXPECT_NE(info.find("levels=\"a,b\""), std::string::npos) << info;
    EXPECT_NE(info.find("workshopId=\"99\""), std::string::npos) << info;
    EXPECT_NE(info.find("friendlyName=\"Mine\""), std::string::npos) << "the rest of the file stays";
    // The other user's file is compared as a whole, since the call to save must leave it untouched
    // even though its list has changed in memory.
    EXPECT_EQ(readFile(userPath("packages/theirs/info.xml")), "<root username=\"other\" levels=\"a\"/>");

    // Activating another package saves the active editable one first.
    packages->activate(mine, false);
    // Not followed by a call to save. The change reaches the file because the next activation
    // saves the package it replaces.
    mine->levels.push_back(FixedSymbolize("c"));
    packages->activateMaster(false);
    EXPECT_NE(readFile(userPath("packages/mine/info.xml")).find("levels=\"a,b,c\""), std::string::npos);
}

} // namespace KRN::Test
