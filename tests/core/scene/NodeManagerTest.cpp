/*
 * Covers the node pool and what is built on it: handles, immediate and queued destruction, depth
 * ranges, XML loading and saving, property access by name, and area queries. A node sits in a
 * reusable pool slot, and its handle joins the slot's index with a generation, so a handle to an
 * earlier occupant can be told apart. Direct destruction frees the slot at once, while queued
 * nodes go at the next update. Partitioning gives each root a depth range and divides it among the
 * root's subtree, which the tests read back from the sprites.
 */
#include "core/scene/SceneFixture.h"

#include <tinyxml.h>

using namespace KRN;
using namespace KRN::Test;

namespace {

using NodeManagerTest = SceneTest;

// The node needs at least one component and the first must be a Sprite: front() on an empty list
// is undefined, and the cast is not checked.
float z(Node* n) { return static_cast<Sprite*>(n->components().front())->layerZ; }

} // namespace

TEST_F(NodeManagerTest, OldHandleGoesStaleEvenWhenTheSlotIsReused)
{
    Node* first = node("first");
    const PoolHandle old = first->handle;
    NodeManager::destroy(first, false);
    EXPECT_EQ(NodeManager::getNode(old), nullptr);
    Node* second = node("second");
    // The new node has the same index, so only the generation keeps the old handle from reaching
    // it.
    EXPECT_EQ(second->handle.index(), old.index());
    EXPECT_EQ(NodeManager::getNode(old), nullptr);
    EXPECT_EQ(NodeManager::getNode(second->handle), second);
    EXPECT_FALSE(NodeManager::isValid(PoolHandle()));
}

TEST_F(NodeManagerTest, GenerationWrapsPastZero)
{
    // This is the largest 32-bit unsigned value, so the next step would wrap to 0. That value is
    // passed over and the node gets 1, since a generation of 0 is what a cleared handle has.
    NodeManager::setGeneration(4294967295u);
    Node* n = node("n");
    EXPECT_EQ(n->handle.generation(), 1u);
    EXPECT_EQ(NodeManager::getNode(n->handle), n);
}

TEST_F(NodeManagerTest, DestroyOnlyIfRootSparesChildren)
{
    Node* root = node("root");
    Node* kid = child(root, "kid");
    Node* grandchild = child(kid, "grandchild");
    const PoolHandle g = grandchild->handle;
    // With true, only a node without a parent is destroyed. The kid has one, so nothing happens.
    NodeManager::destroy(kid, true);
    EXPECT_TRUE(NodeManager::isValid(kid->handle));
    NodeManager::destroy(kid, false);
    // Destroying the kid also takes it out of its parent's child list, so the root keeps no
    // pointer to a freed slot.
    EXPECT_TRUE(root->children().empty());
    EXPECT_FALSE(NodeManager::isValid(g));
    EXPECT_EQ(NodeManager::numNodes(), 1u);
}

TEST_F(NodeManagerTest, QueuedNodeKeepsItsFirstFlag)
{
    Node* n = node("n");
    NodeManager::delayedDestroy(n, true);
    NodeManager::delayedDestroy(n, true);
    // The node is already queued as "only if root", and asking again with false does not make that
    // stronger.
    NodeManager::delayedDestroy(n, false);
    Node* parent = node("parent");
    // The flag is judged when the queue is worked off and not when the node is queued, so a parent
    // gained in between saves the node. Its entry leaves the queue all the same.
    parent->addChild(n->handle);
    NodeManager::update();
    EXPECT_TRUE(NodeManager::isValid(n->handle)); // has a parent now, and only roots go
    EXPECT_EQ(NodeManager::numQueuedDestructions(), 0u);
}

