// The configuration store: scopes, bindings, the configuration files and
// the user's "Options.xml".
#include "core/ConfigurationManager.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include "common/ComponentSupport.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// A stand-in for an object whose settings are configured, as the window is.
struct Display {
    // The starting values differ from the defaults registered below: 800x600 against 1920x1080,
    // false against true. A test can therefore tell whether a binding wrote the default into the
    // object or left it alone.
    V2u size{800, 600};
    bool fullscreen = false;
    std::string title;
    std::vector<Symbol> tags;
    int scaleSets = 0;

    float scale() const { return m_scale; }
    // Never negative, as the application's time scale.
    void setScale(float s)
    {
        // A negative argument becomes 0, so -3 from a file ends as a scale of 0. NaN gives 0 too,
        // since std::max returns its first argument when the comparison is false.
        m_scale = std::max(0.0f, s);
        ++scaleSets;
    }

private:
    // Equal to the registered default of "scale", so binding a new Display without any text for
    // the key leaves the scale at 1.
    float m_scale = 1.0f;
};

// The tests bind keys to these properties by the joined name, as in "Display.scale". A default
// given here is what a bound property gets when its key has no text yet.
void registerDisplay()
{
    PropertyRegistrar<Display> p("Display");
    p.member("size", &Display::size, V2u(1920, 1080));
    p.member("fullscreen", &Display::fullscreen, true);
    // Registered through its accessors, while the other properties point straight at their
    // members. A value from a file or from setValue thus passes through setScale and is clamped.
    p.rw("scale", &Display::scale, &Display::setScale, 1.0f);
    p.member("title", &Display::title, std::string("Tarnvale"));
    p.member("tags", &Display::tags, std::vector<Symbol>{});
}

// Scope names are given as a FixedSymbol. An empty FixedSymbol() is the way to pass no scope at
// all.
FixedSymbol scope(const char* name) { return FixedSymbolize(name); }

// Each test has its own manager and Display, while the options path and the logger are shared
// between tests. SetUp therefore has to clear what the previous test left on disk. A test that
// wants options present at start writes the file before it calls init().
class Configuration : public ::testing::Test {
protected:
    // Runs once before the first test, as the registrations serve the whole suite. The basic types
    // are set up before Display, whose properties are described in terms of them.
    static void SetUpTestSuite()
    {
        PropertyManager::initTypes();
        registerDisplay();
    }
    // The engine ends whole: the node's cached properties go with the registry.
    static void TearDownTestSuite() { KRN::Test::shutDownEngine(); }

    void SetUp() override
    {
        // The order matters: the cached paths are dropped and the project name is set before
        // userConfigPath() is asked, so that the path belongs to this project and not to an
        // earlier setting.
        System::resetCachedPaths();
        System::setProjectName("ConfigTest", "ConfigTest");
        options = ConfigurationManager::userConfigPath();
        // A fatal failure here ends SetUp and keeps the test body from running, so no test goes on
        // to write to an empty path.
        ASSERT_FALSE(options.empty());
        // Options left by an earlier test would be read by init() and would claim keys for the
        // user, which changes the outcome of most scope checks.
        File::remove(options.c_str());
        logger.start(true);
        folder = KRN::Test::makeTempDir("config-scenes");
    }

    void TearDown() override
    {
        // Entries can be bound to the display member, so the manager lets go of them while that
        // object still exists. Some tests have already shut the manager down and one never starts
        // it, so shutdown() has to cope with both.
        config.shutdown();
        logger.stop();
        System::resetCachedPaths();
    }

    // A scene file in the test's folder; returns its path.
    std::string scene(const std::string& name, const std::string& content)
    {
        std::string path = folder + "/" + name;
        KRN::Test::writeFile(path, content);
        return path;
    }

    // Reads the whole log file at the time of the call. The tests search it for one message and do
    // not compare it in full, so other lines in it do no harm.
    static std::string log() { return KRN::Test::readFile(logger.path()); }

    // An absent entry arrives here as null and reads as "", the same as an entry with an empty
    // value. Tests for which the difference matters check getEntry or hasEntry. A null group means
    // the root group.
    std::string text(const char* key, const char* group)
    {
        return config.getValue<std::string>(config.getEntry(key, group));
    }

    ConfigurationManager config;
    Display display;
    std::string options;
    std::string folder;
};

} // namespace

// ---- Scopes -----------------------------------------------------------

