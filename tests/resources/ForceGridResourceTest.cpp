// Force-grid resources: the "forcegrid" element, the level's binary force
// file (.bfg) read and written, and the faults of names, sizes and writes
// that come from data.
#include "resources/ForceGridResourceManager.h"

#include "base/Initializer.h"
#include "common/ForceFileBytes.h"
#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "core/PropertyManager.h"
#include "gameflow/PackageManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Eight bytes a pair, two floats of four bytes each: the 9600 pairs of a 120 by 80 grid make 76800
// bytes.
std::string bytesOf(const std::vector<V2f>& pairs) { return KRN::Test::forceFileBytes(pairs); }

// Gives each test its own folder tree with one active user package, so a level's file can lie in
// two places, the package's "forcegrids/" folder or the project's. A test writes a file there,
// lets read() or load() pass it through the manager, and compares the forces, the part of the log
// since mark(), the recorded notices or the file that saving leaves.
class ForceGridResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger outlives a single test, so only the first one to run starts it. The later
        // ones go on in the same log, which is why logged() needs a starting offset.
        if (!logger.started())
            logger.start(true);
        Initializer::Initialize();
        root = KRN::Test::makeTempDir("forceGridResources");
        System::setBundleResourceFolder(root);
        System::setProjectName("Test", "Test");
        // Asked for only after the bundle folder and the project name are set, and kept as a
        // string because the tests build their paths from it.
        project = std::string(System::projectResourcePath().c_str());
        packageFolder = root + "/userPackage/";
        File::createDir(packageFolder.c_str());
        // With a user package active, a missing resource is a message instead of the end of the
        // process, and writePath() leads into this package's folder. The last test clears the
        // packages to get the other behaviour.
        Package p;
        p.name = FixedSymbolize("userPackage");
        p.dataFolder = FixedSymbolize(packageFolder.c_str());
        PackageManager* packages = Singleton<PackageManager>::instance();
        packages->activate(packages->addPackage(p), false);
        // Leaves out of logged() whatever the set-up itself wrote to the log.
        mark();
    }

    void TearDown() override
    {
        // Drops the loaded resources with their manager, so the next test's first manager() call
        // starts with none. The cached paths have to go too, since the next test has another root.
        Singleton<ForceGridResourceManager>::destroyInstance();
        Singleton<PackageManager>::instance()->clear();
        System::resetCachedPaths();
        System::setBundleResourceFolder("");
    }

    static ForceGridResourceManager& manager() { return *Singleton<ForceGridResourceManager>::instance(); }

    // A Def from an element with the given attributes, for a level state.
    static ForceGridResource::Def* read(const char* attributes, const char* level = "Level.forest1",
                                        const char* suffix = "")
    {
        // The attributes go into the element as they stand, so callers bring their own quotes, as
        // in cells="2 2". The document ends with this function, so the Def must not point into it.
        TiXmlDocument doc;
        doc.Parse((std::string("<forcegrid name=\"staticgrid0\" ") + attributes + "/>").c_str());
        // The force file is read here and not at a later load step, so a test has to write it
        // first. The caller owns the Def: tests hold it in a unique_ptr or hand it on to
        // requestResource().
        return manager().createDefFromXml(doc.RootElement(), FixedSymbolize(suffix), level);
    }

    // Loads a resource of the scope "level" from a Def read as above.
    static ForceGridResource* load(const char* name, const char* attributes, const char* level = "Level.forest1")
    {
        // The scope is set by hand because read() leaves it to the caller, and saveToXml() writes
        // only the resources of the scope it is asked for. The Def is not freed here, as it goes
        // to the manager with the request. Each call is a load pass of its own, so a second call
        // would unload the first call's resource; tests that need two request both before one
        // processRequests().
        ForceGridResource::Def* def = read(attributes, level);
        def->scope = FixedSymbolize("level");
        manager().requestResource(FixedSymbolize(name), def);
        manager().processRequests();
        return manager().getIfLoaded(FixedSymbolize(name));
    }

    // Remembers the log's present length in bytes; logged() returns what was added after it. This
    // holds as long as the log only grows: were it cut shorter than the mark, substr() would
    // throw.
    void mark() { m_logStart = KRN::Test::readFile(logger.path()).size(); }
    std::string logged() const { return KRN::Test::readFile(logger.path()).substr(m_logStart); }
    const std::vector<KRN::Test::NoticeRecorder::Notice>& notes() const { return notices.notices(); }

    std::string packageFile(const char* name) const { return packageFolder + "forcegrids/" + name; }
    std::string projectFile(const char* name) const { return project + "forcegrids/" + name; }

    std::string root, project, packageFolder;