TEST_F(NodeManagerTest, NodeQueuedTwiceIsDestroyedOnce)
{
    Node* root = node("root");
    Node* kid = child(root, "kid");
    add<Door>(kid);
    NodeManager::delayedDestroy(kid, false);
    // Destroying the root takes the kid with it, so the kid is reached both through its own entry
    // and through its parent.
    NodeManager::delayedDestroy(root, false);
    NodeManager::delayedDestroy(kid, false);
    // Another node that was destroyed directly and whose slot a new node took.
    Node* gone = node("gone");
    NodeManager::delayedDestroy(gone, false);
    NodeManager::destroy(gone, false);
    Node* reborn = node("reborn");
    // The queue entry for the destroyed node now names a slot with a new occupant, which must
    // survive the update.
    ASSERT_EQ(reborn, gone);
    const u32 before = NodeManager::numNodes();
    NodeManager::update();
    // The three live nodes are the root, the kid and the reborn one. Two of them go and one stays.
    EXPECT_EQ(NodeManager::numNodes(), before - 2);
    EXPECT_TRUE(NodeManager::isValid(reborn->handle));
    EXPECT_EQ(ComponentManager::numComponents(Door::_info.type), 0u);
    // The pool's free list holds each slot once: filling the pool again works.
    for (u32 i = NodeManager::numNodes(); i < NodeManager::nodes().size(); ++i)
        node("fill");
    EXPECT_EQ(NodeManager::numNodes(), NodeManager::nodes().size());
}

TEST_F(NodeManagerTest, QueuedSlotReusedByANewQueuedNodeStillGoes)
{
    Node* old = node("old");
    NodeManager::delayedDestroy(old, false);
    NodeManager::destroy(old, false);
    Node* fresh = node("fresh");
    ASSERT_EQ(fresh, old);
    // The entry left by the old node names the same slot, but it must not make the queue take the
    // new node for one already listed.
    NodeManager::delayedDestroy(fresh, false);
    const PoolHandle h = fresh->handle;
    NodeManager::update();
    EXPECT_FALSE(NodeManager::isValid(h));
}

TEST_F(NodeManagerTest, DepthRangesFollowSubtreeSizes)
{
    // Roots with 1 and 3 descendants: 6 nodes.
    Node* a = node("a");
    Node* leafA = child(a, "leafA");
    Node* b = node("b");
    Node* b1 = child(b, "b1");
    child(b1, "b11");
    Node* b2 = child(b, "b2");
    // b11 gets no sprite but still counts: ranges follow the number of nodes, not the number of
    // renderers.
    for (Node* n : {a, leafA, b, b1, b2})
        add<Sprite>(n);
    // Each of the six nodes is worth 2 units of depth, so a with its two nodes gets 4 and b with
    // its four gets 8. The factor just below 1 keeps the end of one range from touching the start
    // of the next.
    NodeManager::createOrderedRootNodes();
    ASSERT_EQ(NodeManager::orderedRootNodes(), (std::vector<Node*>{a, b}));
    // a: [0, 4 x 0.999999): its renderer at 0, its leaf from the middle.
    EXPECT_FLOAT_EQ(z(a), 0.0f);
    EXPECT_FLOAT_EQ(z(leafA), 4.0f * 0.999999f / 2.0f);
    // b: [4, 4 + 8 x 0.999999): slice 2; b1 (1 descendant) and b2 (none).
    const float width = 8.0f * 0.999999f;
    const float slice = width / 4.0f;
    EXPECT_FLOAT_EQ(z(b), 4.0f);
    EXPECT_FLOAT_EQ(z(b1), 4.0f + slice);
    // b itself takes the first slice, from 4 to about 6. b1 and its child take two slices, up to
    // about 10, which is where b2 starts.
    EXPECT_FLOAT_EQ(z(b2), 4.0f + slice + 2.0f / 4.0f * width);
}