// The first file keeps a key against later files; the user file, read
// last, wins over every file's default.
TEST_F(Configuration, FirstFileThatSetsAKeyKeepsItAndTheUserFileWinsOverThemAll)
{
    config.init();
    config.loadSceneFile(scene("levels.config.xml", R"(<root><rendering><fullscreen value="true"/></rendering></root>)").c_str(),
                         scope("global"));
    config.loadSceneFile(scene("project.config.xml",
                               R"(<root><rendering><fullscreen value="false"/><soup value="true"/></rendering></root>)")
                             .c_str(),
                         scope("project"));
    // The key occurs twice in this file, and both are refused because the project file already
    // holds it. The text "maybe" therefore does not reach the entry either.
    config.loadSceneFile(
        scene("forest.config.xml", R"(<root><rendering><soup value="false"/><soup value="maybe"/></rendering></root>)")
            .c_str(),
        scope("forest"));
    // Written only after init(), which found no options and so claimed nothing for the user. The
    // values come in with the loadUserConfig() call below, after the three scene files.
    KRN::Test::writeFile(options, R"(<root><rendering><fullscreen value="false"/><gamma value="2"/></rendering></root>)");
    config.loadUserConfig();

    struct Case {
        const char* key;
        const char* value;
        const char* scope;
    };
    // "fullscreen" goes from true (global) past a refused false (project) to false from the user.
    // "soup" stays true from the project, and "gamma" has the user file as its only source.
    for (const Case& c : {Case{"fullscreen", "false", "user"}, Case{"soup", "true", "project"},
                          Case{"gamma", "2", "user"}}) {
        ConfigurationManager::Entry* entry = config.getEntry(c.key, "rendering");
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(config.getValue<std::string>(entry), c.value) << c.key;
        EXPECT_STREQ(entry->scope().c_str(), c.scope) << c.key;
        EXPECT_TRUE(entry->fromFile()) << c.key;
    }
}

TEST_F(Configuration, AFileCannotClaimAKeyAgainButCodeCanAlwaysChangeIt)
{
    config.init();
    // After the group come the scope, the show flag and the persistent flag. The call returns the
    // entry when the value is taken and null when it is refused.
    ASSERT_NE(config.setValue("bpm", "120", "music", scope("project"), true, false), nullptr);
    EXPECT_EQ(config.setValue("bpm", "90", "music", scope("level"), true, false), nullptr);
    // Even the scope that holds the key is refused a second time, so within one file the first
    // occurrence of a key counts.
    EXPECT_EQ(config.setValue("bpm", "80", "music", scope("project"), true, false), nullptr);
    EXPECT_EQ(text("bpm", "music"), "120");

    // Without a scope the call counts as a change from code: the value is replaced, but the entry
    // stays with "project". The float is stored as text with at least one decimal, hence "140.0".
    ConfigurationManager::Entry* entry = config.setValue("bpm", 140.0f, "music");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(text("bpm", "music"), "140.0");
    EXPECT_STREQ(entry->scope().c_str(), "project");
}

TEST_F(Configuration, CodeValuesWithoutAFileScopeAreSavedToOptionsButChangedProjectValuesAreNot)
{
    config.init();
    config.loadSceneFile(scene("project.config.xml", R"(<root><progress><resetOnStart value="false"/></progress></root>)")
                             .c_str(),
                         scope("project"));
    // Set through the entry, the value changes in memory while the scope stays "project".
    // saveUserConfig() selects by the user scope, so this change is missing from the file and the
    // project's false applies again at the next start.
    config.setValue(config.getEntry("resetOnStart", "progress"), true);
    // A key that no file has claimed goes to the "user" scope when code sets it, and this is what
    // gets it saved.
    config.setValue("lastLevel", "forest", "progress");
    ASSERT_TRUE(config.saveUserConfig());

    EXPECT_EQ(KRN::Test::readFile(options), "<root>\n\t<progress>\n\t\t<lastLevel value=\"forest\" />\n\t</progress>\n</root>\n");
    EXPECT_STREQ(config.getEntry("resetOnStart", "progress")->scope().c_str(), "project");
    EXPECT_TRUE(config.getValue<bool>(config.getEntry("resetOnStart", "progress")));
}

TEST_F(Configuration, ShowAndPersistentFollowTheLatestClaimOnlyWhileUnbound)
{
    config.init();
    config.createEntry("a", "g", FixedSymbol(), false, true);
    // The same key and group give the existing entry, whose flags are replaced: show goes from
    // false to true, persistent from true to false.
    ConfigurationManager::Entry* entry = config.createEntry("a", "g", FixedSymbol(), true, false);
    EXPECT_TRUE(entry->show());
    EXPECT_FALSE(entry->persistent());

    config.addConfigurationProperty("scale", "Display.scale", &display, "g", false, true);
    // The binding has fixed the flags at show false and persistent true, so this later claim with
    // the opposite flags changes neither.
    entry = config.createEntry("scale", "g", FixedSymbol(), true, false);
    EXPECT_FALSE(entry->show());
    EXPECT_TRUE(entry->persistent());
}

// ---- Reading files ----------------------------------------------------

