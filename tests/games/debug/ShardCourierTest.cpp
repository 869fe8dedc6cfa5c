// The demo's stand-in for a pedestal's trigger area.
#include "Tarnvale/debug/ShardCourier.h"

#include "components/logic/UniqueObject.h"
#include "components/logic/UniqueObjectContainer.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Initializer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/gameManagement/UniqueObjectManager.h"
#include "core/tasks/TaskManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using KorrinGames::ShardCourier;
using namespace KRN;

namespace {

// Gives each case an empty scene and a reset unique object manager, so objects registered by one
// case cannot be delivered in the next.
class ShardCourierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::recreatePools();
        NodeManager::initScene(16);
        Singleton<TaskManager>::instance()->init(16);
        Singleton<UniqueObjectManager>::instance()->reset();
    }
    // The nodes go first, while the managers their components may have registered with are still
    // as the case left them.
    void TearDown() override
    {
        NodeManager::deleteAll();
        Singleton<UniqueObjectManager>::instance()->reset();
        Singleton<EventManager>::instance()->clear();
    }

    // Reads the first root element only. The document ends with this call, so callers work with
    // the node alone.
    static Node* load(const char* xml)
    {
        TiXmlDocument document;
        document.Parse(xml);
        Node* node = NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
        return node;
    }
    // A unique object of the template "shard" (nodes from scene XML have none).
    static Node* shard(const char* name)
    {
        // The name is pasted in unescaped, so it must hold no quote, ampersand or angle bracket.
        Node* node = load((std::string("<node name=\"") + name + "\"><UniqueObject/></node>").c_str());
        node->getComponent<UniqueObject>()->setTemplateName(FixedSymbolize("shard"));
        return node;
    }
};

TEST_F(ShardCourierTest, HandsTheContainerTheNextObjectNotStoredUntilItIsFull)
{
    // The case calls deliver() itself and updates no components, so the interval plays no part in
    // the result.
    Node* pedestal = load(R"(<node name="pedestal"><UniqueObject/><UniqueObjectContainer templateName="shard" capacity="2"/><ShardCourier interval="0.5"/></node>)");
    Node* a = shard("a");
    Node* other = load(R"(<node name="orb"><UniqueObject/></node>)");
    Node* b = shard("b");
    Node* c = shard("c");
    // Handles are kept so that the lookups after the update go through the node manager and not
    // through pointers taken before it.
    const PoolHandle ha = a->handle, horb = other->handle, hc = c->handle;
    ShardCourier* courier = pedestal->getComponent<ShardCourier>();
    auto* container = pedestal->getComponent<UniqueObjectContainer>();

    EXPECT_EQ(courier->deliver(), a);
    EXPECT_EQ(container->numStoredObjects(), 1u);
    // The task manager has not run yet, so a is still in the scene: the courier has to pass over
    // it because it is stored, not because it is gone.
    EXPECT_EQ(courier->deliver(), b) << "a is stored already; the orb is of another template";
    EXPECT_TRUE(container->full());
    // With both places taken the answer is null, although c is still free.
    EXPECT_EQ(courier->deliver(), nullptr);
    // Taken out at the end of the frame (no save user: a level node only goes dark).
    Singleton<TaskManager>::instance()->update();
    // The stored node still resolves by its handle; it is merely inactive.
    EXPECT_FALSE(NodeManager::getNode(ha)->active());
    EXPECT_EQ(NodeManager::getNode(horb), other);
    EXPECT_EQ(NodeManager::getNode(hc), c);
}

} // namespace
