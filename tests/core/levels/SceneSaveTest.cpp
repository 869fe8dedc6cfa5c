// The editor's scene save writes back what the level read: nothing it could
// not read is replaced, nothing it read is lost or reordered.
#include "core/levels/LevelFixture.h"

#include "common/TestSupport.h"
#include "core/NodeManager.h"

namespace KRN::Test {

namespace {

std::string fixture(const char* name) { return readFile(testDir() + "/core/levels/fixtures/" + name); }

std::vector<std::string> childNames(const char* fullName)
{
    std::vector<std::string> names;
    if (Node* node = NodeManager::getNode(FindSymbol(fullName)))
        for (Node* child : node->children())
            names.push_back(child->name().c_str());
    return names;
}

} // namespace

class SceneSave : public LevelTest {
protected:
    void saveAndReload()
    {
        EXPECT_TRUE(Singleton<SceneManager>::instance()->saveScene(m_state.get())) << log();
        unload();
        load();
    }
};

// A level file skipped at load as malformed is the user's work: the save
// leaves it as it is, says so and reports the failure; the other files are
// still written.
TEST_F(SceneSave, AFileThatCouldNotBeReadIsNotOverwritten)
{
    const std::string broken = fixture("unclosed.objects.xml");
    write("levels/alpha.objects.xml", broken);
    write("project.objects.xml", R"(<root><node name="hud"/></root>)");
    load();
    NodeManager::getNode(FindSymbol("hud"))->savedDef()->position = V2f(5, 5);

    EXPECT_FALSE(Singleton<SceneManager>::instance()->saveScene(m_state.get()));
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
    EXPECT_TRUE(Singleton<SceneManager>::instance()->saveScene(m_state.get()));
}

// A node whose template no file defines is written back as it was read: its
// reference, its attributes and its children.
TEST_F(SceneSave, ANodeWhoseTemplateIsMissingIsSavedAsItWasRead)
{
    write("levels/alpha.objects.xml", fixture("missing-template.objects.xml"));
    load();
    saveAndReload();
    EXPECT_EQ(read("levels/alpha.objects.xml"), fixture("missing-template.objects.xml"));
    EXPECT_EQ(describeTree().rfind("house [level]", 0), 0u) << describeTree();
}

// An instance's own children keep their places among the template's: the
// order a, b, c, d comes back as it was (not c, a, b), and a child made from
// another template is not dropped for having nothing of its own.
TEST_F(SceneSave, AnInstancesExtraChildrenKeepTheirOrder)
{
    write("levels/alpha.templates.xml", fixture("extra-child-order.templates.xml"));
    write("levels/alpha.objects.xml", fixture("extra-child-order.objects.xml"));
    load();
    const std::vector<std::string> order{"a", "b", "c", "d"};
    ASSERT_EQ(childNames("shelf"), order);
    const std::string before = describeTree();
    saveAndReload();
    EXPECT_EQ(childNames("shelf"), order) << read("levels/alpha.objects.xml");
    EXPECT_EQ(describeTree(), before);
}

} // namespace KRN::Test