TEST_F(Configuration, LeafAttributesGiveValueAndShow)
{
    config.init();
    // A missing "show" attribute shows the entry, as does "true". The empty text, "false" and the
    // unknown word "yes" hide it, so a typing error in the attribute hides a setting and does not
    // reveal it.
    config.loadSceneFile(scene("project.config.xml", R"(<root>
        <editor>
            <noValue/>
            <hiddenEmpty value="1" show=""/>
            <hiddenFalse value="2" show="false"/>
            <shownTrue value="3" show="true"/>
            <shownByDefault value="4"/>
            <hiddenByTypo value="5" show="yes"/>
        </editor>
    </root>)")
                             .c_str(),
                         scope("project"));
    struct Case {
        const char* key;
        const char* value;
        bool show;
    };
    for (const Case& c : {Case{"noValue", "", true}, Case{"hiddenEmpty", "1", false}, Case{"hiddenFalse", "2", false},
                          Case{"shownTrue", "3", true}, Case{"shownByDefault", "4", true},
                          Case{"hiddenByTypo", "5", false}}) {
        ConfigurationManager::Entry* entry = config.getEntry(c.key, "editor");
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(entry->text(), c.value) << c.key;
        EXPECT_EQ(entry->show(), c.show) << c.key;
    }
}

TEST_F(Configuration, GroupsAreFlatAndATopLevelRootElementIsTheRootGroup)
{
    config.init();
    // An element with children is a group and one without is a value. A nested group is stored
    // under its own name alone: "c" is found in "b", and "a" knows nothing of it. Two groups of
    // the same name at different depths would thus share their entries.
    config.loadSceneFile(scene("project.config.xml", R"(<root>
        <a><b><c value="deep"/></b><d value="shallow"/></a>
        <root><seed value="7"/></root>
        <top value="here"/>
    </root>)")
                             .c_str(),
                         scope("project"));
    ASSERT_NE(config.getGroup("a"), nullptr);
    ASSERT_NE(config.getGroup("b"), nullptr);
    EXPECT_EQ(text("c", "b"), "deep");
    EXPECT_EQ(config.getEntry("c", "a"), nullptr);
    EXPECT_EQ(text("d", "a"), "shallow");
    EXPECT_EQ(text("seed", nullptr), "7");
    EXPECT_EQ(text("top", nullptr), "here");
    EXPECT_EQ(config.getGroup("root"), config.rootGroup());
    // Looking up a missing group or a key in it gives null and creates nothing, so callers can
    // probe for settings freely.
    EXPECT_EQ(config.getGroup("missing"), nullptr);
    EXPECT_EQ(config.getEntry("c", "missing"), nullptr);
}

TEST_F(Configuration, AMissingSceneFileIsSkipped)
{
    config.init();
    EXPECT_FALSE(config.loadSceneFile((folder + "/nothing.config.xml").c_str(), scope("level")));
    // The root group exists from init() on, which is why one group is counted although nothing was
    // read.
    EXPECT_EQ(config.rootGroup()->entries().size(), 0u);
    EXPECT_EQ(config.groups().size(), 1u);
}

TEST_F(Configuration, AMalformedSceneFileOutsideTheShippedDataIsReportedAndAppliesNothing)
{
    config.init();
    std::string path = scene("user.config.xml", R"(<root><rendering><fullscreen value="false"/></rendering><broken></root>)");
    // The last argument marks the file as not part of the shipped data, so a parse error is logged
    // and the call returns false. The "rendering" part before the error is well formed, yet it is
    // not applied: a file counts as a whole or not at all.
    EXPECT_FALSE(config.loadSceneFile(path.c_str(), scope("level"), false));
    EXPECT_EQ(config.getGroup("rendering"), nullptr);
    EXPECT_NE(log().find("Configuration file '" + path + "' is not well-formed XML"), std::string::npos) << log();
}

TEST_F(Configuration, AMalformedShippedSceneFileStopsWithTheParseErrorNamingTheFile)
{
    std::string path = scene("project.config.xml", R"(<root><rendering><fullscreen value="false"/><broken></root>)");
    // The scope is followed by no flag here, so the file is treated as shipped data and the error
    // ends the program. EXPECT_DEATH runs the call in a child process and matches what that writes
    // to stderr against a regular expression, hence the escaped dots; ".*" covers the temporary
    // folder.
    EXPECT_DEATH(config.loadSceneFile(path.c_str(), scope("project")), "Error parsing file '.*project\\.config\\.xml'");
}

// ---- Bindings ---------------------------------------------------------