private:
    size_t m_logStart = 0;

    // Google Test builds a new fixture object for each test, so the notices start empty and
    // notes().back() is the current test's own.
    KRN::Test::NoticeRecorder notices;
};

TEST_F(ForceGridResourceTest, TheFileIsNamedAfterTheLevelsShortNameAndSuffix)
{
    struct Case {
        const char* level;
        const char* suffix;
        const char* file;
    };
    // The short name begins after the first dot, not the last: "Level.forest1.b" gives
    // "forest1.b". A dot at the very start cuts nothing off, and a name without a dot is used
    // whole. The suffix goes between the short name and ".bfg".
    for (const Case& c : {Case{"Level.forest1", "", "forest1.bfg"}, Case{"forest1", "", "forest1.bfg"},
                          Case{".forest1", "", ".forest1.bfg"}, Case{"Level.forest1.b", "", "forest1.b.bfg"},
                          Case{"Level.forest1", "_night", "forest1_night.bfg"}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(ForceGridResourceManager::fileName(c.level, c.suffix), c.file);
    }
    // No file has been written yet, so the path to write does not depend on one being there.
    EXPECT_EQ(ForceGridResourceManager::writePath("Level.forest1", ""), packageFile("forest1.bfg"));
}

TEST_F(ForceGridResourceTest, PairsComeRowByRowFromTheLowestRow)
{
    // Each pair holds its own coordinates, so swapped axes or rows read from the top would show up
    // as wrong values.
    std::vector<V2f> pairs;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            pairs.emplace_back(float(x), float(y));
    const std::string bytes = bytesOf(pairs);
    ASSERT_EQ(bytes.size(), 76800u);
    KRN::Test::writeFile(packageFile("forest1.bfg"), bytes);

    std::unique_ptr<ForceGridResource::Def> def(read("cells=\"120 80\""));
    EXPECT_EQ(def->cells, V2u(120, 80));
    ASSERT_EQ(def->forces.size(), 9600u);
    // The corners and one inner cell: (37, 52) is at index 37 + 120 * 52 = 6277 and must hold (37,
    // 52).
    for (auto [x, y] : {std::pair{0, 0}, {119, 0}, {0, 1}, {37, 52}, {119, 79}})
        EXPECT_EQ(def->forces[size_t(x + 120 * y)], V2f(float(x), float(y))) << x << ", " << y;
    EXPECT_NE(logged().find("loading binary force grid " + packageFile("forest1.bfg")), std::string::npos)
        << logged();
}

TEST_F(ForceGridResourceTest, WithoutCellsTheGridIs166By166)
{
    // 166 * 166 = 27556 pairs of 8 bytes make the 220448 bytes expected below.
    const std::vector<V2f> pairs(166 * 166, V2f(1.5f, -2.0f));
    ASSERT_EQ(bytesOf(pairs).size(), 220448u);
    KRN::Test::writeFile(packageFile("forest1.bfg"), bytesOf(pairs));
    std::unique_ptr<ForceGridResource::Def> def(read(""));
    EXPECT_EQ(def->cells, V2u(166, 166));
    EXPECT_EQ(def->forces, pairs);
    EXPECT_TRUE(def->suffix.empty());
}

TEST_F(ForceGridResourceTest, ShortFilesFillWhatTheyHoldAndLongOnesAreCut)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<V2f> expected;
    };
    const V2f a(1.0f, 2.0f), b(3.0f, 4.0f), c(5.0f, 6.0f), d(7.0f, 8.0f), e(9.0f, 10.0f), z(0.0f, 0.0f);
    // A 2 by 2 grid takes 4 pairs, 32 bytes. The partial case has 16 + 3 = 19 bytes: two pairs are
    // read, the 3 odd bytes are dropped and the other two cells stay zero. Five pairs are 40
    // bytes, of which the last 8 are ignored. One component that is not finite zeroes its whole
    // pair, so (2, infinity) becomes (0, 0), while its neighbours keep their places.
    const std::vector<Case> cases{
        {"missing", "", {z, z, z, z}},
        {"empty", std::string(), {z, z, z, z}},
        {"two pairs and a partial one", bytesOf({a, b}) + std::string("\x01\x02\x03", 3), {a, b, z, z}},
        {"exact", bytesOf({a, b, c, d}), {a, b, c, d}},
        {"one pair too many", bytesOf({a, b, c, d, e}), {a, b, c, d}},
        {"not finite", bytesOf({V2f(NAN, 1.0f), V2f(2.0f, INFINITY), c, V2f(-INFINITY, NAN)}), {z, z, c, z}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        File::remove(packageFile("forest1.bfg").c_str());
        // "missing" and "empty" both have no bytes, and only this text tells them apart: the first
        // gets no file, the second a file of length 0. Renaming the case would turn it into the
        // other one.
        if (std::string(k.what) != "missing")
            KRN::Test::writeFile(packageFile("forest1.bfg"), k.bytes);
        std::unique_ptr<ForceGridResource::Def> def(read("cells=\"2 2\""));
        EXPECT_EQ(def->forces, k.expected);
    }
}

