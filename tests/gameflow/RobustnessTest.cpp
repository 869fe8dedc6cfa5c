// Broken scene files: cut off, or with nonsense in their attributes. A user
// package's file is reported and skipped whole; the game's own data stops
// the program with the parse error.
#include "gameflow/LevelFixture.h"

#include "common/NoticeRecorder.h"
#include "core/ConfigurationManager.h"
#include "core/NodeManager.h"
#include "core/TemplateManager.h"

#include <set>

namespace KRN::Test {

namespace {

// Every prefix of the text that ends at an element boundary (after each '>'),
// the empty one included, but not the whole text.
std::vector<std::string> truncatedPrefixes(const std::string& text)
{
    std::vector<std::string> prefixes{""};
    for (size_t at = text.find('>'); at != std::string::npos; at = text.find('>', at + 1)) {
        // With only white space left, the prefix would be the complete document, which loads
        // without a message and so must not be tested as broken. For "<a><b/></a>\n" the result is
        // "", "<a>" and "<a><b/>".
        if (text.find_first_not_of(" \t\n", at + 1) == std::string::npos)
            break; // the rest is the whole document
        prefixes.push_back(text.substr(0, at + 1));
    }
    return prefixes;
}

// The test looks up "house" and "yard". A cut after the closing tag of "house" leaves that node
// complete in the text, yet it must not appear, because the file counts as a whole.
const char* const ValidObjects = R"(<?xml version="1.0" ?>
<root>
	<node name="house" position="1 2">
		<node name="door" ref="Door">
			<Crate weight="3" />
		</node>
		<Lamp brightness="0.1" />
	</node>
	<node name="yard" />
</root>
)";

// The cut after the first closing node tag holds all of "Door", and the test still expects no such
// template.
const char* const ValidTemplates = R"(<root>
	<node templateName="Door" rotation="1">
		<node name="hinge" />
		<Crate slots="4" />
	</node>
	<node templateName="RedDoor" ref="Door" scale="2 2" />
</root>
)";

// One value sits inside a group and one directly below the root, so the test can look up both
// getEntry("speed", "game") and getEntry("top").
const char* const ValidConfig = R"(<root>
	<game>
		<speed value="3" />
		<mode value="fast" show="false" />
	</game>
	<top value="1" />
</root>
)";

struct FileCase {
    const char* file;
    const char* content;
};

} // namespace

class Robustness : public LevelTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(Robustness, EveryTruncatedPrefixLoadsWithAMessageAndAppliesNothingOfTheFile)
{
    const FileCase& c = GetParam();
    // A level around the broken file that must load whatever happens to it.
    if (std::string(c.file) != "levels/alpha.templates.xml")
        write("levels/alpha.templates.xml", ValidTemplates);
    // In the templates case this "witness" refers to a "Door" that no prefix provides, and the
    // level must still finish loading.
    if (std::string(c.file) != "levels/alpha.objects.xml")
        write("levels/alpha.objects.xml", R"(<root><node name="witness" ref="Door"/></root>)");