TEST_F(Configuration, ABindingTakesTheTextReadBeforeItAndANewOneResetsToTheDefault)
{
    // Two of the three keys have text before anything is bound. init() stores it in unbound
    // entries, and the bindings below hand it to the object.
    KRN::Test::writeFile(options, R"(<root><screen><size value="1280 720"/><scale value="-3"/></screen></root>)");
    config.init();
    // Set to the opposite of the registered default, so that the reset by the binding shows.
    display.fullscreen = false;

    config.addConfigurationProperty("size", "Display.size", &display, "screen", true, true);
    config.addConfigurationProperty("scale", "Display.scale", &display, "screen", true, true);
    config.addConfigurationProperty("fullscreen", "Display.fullscreen", &display, "screen", true, true);

    EXPECT_EQ(display.size, V2u(1280, 720));
    EXPECT_EQ(display.scale(), 0.0f); // through the setter, which clamps
    EXPECT_TRUE(display.fullscreen);  // no value before: the property's default
    ConfigurationManager::Entry* entry = config.getEntry("fullscreen", "screen");
    ASSERT_NE(entry, nullptr);
    // A default is nobody's claim: the entry has no scope, is left out of a save, and can still be
    // claimed by a file or by code.
    EXPECT_TRUE(entry->scope().empty());
    EXPECT_TRUE(entry->persistent());
    EXPECT_EQ(config.getEntry("size", "screen")->binding()->object, &display);
}

TEST_F(Configuration, BoundEntriesReadAndWriteTheLiveProperty)
{
    config.init();
    ConfigurationManager::Entry* size = config.addConfigurationProperty("size", "Display.size", &display, "screen", true, true);
    ConfigurationManager::Entry* scale = config.addConfigurationProperty("scale", "Display.scale", &display, "screen", true, true);
    ASSERT_NE(size, nullptr);
    ASSERT_NE(scale, nullptr);

    // The member is changed behind the manager's back. The reads below must see it at once, so a
    // bound entry cannot rely on text kept from an earlier time.
    display.size = V2u(640, 480);
    EXPECT_EQ(config.getValue<std::string>(size), "640 480");
    EXPECT_EQ(config.getValue<V2u>(size), V2u(640, 480));
    // Another type goes through the text instead of the property's memory.
    EXPECT_EQ(config.getValue<V2f>(size), V2f(640.0f, 480.0f));
    // A single float read from "640 480" takes the first number and ignores the rest.
    EXPECT_EQ(config.getValue<float>(size), 640.0f);

    // Three routes into the same property: a float of its own type, a text, and an int by way of
    // text. The first shows that the setter runs, as -1 ends as 0.
    config.setValue(scale, -1.0f);
    EXPECT_EQ(display.scale(), 0.0f);
    config.setValue(scale, "2.5");
    EXPECT_EQ(display.scale(), 2.5f);
    config.setValue(scale, 3); // an int on a float property: through the text
    EXPECT_EQ(display.scale(), 3.0f);
    // The binding left the entry without a scope, and the first setValue from code claimed it for
    // the user.
    EXPECT_STREQ(scale->scope().c_str(), "user");
}

TEST_F(Configuration, RebindingToTheSameTargetLeavesTheValueAsItIs)
{
    config.init();
    config.addConfigurationProperty("scale", "Display.scale", &display, "screen", true, true);
    // The value has more digits than the three decimals of its text. If binding the same target
    // again went through the text, 0.123456 would become 0.123 and the exact comparison below
    // would fail.
    display.setScale(0.123456f);
    Display other;
    config.addConfigurationProperty("scale", "Display.scale", &display, "screen", true, true);
    EXPECT_EQ(display.scale(), 0.123456f);
    // A new target takes the entry's current text.
    config.addConfigurationProperty("scale", "Display.scale", &other, "screen", true, true);
    // The other object gets the text "0.123". The tolerance of one millionth is much smaller than
    // the 0.000456 lost, so the check also tells that the full value was not copied.
    EXPECT_NEAR(other.scale(), 0.123f, 1e-6f);
}

TEST_F(Configuration, BindingAnUnregisteredPropertyIsReportedAndChangesNothing)
{
    KRN::Test::writeFile(options, R"(<root><rendering><windowSize value="1280 720"/></rendering></root>)");
    config.init();
    // One key has text from the options and the other has none. A failed binding must keep the
    // first as an ordinary unbound entry and must not create the second.
    EXPECT_EQ(config.addConfigurationProperty("windowSize", "Window.windowSize", &display, "rendering", true, true),
              nullptr);
    EXPECT_EQ(config.addConfigurationProperty("vsync", "Window.vsync", &display, "rendering", true, true), nullptr);

    EXPECT_NE(log().find("cannot bind key 'windowSize' of group 'rendering' to property 'Window.windowSize': no "
                         "such property"),
              std::string::npos)
        << log();
    ConfigurationManager::Entry* entry = config.getEntry("windowSize", "rendering");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->binding(), nullptr);
    EXPECT_EQ(entry->text(), "1280 720");
    EXPECT_EQ(config.getEntry("vsync", "rendering"), nullptr);
    // The user's value is not lost: it is written back.
    ASSERT_TRUE(config.saveUserConfig());
    EXPECT_NE(KRN::Test::readFile(options).find("<windowSize value=\"1280 720\" />"), std::string::npos);
}