TEST_F(NodeManagerTest, RenderersShareTheirNodesSlice)
{
    Node* n = node("n");
    Sprite* first = add<Sprite>(n);
    Sprite* second = add<Sprite>(n);
    Node* leaf = child(n, "leaf");
    add<Sprite>(leaf);
    // The node has one descendant, so the range of 4 is cut into two slices of 2. Its two sprites
    // divide the first slice, at 0 and 1, and the leaf starts the second at 2.
    NodeManager::partitionSubTree(n, 1, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(first->layerZ, 0.0f);
    EXPECT_FLOAT_EQ(second->layerZ, 1.0f);
    EXPECT_FLOAT_EQ(z(leaf), 2.0f);
}

TEST_F(NodeManagerTest, SpawnedRootTakesTheSpawnedRange)
{
    Node* spawned = node("spawned");
    add<Sprite>(spawned);
    Node* other = node("other");
    add<Sprite>(other);
    // The list is filled by hand, so only this root is partitioned; the other keeps the depth its
    // sprite had before.
    NodeManager::spawnedRootNodes().push_back(spawned);
    NodeManager::partitionSpawnedNodes();
    EXPECT_FLOAT_EQ(z(spawned), 3.0f);
    EXPECT_FLOAT_EQ(z(other), -1.0f); // untouched
    // Destruction also removes the node from the spawned list, which holds plain pointers that
    // would otherwise dangle.
    NodeManager::destroy(spawned, false);
    EXPECT_TRUE(NodeManager::spawnedRootNodes().empty());
}

// The player's bird on the level's layer: loaded before the level's own
// props, it is drawn in front of them all the same, also after a later
// partition (an edit); once it is gone the others keep theirs.
TEST_F(NodeManagerTest, AFrontRootTakesTheFrontRangeAtEveryPartition)
{
    Node* before = node("before");
    Node* front = node("front");
    Node* wing = child(front, "wing");
    Node* after = node("after");
    for (Node* n : {before, front, wing, after})
        add<Sprite>(n);
    NodeManager::createOrderedRootNodes();
    ASSERT_LT(z(front), z(after)) << "load order";
    // Kept for comparison: moving one root to the front must not shift the ranges of the others.
    const float afterZ = z(after);

    NodeManager::drawInFront(front);
    EXPECT_FLOAT_EQ(z(front), NodeManager::FrontStart);
    // The whole subtree moves with its root and keeps its inner order, the wing ahead of the body
    // but still inside the layer's depth.
    EXPECT_GT(z(wing), z(front));
    EXPECT_LT(z(wing), NodeManager::LayerDepth);
    EXPECT_FLOAT_EQ(z(after), afterZ) << "the others keep their depths";
    EXPECT_LT(z(after), NodeManager::FrontStart);

    NodeManager::drawInFront(front);
    NodeManager::drawInFront(wing); // not a root: nothing
    // Read after the repeated call, so the full partition below has to arrive at the same depth
    // for a root that was asked for twice.
    const float wingZ = z(wing);
    NodeManager::partition();
    EXPECT_FLOAT_EQ(z(front), NodeManager::FrontStart);
    EXPECT_FLOAT_EQ(z(wing), wingZ) << "listed once";
    EXPECT_FLOAT_EQ(z(after), afterZ);

    NodeManager::destroy(front, false);
    // The destroyed root must have left the front list by now, or this pass would work on a freed
    // slot.
    NodeManager::partition();
    EXPECT_LT(z(after), NodeManager::FrontStart);
    EXPECT_LT(z(before), z(after));
}

TEST_F(NodeManagerTest, LoadsChildrenComponentsAndThePivotChild)
{
    TiXmlDocument doc;
    doc.Parse("<node name=\"gate\" position=\"1 2\" layer=\"main\">"
              "<node name=\"pivot\" position=\"3 4\"/><node name=\"pivot\" position=\"9 9\"/>"
              "<node name=\"post\"/><Door open=\"true\" angle=\"1.5\"/><Nonsense/></node>");
    // The first child named "pivot" is not kept as a child: its position becomes the pivot of the
    // gate, in the live node and in the saved definition. An unknown component is reported and
    // skipped, and the rest of the node still loads.
    Node* gate = NodeManager::createFromXml(doc.RootElement(), FixedSymbolize("level"));
    EXPECT_EQ(gate->position(), V2f(1.0f, 2.0f));
    EXPECT_EQ(gate->pivot(), V2f(3.0f, 4.0f));
    EXPECT_EQ(gate->savedDef()->pivot, V2f(3.0f, 4.0f));
    ASSERT_EQ(gate->children().size(), 2u); // the second "pivot" stays a child
    EXPECT_EQ(gate->children()[0]->position(), V2f(9.0f, 9.0f));
    // The post names no layer of its own and takes the gate's.
    EXPECT_EQ(gate->children()[1]->effectiveLayer(), Layer::Main);
    Door* door = static_cast<Door*>(gate->getComponentByType(Door::_info.type));
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->open);
    EXPECT_EQ(gate->initStage(), 2);
    EXPECT_EQ(gate->children()[1]->fullName(), Symbolize("gate.post"));
    ASSERT_FALSE(notifications().empty());
    EXPECT_EQ(notifications().back().text, "Component Nonsense does not exist!");
    // The waiting entry is the node that was read for the pivot. After the update the gate, the
    // second "pivot" and the post are left.
    EXPECT_EQ(NodeManager::numQueuedDestructions(), 1u);
    NodeManager::update();
    EXPECT_EQ(NodeManager::numNodes(), 3u);
}

