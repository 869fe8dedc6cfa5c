// A level that holds more than the engine's pools make room for: a user
// package's level loads what fits and says what it left out; the game's own
// data stops with the pool's message, as its statistics must fit.
#include "gameflow/LevelFixture.h"

#include "common/TestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/NodeManager.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace KRN::Test {

namespace {

std::string fixture(const char* name) { return readFile(testDir() + "/gameflow/fixtures/" + name); }

} // namespace

using ContentLimits = LevelTest;

// 101 components of a class without a statistics entry: its pool holds 100.
TEST_F(ContentLimits, ComponentsPastAFullPoolAreLeftOutOfAUserLevel)
{
    write("levels/alpha.objects.xml", fixture("101-crates.objects.xml"));
    load();
    Node* store = NodeManager::getNode(FindSymbol("store"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->components().size(), 100u);
    EXPECT_NE(log().find("More Crate components than the level's statistics make room for (100): the rest are "
                         "left out"),
              std::string::npos)
        << log();
}

TEST_F(ContentLimits, AFullPoolStopsTheGameOnItsOwnData)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    makeShipped();
    write("levels/alpha.objects.xml", fixture("101-crates.objects.xml"));
    EXPECT_DEATH(load(), "Seems you added lots of new Crate components");
}

// Templates that each hold two instances of the one before double with every
// level: 24 levels in 2 KB would make 33 million nodes. A template that would
// make more nodes than the node pool holds (150 here) is not built, and the
// load goes on at once.
TEST_F(ContentLimits, TemplatesThatWouldOutgrowTheNodePoolAreNotBuilt)
{
    write("project.stats.xml", fixture("small.stats.xml"));
    write("levels/alpha.templates.xml", fixture("doubling.templates.xml"));
    load();
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    EXPECT_NE(templates->getNodeTemplate("T6"), nullptr); // 127 nodes
    EXPECT_EQ(templates->getNodeTemplate("T7"), nullptr); // 255
    EXPECT_EQ(templates->getNodeTemplate("T24"), nullptr);
    EXPECT_NE(log().find("Template T7 would make more nodes than the node pool holds (150); it is not built"),
              std::string::npos)
        << log();
    EXPECT_EQ(log().find("Template T8 would"), std::string::npos) << "T8 misses its parent T7";
}

// Two instances of a 127-node template in a pool of 150 nodes.
TEST_F(ContentLimits, NodesPastAFullNodePoolAreLeftOutOfAUserLevel)
{
    write("project.stats.xml", fixture("small.stats.xml"));
    write("levels/alpha.templates.xml", fixture("doubling.templates.xml"));
    write("levels/alpha.objects.xml", fixture("two-big-instances.objects.xml"));
    load();
    EXPECT_EQ(NodeManager::numNodes(), NodeManager::nodes().size());
    EXPECT_NE(log().find("More nodes than the node pool holds (150): the rest are left out"), std::string::npos)
        << log();
    unload();
    EXPECT_EQ(NodeManager::numNodes(), 0u);
}

// Every camera keeps a task: five camera groups and a task pool of four
// slots, one of them for the director's camera.
TEST_F(ContentLimits, CamerasPastTheTaskPoolAreLeftOutOfAUserLevel)
{
    Singleton<TaskManager>::instance()->init(4);
    write("levels/alpha.config.xml", fixture("five-cameras.config.xml"));
    load();
    RenderManager* render = Singleton<RenderManager>::instance();
    for (const char* name : {"camera1", "camera2", "camera3"})
        EXPECT_NE(render->getCamera(name), nullptr) << name;
    EXPECT_EQ(render->getCamera("camera4"), nullptr);
    EXPECT_EQ(render->getCamera("camera5"), nullptr);
    EXPECT_NE(render->directorsCam(), nullptr);
    EXPECT_NE(log().find("More camera groups than the task pool holds (4): camera4 and the ones after it are left out"),
              std::string::npos)
        << log();
}

TEST_F(ContentLimits, AFullTaskPoolStopsTheGameOnItsOwnData)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    makeShipped();
    Singleton<TaskManager>::instance()->init(4);
    write("levels/alpha.config.xml", fixture("five-cameras.config.xml"));
    EXPECT_DEATH(load(), "Pool is full");
}

} // namespace KRN::Test
