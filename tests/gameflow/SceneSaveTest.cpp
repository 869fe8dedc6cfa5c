// The editor's scene save writes back what the level read: nothing it could
// not read is replaced, nothing it read is lost or reordered.
#include "gameflow/LevelFixture.h"

#include "common/ForceFileBytes.h"
#include "common/TestSupport.h"
#include "components/spatial/ForceGrid.h"
#include "core/NodeManager.h"

#include <tinyxml.h>


namespace KRN::Test {

namespace {

std::string saveFixture(const char* name)
{
    return readFile(testDir() + "/gameflow/fixtures/" + name);
}

std::vector<std::string> childNames(const char* fullName)
{
    std::vector<std::string> names;
    if (Node* node = NodeManager::getNode(FindSymbol(fullName)))
        for (Node* child : node->children())
            names.push_back(child->name().c_str());
    return names;
}

// The names of a written node's child nodes, in the order written.
std::vector<std::string> writtenChildren(const TiXmlElement& root)
{
    std::vector<std::string> names;
    const TiXmlElement* node = root.FirstChildElement("node");
    for (const TiXmlElement* child = node ? node->FirstChildElement("node") : nullptr; child;
         child = child->NextSiblingElement("node"))
        names.push_back(child->Attribute("name") ? child->Attribute("name") : "");
    return names;
}

} // namespace

class SceneSave : public LevelTest {
protected:
    void saveAndReload()
    {
        EXPECT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get()))) << log();
        unload();
        load();
    }
};

// A level file skipped at load as malformed is the user's work: the save
// leaves it as it is, says so and reports the failure; the other files are
// still written.
TEST_F(SceneSave, AFileThatCouldNotBeReadIsNotOverwritten)
{
    const std::string broken = saveFixture("unclosed.objects.xml");
    write("levels/alpha.objects.xml", broken);
    write("project.objects.xml", R"(<root><node name="hud"/></root>)");
    load();
    NodeManager::getNode(FindSymbol("hud"))->savedDef()->position = V2f(5, 5);

    EXPECT_FALSE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    EXPECT_EQ(read("levels/alpha.objects.xml"), broken);
    EXPECT_NE(log().find("Scene file '" + path("levels/alpha.objects.xml") +
                         "' could not be read when the level loaded; it is not overwritten"),
              std::string::npos)
        << log();
    EXPECT_NE(read("project.objects.xml").find("position=\"5.0 5.0\""), std::string::npos);

    // Mended outside the game, it is read and saved again by the next load.
    write("levels/alpha.objects.xml", "<root><node name=\"house\" /></root>");
    unload();
    load();
    EXPECT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
}

// A node whose template no file defines is written back as it was read: its
// reference, its attributes and its children.
TEST_F(SceneSave, ANodeWhoseTemplateIsMissingIsSavedAsItWasRead)
{
    write("levels/alpha.objects.xml", saveFixture("missing-template.objects.xml"));
    load();
    saveAndReload();
    EXPECT_EQ(read("levels/alpha.objects.xml"), saveFixture("missing-template.objects.xml"));
    EXPECT_EQ(describeTree().rfind("house [level]", 0), 0u) << describeTree();
}

// An instance's own children keep their places among the template's: the
// order a, b, c, d comes back as it was (not c, a, b), and a child made from
// another template is not dropped for having nothing of its own.
TEST_F(SceneSave, AnInstancesExtraChildrenKeepTheirOrder)
{
    write("levels/alpha.templates.xml", saveFixture("extra-child-order.templates.xml"));
    write("levels/alpha.objects.xml", saveFixture("extra-child-order.objects.xml"));
    load();
    const std::vector<std::string> order{"a", "b", "c", "d"};
    ASSERT_EQ(childNames("shelf"), order);
    const std::string before = describeTree();
    saveAndReload();
    EXPECT_EQ(childNames("shelf"), order) << read("levels/alpha.objects.xml");
    EXPECT_EQ(describeTree(), before);
}

// A save game's dump of the instance writes the same children in the same
// order as the scene save, so both read back as a, b, c, d.
TEST_F(SceneSave, ADumpWritesAnInstancesChildrenAsTheSceneSaveDoes)
{
    write("levels/alpha.templates.xml", saveFixture("extra-child-order.templates.xml"));
    write("levels/alpha.objects.xml", saveFixture("extra-child-order.objects.xml"));
    load();
    Node* shelf = NodeManager::getNode(FindSymbol("shelf"));
    ASSERT_NE(shelf, nullptr);
    TiXmlElement saved("root");
    ASSERT_TRUE(shelf->saveToXml(&saved, false, false));
    TiXmlElement dumped("root");
    Node::Def* dump = Node::dumpToDef(shelf, false);
    EXPECT_TRUE(Node::dynamicDefToXml(dump, &dumped, false, false));
    Node::freeDef(dump);
    EXPECT_EQ(writtenChildren(saved), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(writtenChildren(dumped), writtenChildren(saved));
}

// The wind painted into a level's force grid goes into the level's force
// file when the level is saved; the resource element keeps its cells.
TEST_F(SceneSave, AForceGridsStaticWindIsSavedIntoTheLevelsForceFile)
{
    write("levels/alpha.config.xml",
          R"(<root><camera1><used value="true" /><worldFrame value="0 0 12 6" /></camera1></root>)");
    write("levels/alpha.resources.xml", R"(<root><forcegrid name="staticgrid0" cells="6 3" /></root>)");
    write("levels/alpha.objects.xml", R"(<root><node name="wind"><ForceGrid cellSize="2" /></node></root>)");
    std::vector<V2f> pairs;
    for (int j = 0; j < 18; ++j)
        pairs.emplace_back(float(j), 0.0f);
    write("forcegrids/alpha.bfg", forceFileBytes(pairs));
    load();
    auto* grid = NodeManager::getNode(FindSymbol("wind"))->getComponent<ForceGrid>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->gridSize(), V2u(6, 3)) << log();
    EXPECT_EQ(grid->getForceAt(grid->cellCenter(1, 1), ForceType::staticForce), V2f(7.0f, 0.0f));

    grid->setForceAt(grid->cellCenter(1, 1), V2f(-5.0f, 5.0f), ForceType::staticForce);
    EXPECT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get()))) << log();
    pairs[7] = V2f(-5.0f, 5.0f);
    EXPECT_EQ(read("forcegrids/alpha.bfg"), forceFileBytes(pairs));
    EXPECT_NE(read("levels/alpha.resources.xml").find(R"(<forcegrid name="staticgrid0" cells="6 3" />)"),
              std::string::npos)
        << read("levels/alpha.resources.xml");
    // Read back by the next load.
    unload();
    load();
    grid = NodeManager::getNode(FindSymbol("wind"))->getComponent<ForceGrid>();
    EXPECT_EQ(grid->getForceAt(grid->cellCenter(1, 1), ForceType::staticForce), V2f(-5.0f, 5.0f));
}

} // namespace KRN::Test