TEST_F(Configuration, TypedReadsOfAbsentEntriesGiveZero)
{
    config.init();
    // Null, as the group does not exist. The typed reads below accept it and return a zero or
    // empty value, so a caller can chain getValue and getEntry without a check between them.
    const ConfigurationManager::Entry* none = config.getEntry("missing", "nowhere");
    EXPECT_FALSE(config.getValue<bool>(none));
    EXPECT_EQ(config.getValue<int>(none), 0);
    EXPECT_EQ(config.getValue<unsigned int>(none), 0u);
    EXPECT_EQ(config.getValue<float>(none), 0.0f);
    EXPECT_EQ(config.getValue<V2f>(none), V2f(0.0f));
    EXPECT_EQ(config.getValue<V4f>(none), V4f(0.0f));
    EXPECT_EQ(config.getValue<std::string>(none), "");
    EXPECT_EQ(config.getValue<Symbol>(none), EmptySymbol);
    EXPECT_TRUE(config.getValue<FixedSymbol>(none).empty());
    EXPECT_TRUE(config.getValue<std::vector<Symbol>>(none).empty());
}

TEST_F(Configuration, UnboundValuesRoundTripThroughTheirText)
{
    config.init();
    // None of these keys is bound, so each value is turned into text on the way in and parsed on
    // the way out. The type used for reading need not be the one used for writing.
    config.setValue("flag", true, "game");
    config.setValue("ratio", 0.25f, "game");
    config.setValue("name", FixedSymbolize("forest"), "game");
    config.setValue("tags", std::vector<Symbol>{Symbolize("a"), Symbolize("b")}, "game");
    config.setValue("corner", "1 2 3 4", "game");
    config.setValue("count", "-12", "game");

    EXPECT_TRUE(config.getValue<bool>(config.getEntry("flag", "game")));
    EXPECT_EQ(config.getValue<float>(config.getEntry("ratio", "game")), 0.25f);
    EXPECT_EQ(config.getValue<FixedSymbol>(config.getEntry("name", "game")), FixedSymbolize("forest"));
    EXPECT_EQ(config.getValue<Symbol>(config.getEntry("name", "game")), Symbolize("forest"));
    std::vector<Symbol> tags = config.getValue<std::vector<Symbol>>(config.getEntry("tags", "game"));
    EXPECT_EQ(tags, (std::vector<Symbol>{Symbolize("a"), Symbolize("b")}));
    EXPECT_EQ(config.getValue<V4f>(config.getEntry("corner", "game")), V4f(1, 2, 3, 4));
    // Two components are taken from the front of "1 2 3 4", while the V4f above uses all four.
    EXPECT_EQ(config.getValue<V2f>(config.getEntry("corner", "game")), V2f(1, 2));
    EXPECT_EQ(config.getValue<int>(config.getEntry("count", "game")), -12);
    EXPECT_STREQ(config.getEntry("count", "game")->scope().c_str(), "user");
}

TEST_F(Configuration, RemovingAValueDropsItAndItsBinding)
{
    config.init();
    config.addConfigurationProperty("scale", "Display.scale", &display, "screen", true, true);
    config.setValue("seed", "3");
    config.removeValue("scale", "screen");
    config.removeValue("seed", nullptr);
    // Removing an unknown key, or a key of an unknown group, does nothing.
    config.removeValue("never", "screen");
    config.removeValue("never", "nowhere");
    EXPECT_FALSE(config.hasEntry("scale", "screen"));
    EXPECT_FALSE(config.hasEntry("seed"));
    // Only the entry and its link go away; the object keeps its scale.
    EXPECT_EQ(display.scale(), 1.0f);
}

// ---- Options.xml ------------------------------------------------------

TEST_F(Configuration, StartingWithoutOptionsCreatesItWithAnEmptyRoot)
{
    config.init();
    // Creating the file counts as having loaded it. Otherwise saveUserConfig() would refuse to
    // write for the rest of the session.
    EXPECT_TRUE(config.userConfigLoaded());
    // The file is parsed and not compared as text, so only its structure counts: a root element
    // without children.
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(options.c_str()));
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_STREQ(document.RootElement()->Value(), "root");
    EXPECT_EQ(document.RootElement()->FirstChild(), nullptr);
}