TEST_F(NodeManagerTest, MissingTemplateIsReported)
{
    TiXmlDocument doc;
    doc.Parse("<node name=\"rock1\" ref=\"Rock\"/>");
    Node* n = NodeManager::createFromXml(doc.RootElement(), FixedSymbolize("level"));
    // A missing template does not stop the load: the node exists, and the report refers to it.
    ASSERT_NE(n, nullptr);
    ASSERT_FALSE(notifications().empty());
    EXPECT_EQ(notifications().back().text, "template Rock not found (reqested by rock1)");
    EXPECT_EQ(notifications().back().node(), n);
    EXPECT_EQ(notifications().back().level, WarnLevel::Error);
    // Saved back as it was read, not lost.
    TiXmlElement root("root");
    EXPECT_TRUE(n->saveToXml(&root, false, false));
    TiXmlPrinter printer;
    // Stream printing leaves out line breaks and indentation, so the output can be compared as a
    // single string.
    printer.SetStreamPrinting();
    root.Accept(&printer);
    EXPECT_STREQ(printer.CStr(), "<root><node name=\"rock1\" ref=\"Rock\" /></root>");
}

TEST_F(NodeManagerTest, SavesOnlyWhatDiffersFromTheDefaults)
{
    TiXmlDocument doc;
    doc.Parse("<node name=\"tree\" position=\"1 0\"><node name=\"leaf\"/></node>");
    Node* tree = NodeManager::createFromXml(doc.RootElement(), FixedSymbolize("level"));
    NodeManager::createOrderedRootNodes();
    TiXmlElement root("root");
    NodeManager::saveToXml(&root, FixedSymbolize("level"), false);
    const TiXmlElement* saved = root.FirstChildElement("node");
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->Attribute("name"), "tree");
    ASSERT_NE(saved->Attribute("position"), nullptr);
    // The rotation was never set and equals the default, so it is not written, while the position
    // differs and is.
    EXPECT_EQ(saved->Attribute("rotation"), nullptr);
    const TiXmlElement* leaf = saved->FirstChildElement("node");
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->Attribute("name"), "leaf");
    EXPECT_EQ(leaf->FirstAttribute()->Next(), nullptr); // only its name

    // A persistent level root goes only into the persistent write.
    tree->savedDef()->persistent = true;
    // The flag is set on the live node as well as on its saved definition, so the two agree when
    // the saves below run.
    tree->setPersistent(true);
    TiXmlElement normal("root"), persistent("root"), project("root");
    NodeManager::saveToXml(&normal, FixedSymbolize("level"), false);
    NodeManager::saveToXml(&persistent, FixedSymbolize("level"), true);
    // The persistent write still filters by level: the tree belongs to "level", so the one for
    // "project" stays empty.
    NodeManager::saveToXml(&project, FixedSymbolize("project"), true);
    EXPECT_EQ(normal.FirstChildElement(), nullptr);
    EXPECT_NE(persistent.FirstChildElement(), nullptr);
    EXPECT_EQ(project.FirstChildElement(), nullptr);
}