    const std::vector<std::string> prefixes = truncatedPrefixes(c.content);
    // Keeps the loop from passing on too few cases. The shortest texts, templates and config, have
    // seven '>' each; the last one ends the search, which leaves six prefixes plus the empty one.
    ASSERT_GT(prefixes.size(), 5u);
    for (const std::string& prefix : prefixes) {
        SCOPED_TRACE("prefix: [" + prefix + "]");
        write(c.file, prefix);
        // Each prefix gets its own log, so a message about an earlier prefix cannot satisfy the
        // search below.
        logger.stop();
        logger.start(true);
        load();
        const std::string text = log();
        EXPECT_NE(text.find(path(c.file)), std::string::npos) << "no message names the file:\n" << text;
        // Nothing of the broken file took effect; the rest of the level did.
        EXPECT_EQ(NodeManager::getNode(FindSymbol("house")), nullptr);
        EXPECT_EQ(NodeManager::getNode(FindSymbol("yard")), nullptr);
        if (std::string(c.file) == "levels/alpha.templates.xml") {
            EXPECT_EQ(Singleton<TemplateManager>::instance()->getNodeTemplate("Door"), nullptr);
        } else {
            EXPECT_NE(Singleton<TemplateManager>::instance()->getNodeTemplate("Door"), nullptr);
        }
        // These two lookups matter in the config case; in the other cases this test writes no
        // config file.
        EXPECT_EQ(Singleton<ConfigurationManager>::instance()->getEntry("speed", "game"), nullptr);
        EXPECT_EQ(Singleton<ConfigurationManager>::instance()->getEntry("top"), nullptr);
        EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneObjectsLoaded);
        // Takes the level down again, so that the node and template lookups of the next round see
        // only what that round loads.
        unload();
    }

    // The whole file loads without a message.
    write(c.file, c.content);
    logger.stop();
    logger.start(true);
    load();
    // The search includes the quotes, as in "Error parsing file '...'", so a log line that
    // mentions the path without quotes does not fail the test.
    EXPECT_EQ(log().find("'" + path(c.file) + "'"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(SceneFiles, Robustness,
                         ::testing::Values(FileCase{"levels/alpha.objects.xml", ValidObjects},
                                           FileCase{"levels/alpha.templates.xml", ValidTemplates},
                                           FileCase{"levels/alpha.config.xml", ValidConfig},
                                           FileCase{"levels/alpha.sync.xml", ValidObjects}),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the path is cut down to the part between its first two
                             // dots: "levels/alpha.objects.xml" becomes "objects.xml" and then
                             // "objects".
                             std::string name = info.param.file;
                             name = name.substr(name.find('.') + 1);
                             return name.substr(0, name.find('.'));
                         });

using CorruptedAttributes = LevelTest;

TEST_F(CorruptedAttributes, NonsenseValuesLoadWithoutHarm)
{
    // Has to exist before load(), since the notices checked below are raised while loading.
    const NoticeRecorder notices;
    // The values are not numbers, not finite or out of range: 1e39 is beyond the largest float
    // (about 3.4e38) and 99999999999 beyond a 32-bit integer. "Loop1" and "Loop2" refer to each
    // other, so neither can ever be completed.
    write("project.templates.xml", R"(<root>
        <node templateName="T" position="x y" rotation="nan"><node name="a" scale="1e39 -1e39"/><Crate weight="inf" slots="99999999999"/></node>
        <node templateName="" ref="T"/>
        <node ref="T"/>
        <node templateName="Loop1" ref="Loop2"/><node templateName="Loop2" ref="Loop1"/>
        <notANode templateName="Odd"/>
    </root>)");
    write("levels/alpha.objects.xml", R"(<root>
        <node name="n1" ref="T" layer="nonsense" position="1 2 3 4 5" deleted="maybe"/>
        <node name="n2" ref="" rotation=""><Crate/></node>
        <node name="n4" rotation=""><Bogus value="1"/><Crate size="a b" name=""/></node>
        <node name="../../etc" ref="Loop1"/>
        <node name="n3" ref="T"><node name="a" ref="T"/><node name="a"/><Crate/><Crate/></node>
        <node/>
        <thing name="odd"/>
    </root>)");
    write("project.stats.xml", R"(<root><componentCounts><Crate count="-1"/><Lamp count="huge"/></componentCounts><nodeCount count="abc" other="1"/></root>)");
    load();

    // Nonsense in an attribute does not cost the node: "n1" and "n3" are still made.
    ASSERT_NE(NodeManager::getNode(FindSymbol("n1")), nullptr);
    ASSERT_NE(NodeManager::getNode(FindSymbol("n3")), nullptr);
    EXPECT_EQ(Singleton<TemplateManager>::instance()->getNodeTemplate("Loop1"), nullptr);
    EXPECT_EQ(Singleton<TemplateManager>::instance()->getNodeTemplate("Odd"), nullptr);
    // The level makes only a handful of nodes, so this size counts places, not live nodes. The
    // node count "abc" in the statistics does not change it.
    EXPECT_EQ(NodeManager::nodes().size(), 15000u);
    // A set, because neither the order of the notices nor repeats of the same text matter here.
    std::set<std::string> notes;
    for (const auto& n : notices.notices())
        notes.insert(n.text);
    EXPECT_TRUE(notes.count("Component Bogus does not exist!"));
    EXPECT_TRUE(notes.count("template Loop1 not found (reqested by ../../etc)"));
    const std::string text = log();
    EXPECT_NE(text.find("missing template Loop1"), std::string::npos) << text;
    EXPECT_NE(text.find("missing template Loop2"), std::string::npos) << text;

    // The level saves and loads again.
    ASSERT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    unload();
    load();
    EXPECT_NE(NodeManager::getNode(FindSymbol("n3")), nullptr);
}

using ShippedData = LevelTest;

TEST_F(ShippedData, AMalformedFileOfTheGamesOwnDataStopsWithTheParseError)
{
    // In this style GoogleTest starts the test program anew for the death check instead of only
    // forking it, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    makeShipped();
    write("levels/alpha.objects.xml", R"(<root><node name="house">)");
    // The pattern is matched against the error output of the dying process; ".*" skips the test's
    // temporary folder.
    EXPECT_DEATH(load(), "Error parsing file '.*alpha.objects.xml'");
}

// The counterpart of the test above: shipped data as such loads, so the stop there comes from the
// malformed file.
TEST_F(ShippedData, WellFormedShippedDataLoads)
{
    makeShipped();
    write("levels/alpha.objects.xml", R"(<root><node name="house"/></root>)");
    load();
    EXPECT_NE(NodeManager::getNode(FindSymbol("house")), nullptr);
}

} // namespace KRN::Test