TEST_F(Configuration, SavingWritesOnlyUserEntriesSortedWithValueAndShow)
{
    config.init();
    config.loadSceneFile(scene("project.config.xml", R"(<root><sound><volume value="1"/></sound></root>)").c_str(),
                         scope("project"));
    config.setValue("zeta", "z", "sound");
    // Hidden, so the entry is saved with show="false". Shown entries are written without the
    // attribute, since a missing one means shown when the file is read.
    config.setValue("alpha", "a", "sound", FixedSymbol(), false);
    config.setValue("Beta", "b", "sound");
    config.setValue("seed", "42");
    config.setValue("z", "root comes before me");
    config.setValue("gamma", 2.2f, "brightness");
    config.setValue("empty", "", "Zgroup");
    // Neither this entry nor the bound one below belongs to the user, so both are left out. Their
    // groups hold nothing else to save and do not appear as empty elements.
    config.createEntry("unclaimed", "nothing", scope("level"), true, false); // another scope only
    config.addConfigurationProperty("scale", "Display.scale", &display, "runtime", true, true); // no scope yet
    ASSERT_TRUE(config.saveUserConfig());

    // Names sort by character code, capitals first: "Zgroup" before "brightness", "Beta" before
    // "alpha". The entries of the root group stand directly under the root element at the place
    // where "root" sorts, between "brightness" and "sound", so "z" comes before the "sound" group.
    EXPECT_EQ(KRN::Test::readFile(options), "<root>\n"
                                            "\t<Zgroup>\n"
                                            "\t\t<empty value=\"\" />\n"
                                            "\t</Zgroup>\n"
                                            "\t<brightness>\n"
                                            "\t\t<gamma value=\"2.2\" />\n"
                                            "\t</brightness>\n"
                                            "\t<seed value=\"42\" />\n"
                                            "\t<z value=\"root comes before me\" />\n"
                                            "\t<sound>\n"
                                            "\t\t<Beta value=\"b\" />\n"
                                            "\t\t<alpha value=\"a\" show=\"false\" />\n"
                                            "\t\t<zeta value=\"z\" />\n"
                                            "\t</sound>\n"
                                            "</root>\n");
}

TEST_F(Configuration, SavedOptionsReadBackToTheSameEntries)
{
    config.init();
    config.setValue("mouseControls", true, "player", FixedSymbol(), false, false);
    // Holds the characters that XML reserves, including the quote that would end the attribute.
    // They must be escaped in the file and come back unchanged.
    config.setValue("title", "Tarn & \"vale\" <1>", "game");
    config.addConfigurationProperty("scale", "Display.scale", &display, "runtime", true, true);
    // Finer than the three decimals a float shows: saved, it reads back whole.
    config.setValue(config.getEntry("scale", "runtime"), 0.1234567f);
    ASSERT_TRUE(config.saveUserConfig());
    // Shutting down and starting again on the same manager stands for the next run of the program:
    // what is found afterwards has to come from the file.
    config.shutdown();

    // A new object starts at a scale of 1, so the expected 0.1234567 cannot be left over from the
    // first one.
    Display fresh;
    config.init();
    config.addConfigurationProperty("scale", "Display.scale", &fresh, "runtime", true, true);
    EXPECT_EQ(fresh.scale(), 0.1234567f);
    EXPECT_EQ(text("title", "game"), "Tarn & \"vale\" <1>");
    ConfigurationManager::Entry* mouse = config.getEntry("mouseControls", "player");
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(config.getValue<bool>(mouse));
    EXPECT_FALSE(mouse->show());
    EXPECT_STREQ(mouse->scope().c_str(), "user");
}

// A player name in Latin-1 bytes ("Jos\xe9") was saved as it was, and the
// next start found "Options.xml" malformed and dropped every option; an "&"
// after such a byte gained an "amp;" per save. Saved, they read back as
// U+FFFD in their place, and the other options stay.
TEST_F(Configuration, ValuesThatAreNotUtf8SaveIntoOptionsThatReadBack)
{
    config.init();
    config.setValue("player", "Jos\xe9", "game");
    // The space after \xeb also ends the escape; a hex digit there would be read as part of it.
    config.setValue("team", "Zo\xeb & Max", "game");
    config.setValue("flap", "Space", "keyconfig");
    ASSERT_TRUE(config.saveUserConfig());
    // Kept as the measure for the rounds below. Each of them loads and saves once, and the file
    // must stay the same byte for byte, so growth by even one character per save is caught.
    const std::string saved = KRN::Test::readFile(options);
    config.shutdown();

    for (int run = 0; run < 2; ++run) {
        config.init();
        // The three bytes are U+FFFD in UTF-8, one replacement for the one invalid byte.
        EXPECT_EQ(text("player", "game"), "Jos\xef\xbf\xbd");
        EXPECT_EQ(text("team", "game"), "Zo\xef\xbf\xbd & Max");
        EXPECT_EQ(text("flap", "keyconfig"), "Space");
        ASSERT_TRUE(config.saveUserConfig());
        EXPECT_EQ(KRN::Test::readFile(options), saved);
        config.shutdown();
    }
}

TEST_F(Configuration, KeysThatAreNoXmlNamesAreLeftOutSoTheFileStaysReadable)
{
    config.init();
    // An XML name may not contain a space or begin with a digit. Written as elements, these keys
    // would make the file malformed, and the next start would apply none of it, including the
    // valid "flap".
    config.setValue("two words", "x", "keyconfig");
    config.setValue("1st", "x", "keyconfig");
    config.setValue("flap", "Space", "keyconfig");
    // The key is valid but its group is not, so the entry is left out along with the group.
    config.setValue("ok", "y", "bad group");
    ASSERT_TRUE(config.saveUserConfig());
    config.shutdown();

    config.init();
    EXPECT_EQ(text("flap", "keyconfig"), "Space");
    EXPECT_FALSE(config.hasEntry("two words", "keyconfig"));
    EXPECT_NE(log().find("key 'two words' of group 'keyconfig' is not a valid XML name"), std::string::npos);
    EXPECT_NE(log().find("group 'bad group' is not a valid XML name"), std::string::npos);
}