TEST_F(ForceGridResourceTest, TheProjectsFileServesOnlyReadingWhenThePackageHasNone)
{
    KRN::Test::writeFile(projectFile("forest1.bfg"), bytesOf({V2f(4.0f, 4.0f)}));
    {
        std::unique_ptr<ForceGridResource::Def> def(read("cells=\"1 1\""));
        EXPECT_EQ(def->forces, std::vector<V2f>{V2f(4.0f, 4.0f)});
        EXPECT_NE(logged().find("loading binary force grid " + projectFile("forest1.bfg")), std::string::npos);
    }
    // The package's own file wins.
    KRN::Test::writeFile(packageFile("forest1.bfg"), bytesOf({V2f(9.0f, 9.0f)}));
    {
        std::unique_ptr<ForceGridResource::Def> def(read("cells=\"1 1\""));
        EXPECT_EQ(def->forces, std::vector<V2f>{V2f(9.0f, 9.0f)});
    }
    // Saving writes the package's file and leaves the project's alone.
    File::remove(packageFile("forest1.bfg").c_str());
    // With the package's file gone, this reads the project's (4, 4) again, so the save below
    // starts from data that came from the project's folder.
    ForceGridResource* r = load("staticgrid0", "cells=\"1 1\"");
    ASSERT_NE(r, nullptr);
    // Saving takes the forces from the resource's Def, so that is where a test changes them.
    r->def()->forces = {V2f(-1.0f, 2.0f)};
    TiXmlElement parent("root");
    manager().startSaving();
    EXPECT_TRUE(manager().saveToXml(&parent, FixedSymbolize("level"), "Level.forest1"));
    EXPECT_EQ(KRN::Test::readFile(packageFile("forest1.bfg")), bytesOf({V2f(-1.0f, 2.0f)}));
    EXPECT_EQ(KRN::Test::readFile(projectFile("forest1.bfg")), bytesOf({V2f(4.0f, 4.0f)}));
}

TEST_F(ForceGridResourceTest, LoadingThenSavingReproducesTheFileByteForByte)
{
    std::vector<V2f> pairs;
    // Sines at full float precision and values as small as 1e-30 would not survive rounding or a
    // detour through short decimal text, so equal bytes mean the floats were carried over
    // unchanged.
    for (int j = 0; j < 120 * 80; ++j)
        pairs.emplace_back(std::sin(float(j)) * 40.0f, -0.0f + float(j % 7) * 1e-30f);
    const std::string bytes = bytesOf(pairs);
    KRN::Test::writeFile(packageFile("forest1.bfg"), bytes);
    ASSERT_NE(load("staticgrid0", "cells=\"120 80\""), nullptr);
    // Removed once the resource holds the data; otherwise the comparison below could pass on the
    // old file without anything being saved.
    File::remove(packageFile("forest1.bfg").c_str());

    TiXmlElement parent("root");
    manager().startSaving();
    EXPECT_TRUE(manager().saveToXml(&parent, FixedSymbolize("level"), "Level.forest1"));
    EXPECT_EQ(KRN::Test::readFile(packageFile("forest1.bfg")), bytes);
    const TiXmlElement* element = parent.FirstChildElement("forcegrid");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Attribute("name"), "staticgrid0");
    EXPECT_STREQ(element->Attribute("cells"), "120 80");
    EXPECT_EQ(element->NextSiblingElement(), nullptr);
    // Nothing else of the scope "level" is written; other scopes write nothing.
    TiXmlElement other("root");
    EXPECT_TRUE(manager().saveToXml(&other, FixedSymbolize("project"), "Level.forest1"));
    EXPECT_EQ(other.FirstChild(), nullptr);
}

