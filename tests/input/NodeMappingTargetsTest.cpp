/*
 * Checks how mapping targets reach real scene nodes, using a root with one child that carries a
 * Door named "front". Paths are resolved into a node handle plus component and property names, and
 * those are then used to write the door's bool. Since targets are kept as handles, a node may be
 * destroyed between resolving and delivery.
 */
#include "core/scene/SceneFixture.h"

#include "input/MappingManager.h"
#include "input/NodeMappingTargets.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class NodeMappingTargetsTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        root = node("root");
        player = child(root, "player");
        door = add<Door>(player);
        door->setName(Symbolize("front"));
        root->callInit(nullptr);
    }

    NodeMappingTargets& targets = NodeMappingTargets::instance();
    Node* root = nullptr;
    Node* player = nullptr;
    Door* door = nullptr;
};

struct Hits {
    int calls = 0;
    void on(void*) { ++calls; }
};

} // namespace

TEST_F(NodeMappingTargetsTest, SceneStartInstallsTheTargets)
{
    EXPECT_EQ(Singleton<MappingManager>::instance()->targets(), &targets);
}

TEST_F(NodeMappingTargetsTest, PathResolvesToABoolPropertyOfAComponent)
{
    NodePropertyTriple target;
    // The path walks from the given node to its child, picks the Door by class and by the name in
    // parentheses, and ends in the property. A wrong node or component name makes it fail, as the
    // checks below show.
    ASSERT_TRUE(targets.resolvePropertyPath(root, "owner.player:Door(front)/open", target));
    EXPECT_EQ(target.node, player->handle);
    EXPECT_EQ(target.componentClass, FixedSymbolize("Door"));
    EXPECT_EQ(target.componentName, FixedSymbolize("front"));
    EXPECT_EQ(target.property, FixedSymbolize("open"));
    targets.setBool(target, true);
    EXPECT_TRUE(door->open);
    targets.setBool(target, false);
    EXPECT_FALSE(door->open);

    EXPECT_FALSE(targets.resolvePropertyPath(root, "owner.player:Door/angle", target)); // not a bool
    EXPECT_FALSE(targets.resolvePropertyPath(root, "owner.nobody:Door/open", target));
    EXPECT_FALSE(targets.resolvePropertyPath(root, "owner.player:Door(back)/open", target));
}

TEST_F(NodeMappingTargetsTest, GoneNodeReceivesNothing)
{
    Hits hits;
    Singleton<EventManager>::instance()->getEvent(player, "flapPressed")->connectMethod<Hits, &Hits::on>(&hits);
    // The handle is taken while the node is alive and used again after it is destroyed, when both
    // calls must do nothing.
    const PoolHandle handle = targets.handleOf(player);
    targets.sendEvent(handle, Symbolize("flapPressed"), nullptr);
    EXPECT_EQ(hits.calls, 1);
    NodePropertyTriple target{handle, FixedSymbolize("Door"), FixedSymbol(), FixedSymbolize("open")};
    NodeManager::destroy(player, false);
    targets.sendEvent(handle, Symbolize("flapPressed"), nullptr);
    targets.setBool(target, true);
    EXPECT_EQ(hits.calls, 1);
    // The connection points at the local hits object, so it must be dropped before the test
    // returns.
    Singleton<EventManager>::instance()->clear();
}