TEST_F(Configuration, AMalformedOptionsFileIsReportedAppliesNothingAndIsKeptUntilTheNextSave)
{
    // "debug" is left open, while "runtime" before it is complete. Neither group may appear, as
    // nothing is applied from a file that does not parse to its end.
    const std::string broken = R"(<root><runtime><timeScale value="0.5"/></runtime><debug><debugStageActive value="true"/></root>)";
    KRN::Test::writeFile(options, broken);
    config.init();

    EXPECT_EQ(config.getGroup("runtime"), nullptr);
    EXPECT_EQ(config.getGroup("debug"), nullptr);
    EXPECT_NE(log().find("Options file '" + options + "' is not well-formed XML"), std::string::npos) << log();
    EXPECT_EQ(KRN::Test::readFile(options), broken);

    // The defaults stand for bound values.
    config.addConfigurationProperty("scale", "Display.scale", &display, "runtime", true, true);
    EXPECT_EQ(display.scale(), 1.0f);

    // The next save of the settings replaces it with a readable file.
    EXPECT_TRUE(config.userConfigLoaded());
    config.setValue("seed", "1");
    ASSERT_TRUE(config.saveUserConfig());
    TiXmlDocument document;
    EXPECT_TRUE(document.LoadFile(options.c_str()));
}

TEST_F(Configuration, AnEmptyOptionsFileCountsAsMalformed)
{
    // An empty file is treated differently from a missing one: it is reported and left as it is,
    // whereas a missing one is created with an empty root.
    KRN::Test::writeFile(options, "");
    config.init();
    EXPECT_NE(log().find("Options file '" + options + "' is not well-formed XML"), std::string::npos) << log();
    EXPECT_EQ(KRN::Test::readFile(options), "");
}

// ---- Level unload and shut-down ----------------------------------------

TEST_F(Configuration, UnloadKeepsPersistentEntriesUnclaimedAndDropsTheRest)
{
    KRN::Test::writeFile(options, R"(<root><runtime><scale value="0.5"/></runtime><progress><last value="x"/></progress></root>)");
    config.init();
    config.addConfigurationProperty("scale", "Display.scale", &display, "runtime", true, true);
    config.setValue("kept", "1", "game", FixedSymbol(), true, true);
    config.setValue("dropped", "2", "game");
    config.setValue("seed", "3");

    // With true, persistent entries survive. "scale" was bound as persistent and "kept" was set
    // so; "dropped" and "seed" were set without the flag, and "last" came from the file, so these
    // three go.
    config.clear(true);

    EXPECT_FALSE(config.userConfigLoaded());
    ConfigurationManager::Entry* scale = config.getEntry("scale", "runtime");
    ASSERT_NE(scale, nullptr);
    // Without a scope the entry is open again, so a file of the next level can claim it although
    // the user held it before.
    EXPECT_TRUE(scale->scope().empty());
    EXPECT_NE(scale->binding(), nullptr);
    EXPECT_EQ(display.scale(), 0.5f);
    ASSERT_NE(config.getEntry("kept", "game"), nullptr);
    EXPECT_EQ(text("kept", "game"), "1");
    EXPECT_FALSE(config.hasEntry("dropped", "game"));
    EXPECT_EQ(config.getGroup("progress"), nullptr);
    EXPECT_NE(config.getGroup("root"), nullptr); // the root group stays, even empty
    EXPECT_FALSE(config.hasEntry("seed"));

    // Between unload and the next load's options, saving writes nothing.
    const std::string before = KRN::Test::readFile(options);
    EXPECT_FALSE(config.saveUserConfig());
    EXPECT_EQ(KRN::Test::readFile(options), before);

    // With false nothing is spared: persistent entries, bindings and even the root group are gone.
    config.clear(false);
    EXPECT_TRUE(config.groups().empty());
    EXPECT_FALSE(config.hasEntry("kept", "game"));
}