TEST_F(ForceGridResourceTest, TheDefaultCellsAndNoForcesWriteNothingButTheName)
{
    ForceGridResource* r = load("staticgrid0", "");
    ASSERT_NE(r, nullptr);
    // Reading without a file fills the grid with zeros, 27556 pairs here, and these would count as
    // forces to write. Only an empty list stands for no forces.
    r->def()->forces.clear();
    TiXmlElement parent("root");
    manager().startSaving();
    EXPECT_TRUE(manager().saveToXml(&parent, FixedSymbolize("level"), "Level.forest1"));
    const TiXmlElement* element = parent.FirstChildElement("forcegrid");
    ASSERT_NE(element, nullptr);
    // 166 by 166 is what reading assumes without the attribute, so leaving it out loses nothing.
    EXPECT_EQ(element->Attribute("cells"), nullptr);
    EXPECT_FALSE(File::exists(packageFile("forest1.bfg").c_str()));
}

TEST_F(ForceGridResourceTest, HostileNamesTouchNoFile)
{
    // Lies just where the level "Level.../../secret" would lead if its name were used unchecked:
    // after the first dot comes "../../secret", and from userPackage/forcegrids/ that is
    // root/secret.bfg. Its (6, 6) would then turn up in the forces.
    KRN::Test::writeFile(root + "/secret.bfg", bytesOf({V2f(6.0f, 6.0f)}));
    struct Case {
        const char* level;
        const char* suffix;
    };
    // An empty short name, either kind of slash, or ".." makes a name unusable, whether it comes
    // from the level or from the suffix. An empty result from fileName() is the sign for it.
    for (const Case& c : {Case{"Level.", ""}, Case{"", ""}, Case{"Level.../../secret", ""},
                          Case{"Level.a/b", ""}, Case{"Level.a\\b", ""}, Case{"Level.forest1", "/../../x"},
                          Case{"Level.forest1", "\\x"}, Case{"Level.forest1", ".."}}) {
        SCOPED_TRACE(std::string(c.level) + " + " + c.suffix);
        mark();
        EXPECT_EQ(ForceGridResourceManager::fileName(c.level, c.suffix), "");
        // The Def is still made, with its grid zeroed, so a level with such a name loads without
        // its forces instead of failing.
        std::unique_ptr<ForceGridResource::Def> def(read("cells=\"1 1\"", c.level, c.suffix));
        EXPECT_EQ(def->forces, std::vector<V2f>{V2f(0.0f, 0.0f)});
        EXPECT_NE(logged().find("is not a plain file name"), std::string::npos) << logged();
        EXPECT_EQ(logged().find("loading binary force grid"), std::string::npos) << logged();
    }
    // Saving under such a name writes nothing and says so.
    ForceGridResource* r = load("staticgrid0", "cells=\"1 1\"", "Level.../../secret");
    ASSERT_NE(r, nullptr);
    r->def()->forces = {V2f(1.0f, 1.0f)};
    TiXmlElement parent("root");
    manager().startSaving();
    EXPECT_FALSE(manager().saveToXml(&parent, FixedSymbolize("level"), "Level.../../secret"));
    EXPECT_EQ(KRN::Test::readFile(root + "/secret.bfg"), bytesOf({V2f(6.0f, 6.0f)}));
    ASSERT_FALSE(notes().empty());
    EXPECT_NE(notes().back().text.find("are not saved"), std::string::npos) << notes().back().text;
}