TEST_F(NodeManagerTest, DumpWritesTheLiveStateAndFreesItsTree)
{
    Node* root = node("root");
    Node* kid = child(root, "kid");
    Door* door = add<Door>(kid);
    door->open = true;
    // Changed only on the live node, so finding this position in the dump shows that it reads the
    // current state.
    kid->setPosition(V2f(4.0f, 0.0f));
    Node::Def* def = Node::dumpToDef(root, true);
    ASSERT_EQ(def->childDefs.size(), 1u);
    EXPECT_EQ(def->childDefs[0]->position, V2f(4.0f, 0.0f));
    ASSERT_EQ(def->childDefs[0]->componentDefs.size(), 1u);
    EXPECT_EQ(def->childDefs[0]->componentDefs[0]->className, FixedSymbolize("Door"));
    TiXmlElement out("root");
    // The writer reads from the dumped definition, which therefore has to live until this call is
    // done.
    EXPECT_TRUE(Node::dynamicDefToXml(def, &out, false, false));
    const TiXmlElement* kidElement = out.FirstChildElement("node")->FirstChildElement("node");
    ASSERT_NE(kidElement, nullptr);
    EXPECT_NE(kidElement->Attribute("position"), nullptr);
    ASSERT_NE(kidElement->FirstChildElement("Door"), nullptr);
    EXPECT_STREQ(kidElement->FirstChildElement("Door")->Attribute("open"), "true");
    // The dump belongs to the caller. Freeing the top definition covers the child and component
    // definitions below it.
    Node::freeDef(def);
}

TEST_F(NodeManagerTest, PropertyHelpersReachComponentsByClassAndName)
{
    Node* n = node("n");
    n->callInit(nullptr);
    Gate* gate = add<Gate>(n);
    gate->setName(Symbolize("main"));
    float angle = 2.5f;
    // The value is passed by address as untyped data, so the variable must have the property's own
    // type, here float.
    EXPECT_TRUE(n->setPropertyValue("Door", "main", "angle", &angle)); // a Gate is a Door
    EXPECT_FLOAT_EQ(gate->angle, 2.5f);
    float out = 0.0f;
    EXPECT_TRUE(NodeManager::getPropertyValue("n", "Gate", "angle", &out));
    EXPECT_FLOAT_EQ(out, 2.5f);
    // The class matches but no Door is named "side", so the lookup fails instead of falling back
    // to the gate.
    EXPECT_FALSE(n->getPropertyValue("Door", "side", "angle", &out));
    EXPECT_FALSE(n->getPropertyValue("Door", "nothing", &out));
    EXPECT_FALSE(NodeManager::getPropertyValue("missing", "Door", "angle", &out));
    EXPECT_TRUE(n->triggerPropertyCallback("Door", "slam"));
    // "angle" holds a value and is no callback, so there is nothing to trigger; the single slam
    // counted below came from the call before.
    EXPECT_FALSE(n->triggerPropertyCallback("Door", "angle"));
    EXPECT_EQ(gate->slams, 1);
}

TEST_F(NodeManagerTest, AreaQueriesUseWorldBoxes)
{
    Node* a = node("a");
    add<Box>(a)->size = V2f(2.0f, 2.0f);
    // The size is written straight to the field, so the node has to be told that its cached box is
    // out of date.
    a->setLocalBoundingBoxDirty();
    Node* b = node("b");
    add<Box>(b)->size = V2f(2.0f, 2.0f);
    b->setPosition(V2f(10.0f, 0.0f));
    b->setLocalBoundingBoxDirty();
    // A node without a box has no area, and none of the queries below returns it.
    node("empty");
    std::vector<Node*> out;
    NodeManager::getNodesAtPosition(V2f(1.0f, 1.0f), out, nullptr, nullptr, false);
    EXPECT_EQ(out, std::vector<Node*>{a});
    out.clear();
    // The area ends at x = 9 while b stands at 10, so b is found by the extent of its box and not
    // by its position.
    NodeManager::getNodesIntersectingAABB({V2f(0.5f, -5.0f), V2f(9.0f, 5.0f)}, out, nullptr, nullptr, false, true,
                                          false);
    EXPECT_EQ(out, (std::vector<Node*>{a, b}));
    out.clear();
    // Here a box must lie wholly within the area. That holds for a, around the origin, but not for
    // b, which is beyond x = 5.
    NodeManager::getNodesInsideAABB({V2f(-5.0f, -5.0f), V2f(5.0f, 5.0f)}, out, nullptr, nullptr, false, true);
    EXPECT_EQ(out, std::vector<Node*>{a});
}