// A level load reads the project's file before the user's: the project
// claims the unloaded bound entry first, and the user's value then takes it
// back, so the user's setting stays in force and is saved again.
TEST_F(Configuration, TheNextLoadGivesABoundEntryTheUsersValueOverTheProjectFile)
{
    KRN::Test::writeFile(options, R"(<root><runtime><scale value="0.5"/></runtime></root>)");
    config.init();
    config.addConfigurationProperty("scale", "Display.scale", &display, "runtime", true, true);
    EXPECT_EQ(display.scale(), 0.5f);

    config.clear(true);
    const std::string project = scene("project.config.xml", R"(<root><runtime><scale value="2"/></runtime></root>)");
    config.loadSceneFile(project.c_str(), scope("project"));
    // The entry is still bound, so the project's value reaches the object as soon as the file is
    // read and stays there until the options are loaded.
    EXPECT_EQ(display.scale(), 2.0f);
    config.loadUserConfig();
    EXPECT_EQ(display.scale(), 0.5f);
    EXPECT_STREQ(config.getEntry("scale", "runtime")->scope().c_str(), "user");
    EXPECT_TRUE(config.isXmlEntry("scale", "runtime"));
    ASSERT_TRUE(config.saveUserConfig());
    EXPECT_NE(KRN::Test::readFile(options).find("<scale value=\"0.5\" />"), std::string::npos)
        << KRN::Test::readFile(options);

    // Without the user's value, the project's applies.
    KRN::Test::writeFile(options, "<root />");
    config.clear(true);
    config.loadSceneFile(project.c_str(), scope("project"));
    config.loadUserConfig();
    EXPECT_EQ(display.scale(), 2.0f);
    EXPECT_STREQ(config.getEntry("scale", "runtime")->scope().c_str(), "project");
}

// The settings the user applies are claimed for the user whatever set the
// key before (the project's default, the options read at start, the last
// choice), as often as the user applies them, and read back at the next
// start over the project's default.
TEST_F(Configuration, TheUsersChoiceTakesAnyKeyEveryTimeAndIsReadBackOverTheProjectsDefault)
{
    const std::string project =
        scene("project.config.xml", R"(<root><rendering><effects value="false"/></rendering></root>)");
    KRN::Test::writeFile(options, R"(<root><sound><music value="0.7"/></sound></root>)");
    config.init();
    config.loadSceneFile(project.c_str(), scope("project"));
    config.loadUserConfig();
    ASSERT_STREQ(config.getEntry("effects", "rendering")->scope().c_str(), "project");

    // The values are chosen so that every round changes both settings: effects from false to true,
    // false and true, music from 0.7 to 0.4, 0.2 and 0.9. A refused call could not pass by chance.
    for (const auto& [effects, music] : {std::pair{true, 0.4f}, std::pair{false, 0.2f}, std::pair{true, 0.9f}}) {
        // Naming the user scope takes the key whoever holds it, unlike a file's scope, which gets
        // null for a claimed key. It also moves "effects" from the project to the user, so that it
        // is saved.
        EXPECT_NE(config.setValue("effects", effects, "rendering", scope("user")), nullptr) << effects;
        EXPECT_NE(config.setValue("music", music, "sound", scope("user")), nullptr) << music;
        ASSERT_TRUE(config.saveUserConfig());
        EXPECT_EQ(config.getValue<bool>(config.getEntry("effects", "rendering")), effects);
        EXPECT_FLOAT_EQ(config.getValue<float>(config.getEntry("music", "sound")), music);
    }
    // Files still keep what they claimed first against later files.
    EXPECT_EQ(config.setValue("effects", "false", "rendering", scope("level")), nullptr);

    // The next start: the options first, then a level's files, then the options again.
    config.shutdown();
    config.init();
    // init() has already claimed "effects" for the user, so the project's false is refused here.
    config.loadSceneFile(project.c_str(), scope("project"));
    config.loadUserConfig();
    EXPECT_TRUE(config.getValue<bool>(config.getEntry("effects", "rendering")));
    EXPECT_FLOAT_EQ(config.getValue<float>(config.getEntry("music", "sound")), 0.9f);
    EXPECT_STREQ(config.getEntry("effects", "rendering")->scope().c_str(), "user");
}

TEST_F(Configuration, SavingAScopeWritesOnlyThatScopesEntriesIntoTheGivenElement)
{
    config.init();
    config.loadSceneFile(
        scene("forest.config.xml", R"(<root><camera1><size value="10 5"/></camera1><lod value="2"/></root>)").c_str(),
        scope("forest"));
    // Belongs to another scope and must be missing from the output, group included.
    config.setValue("bpm", "100", "music", scope("project"), true, false);
    TiXmlDocument document;
    TiXmlElement* root = new TiXmlElement("root");
    // The document takes ownership of the element and deletes it at the end of the test, so root
    // must not be deleted here.
    document.LinkEndChild(root);
    config.saveToXml(root, scope("forest"));
    TiXmlPrinter printer;
    // Without indents and line breaks the output is a single line that can be compared directly.
    // "camera1" precedes "lod" because the root group's entries are placed where the name "root"
    // sorts.
    printer.SetIndent("");
    printer.SetLineBreak("");
    document.Accept(&printer);
    EXPECT_STREQ(printer.CStr(), R"(<root><camera1><size value="10 5" /></camera1><lod value="2" /></root>)");
}