TEST_F(ForceGridResourceTest, HugeCellCountsAreRefusedWithoutAllocating)
{
    struct Case {
        const char* cells;
        bool refused;
    };
    // The limit lies at 2048 * 2048 = 4194304 cells; 2049 * 2048 is over it. The larger cases
    // check that the product is not taken in 32 bits, where 65536 * 65536 would wrap to 0 and
    // 4294967295 * 4294967295 to 1, both small enough to pass. A side of 0 is an empty grid and
    // not a refusal.
    for (const Case& c : {Case{"4000000000 2", true}, Case{"65536 65536", true}, Case{"4294967295 4294967295", true},
                          Case{"2049 2048", true}, Case{"2048 2048", false}, Case{"0 5", false}}) {
        SCOPED_TRACE(c.cells);
        mark();
        std::unique_ptr<ForceGridResource::Def> def(read((std::string("cells=\"") + c.cells + "\"").c_str()));
        if (c.refused) {
            EXPECT_EQ(def->cells, V2u(0, 0));
            EXPECT_TRUE(def->forces.empty());
            EXPECT_NE(logged().find("a grid may have"), std::string::npos) << logged();
        } else {
            // Widened before multiplying, so that the test's own product cannot wrap either.
            EXPECT_EQ(def->forces.size(), size_t(def->cells.x) * def->cells.y);
        }
    }
    // A count of 0 may mean an empty grid or a refused one, and only the flag tells which. The
    // second call starts with the flag still true, so it also shows that an accepted size clears
    // it.
    bool refused = false;
    EXPECT_EQ(ForceGridResourceManager::cellCount(V2u(4000000000u, 2), &refused), 0u);
    EXPECT_TRUE(refused);
    EXPECT_EQ(ForceGridResourceManager::cellCount(V2u(120, 80), &refused), 9600u);
    EXPECT_FALSE(refused);
}

// The temporary file's place is taken: the write fails and the old file stays.
TEST_F(ForceGridResourceTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    const std::string old = bytesOf({V2f(3.0f, 3.0f)});
    KRN::Test::writeFile(packageFile("forest1.bfg"), old);
    ForceGridResource* r = load("staticgrid0", "cells=\"1 1\"");
    ASSERT_NE(r, nullptr);
    r->def()->forces = {V2f(8.0f, 8.0f)};
    const std::string blocker = File::atomicTempPath(packageFile("forest1.bfg").c_str());
    // A directory with something in it cannot be opened as a file or replaced by one, so the write
    // fails before it gets to the real file.
    ASSERT_TRUE(File::createDir((blocker + "/inside").c_str()));
    // Taken after loading, so that the message looked for below can only come from the save.
    mark();
    TiXmlElement parent("root");
    manager().startSaving();
    EXPECT_FALSE(manager().saveToXml(&parent, FixedSymbolize("level"), "Level.forest1"));
    EXPECT_EQ(KRN::Test::readFile(packageFile("forest1.bfg")), old);
    EXPECT_NE(logged().find("Cannot write force grid file '" + packageFile("forest1.bfg") + "'"), std::string::npos)
        << logged();
    ASSERT_FALSE(notes().empty());
    EXPECT_EQ(notes().back().level, WarnLevel::Error);
    EXPECT_NE(notes().back().text.find("the earlier file is kept"), std::string::npos);
    // The element is still written.
    EXPECT_NE(parent.FirstChildElement("forcegrid"), nullptr);
}

TEST_F(ForceGridResourceTest, TwoResourcesOfALevelWriteOneFileInNameOrderAndSaySo)
{
    // One load pass: a resource not requested again is unloaded.
    for (const char* name : {"b", "a"}) {
        // Requested as "b" then "a", so that finding "a" first in the saved XML shows an order by
        // name and not by request. Each resource needs a Def of its own.
        ForceGridResource::Def* def = read("cells=\"1 1\"");
        def->scope = FixedSymbolize("level");
        manager().requestResource(FixedSymbolize(name), def);
    }
    manager().processRequests();
    ForceGridResource* a = manager().getIfLoaded(FixedSymbolize("a"));
    ForceGridResource* b = manager().getIfLoaded(FixedSymbolize("b"));
    ASSERT_TRUE(a && b);
    a->def()->forces = {V2f(1.0f, 0.0f)};
    b->def()->forces = {V2f(2.0f, 0.0f)};
    TiXmlElement parent("root");
    manager().startSaving();
    // Two resources sharing a file is a warning and no failure: the save still returns true, and
    // the pair (2, 0) of "b", the last by name, stays in the file.
    EXPECT_TRUE(manager().saveToXml(&parent, FixedSymbolize("level"), "Level.forest1"));
    const TiXmlElement* first = parent.FirstChildElement("forcegrid");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Attribute("name"), "a");
    ASSERT_NE(first->NextSiblingElement("forcegrid"), nullptr);
    EXPECT_STREQ(first->NextSiblingElement("forcegrid")->Attribute("name"), "b");
    // The second replaced the first.
    EXPECT_EQ(KRN::Test::readFile(packageFile("forest1.bfg")), bytesOf({V2f(2.0f, 0.0f)}));
    ASSERT_FALSE(notes().empty());
    EXPECT_EQ(notes().back().level, WarnLevel::Warning);
    EXPECT_NE(notes().back().text.find("both write"), std::string::npos) << notes().back().text;

    // One resource alone says nothing; a new save starts afresh.
    const size_t count = notes().size();
    // Now only "a" writes forest1.bfg. Without the startSaving() below, the file would still count
    // as written by the save before, and a second warning could follow.
    manager().unload(FixedSymbolize("b"));
    TiXmlElement again("root");
    manager().startSaving();
    EXPECT_TRUE(manager().saveToXml(&again, FixedSymbolize("level"), "Level.forest1"));
    EXPECT_EQ(notes().size(), count);
}

TEST_F(ForceGridResourceTest, AResourceKeepsACopyOfItsDefAndItsPropertiesAreRegistered)
{
    // A Def on the stack, unlike those given to requestResource(): load() must copy it and not
    // take it over, since it is gone before TearDown() destroys the manager.
    ForceGridResource::Def def;
    def.forces = {V2f(1.0f, 2.0f)};
    def.cells = V2u(1, 1);
    def.suffix = FixedSymbolize("_x");
    def.scope = FixedSymbolize("level");
    ForceGridResource* r = manager().load(FixedSymbolize("g"), &def);
    // Emptying the caller's list shows that neither the resource nor its own Def shares it.
    def.forces.clear();
    EXPECT_EQ(r->forces, std::vector<V2f>{V2f(1.0f, 2.0f)});
    EXPECT_EQ(r->def()->forces, std::vector<V2f>{V2f(1.0f, 2.0f)});
    EXPECT_EQ(r->cells, V2u(1, 1));
    EXPECT_STREQ(r->suffix.c_str(), "_x");
    EXPECT_STREQ(r->def()->scope.c_str(), "level");
    EXPECT_EQ(manager().getIfLoaded(FixedSymbolize("g")), r);

    PropertyManager* properties = Singleton<PropertyManager>::instance();
    std::vector<PropertyBase*> saved;
    properties->getClassProperties(saved, "ForceGridResource::Def");
    // Only the forces and the cells are registered for the Def, in this order; the suffix and the
    // scope are not among them.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_STREQ(saved[0]->name().c_str(), "forces");
    EXPECT_STREQ(saved[1]->name().c_str(), "cells");
    EXPECT_NE(properties->get("ForceGridResource.cells"), nullptr);
}

TEST_F(ForceGridResourceTest, AMissingResourceIsAMessageInAUserPackage)
{
    // Unlike getIfLoaded(), which a test can use to ask quietly, get() treats a missing resource
    // as an error: here it logs, raises a notice and returns null.
    EXPECT_EQ(manager().get(FixedSymbolize("staticgrid0")), nullptr);
    EXPECT_NE(logged().find("There is no default forcegrid - probably 'staticgrid0' is missing from the resource file"),
              std::string::npos)
        << logged();
    ASSERT_FALSE(notes().empty());
    EXPECT_EQ(notes().back().level, WarnLevel::Error);
}

TEST_F(ForceGridResourceTest, AMissingResourceStopsShippedData)
{
    // Without the user package the core package is the active one, and then the same call ends the
    // process.
    Singleton<PackageManager>::instance()->clear();
    ASSERT_TRUE(Singleton<PackageManager>::instance()->isCorePackageActive());
    // The call runs in a child process, so its end does not stop the test run; the text is matched
    // against what the child writes to stderr.
    EXPECT_DEATH(manager().get(FixedSymbolize("staticgrid0")),
                 "There is no default forcegrid - probably 'staticgrid0' is missing from the resource file");
}

} // namespace
