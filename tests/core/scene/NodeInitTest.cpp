/*
 * Checks how nodes and components climb through the init stages, and how activation, tags, layers
 * and properties then act on live nodes. The scene state sets how far an init call climbs, and
 * Stages components write each step to a shared log that the tests clear between phases. Event
 * tests connect listeners that live on the stack to the shared EventManager, so they clear it
 * before they return.
 */
#include "core/scene/SceneFixture.h"

#include "memory/Poison.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

using NodeInitTest = SceneTest;
using Log = std::vector<std::pair<std::string, int>>;

} // namespace

TEST_F(NodeInitTest, ChildrenRunBeforeTheirParentAndStagesNeverGoBack)
{
    Node* root = node("root");
    Node* a = child(root, "a");
    Node* b = child(a, "b");
    Node* c = child(root, "c");
    // The tree is root with children a and c, and b below a. A walk that takes children first
    // therefore gives b, a, c, root.
    for (Node* n : {root, a, b, c})
        add<Stages>(n);
    setSceneState(SceneManager::SceneObjectsLoaded);
    root->callInit(nullptr);
    // The whole subtree finishes stage 2 before any node enters stage 3, so a stage 3 step can
    // count on every node of the tree having passed stage 2.
    EXPECT_EQ(initLog(), (Log{{"b", 2}, {"a", 2}, {"c", 2}, {"root", 2}, {"b", 3}, {"a", 3}, {"c", 3}, {"root", 3}}));
    EXPECT_EQ(root->initStage(), 3);

    // A lower stage runs nothing on nodes already past it; the same stage runs again.
    initLog().clear();
    root->callInit(nullptr, InitStage::Created, true);
    EXPECT_TRUE(initLog().empty());
    root->callInit(nullptr, InitStage::SceneLoaded, true);
    EXPECT_EQ(initLog().size(), 4u);
    EXPECT_EQ(b->initStage(), 3);
}

TEST_F(NodeInitTest, LowerStageSkipsTheNodeButStillReachesItsChildren)
{
    Node* root = node("root");
    Node* kid = child(root, "kid");
    add<Stages>(root);
    add<Stages>(kid);
    // The false keeps this call to the root alone. The kid stays behind at a lower stage, which is
    // why it still has stage 3 to run below.
    root->callInit(nullptr, InitStage::LevelStarted, false);
    initLog().clear();
    root->callInit(nullptr, InitStage::SceneLoaded, true);
    EXPECT_EQ(initLog(), (Log{{"kid", 3}}));
    // The pass at stage 3 does not pull the root back from 4.
    EXPECT_EQ(root->initStage(), 4);
}

TEST_F(NodeInitTest, ManagerPassRunsEachNodeInPoolOrder)
{
    Node* root = node("root");
    child(root, "kid");
    for (Node* n : {root, root->children()[0]})
        add<Stages>(n);
    root->callInit(nullptr);
    initLog().clear();
    // The manager goes through the pool and not down the tree. The root was created first, so it
    // runs before its kid, the reverse of a callInit on the root.
    NodeManager::callInit(InitStage::SceneLoaded);
    EXPECT_EQ(initLog(), (Log{{"root", 3}, {"kid", 3}}));
}

TEST_F(NodeInitTest, ComponentAddedLaterCatchesUpWithTheScene)
{
    setSceneState(SceneManager::SceneRunning);
    Node* root = node("root");
    root->callInit(nullptr);
    EXPECT_EQ(root->initStage(), 4);
    Stages* late = add<Stages>(root);
    root->initComponent(late);
    // A component added to a running scene goes through the earlier stages in order instead of
    // jumping to the last one.
    EXPECT_EQ(late->seen, (std::vector<int>{0, 2, 3, 4}));

    setSceneState(SceneManager::SceneLoading);
    Stages* early = add<Stages>(root);
    // The root itself is already at stage 4, yet the component stops at 2: the state of the scene
    // sets the limit, not the stage of the owner.
    root->initComponent(early);
    EXPECT_EQ(early->seen, (std::vector<int>{0, 2}));
}

TEST_F(NodeInitTest, ActivationReachesTheSubtreeOnlyFromStageThree)
{
    Node* root = node("root");
    Node* kid = child(root, "kid");
    Door* door = add<Door>(kid);
    root->callInit(nullptr); // stage 2
    // Switching off reaches the kid and its component even at stage 2; only switching on has to
    // wait for stage 3.
    root->setActive(false);
    EXPECT_FALSE(kid->active());
    EXPECT_FALSE(door->active());
    root->setActive(true);
    EXPECT_TRUE(root->active());
    EXPECT_FALSE(kid->active()); // not yet at stage 3

    NodeManager::callInit(InitStage::SceneLoaded);
    // The root is already active, but the call still spreads down and wakes the kid that was left
    // off before.
    root->setActive(true);
    EXPECT_TRUE(kid->active());
    EXPECT_TRUE(door->active());
}

TEST_F(NodeInitTest, DeactivationSendsDeactivateFromEveryNode)
{
    Node* root = node("root");
    Node* kid = child(root, "kid");
    root->callInit(nullptr);
    struct Counter {
        int calls = 0;
        void on(void*) { ++calls; }
    } fromRoot, fromKid;
    EventManager* events = Singleton<EventManager>::instance();
    events->getEvent(root, "deactivate")->connectMethod<Counter, &Counter::on>(&fromRoot);
    events->getEvent(kid, "deactivate")->connectMethod<Counter, &Counter::on>(&fromKid);
    // The one call on the root makes the kid send its own event too, so both counters rise
    // together.
    root->setActive(false);
    root->setActive(false); // also when already inactive
    EXPECT_EQ(fromRoot.calls, 2);
    EXPECT_EQ(fromKid.calls, 2);
    // The connections point at the two local counters, so they must go before the counters do.
    events->clear();
}

TEST_F(NodeInitTest, TagsBlendingAndTheDynamicRoot)
{
    Node* root = node("root");
    Node* kid = child(root, "kid");
    Node* leaf = child(kid, "leaf");
    root->addTags(0b101, true);
    EXPECT_TRUE(leaf->hasAllTags(0b101));
    // The false limits the removal to the leaf. It keeps 0b100, which is enough for the "any" test
    // but not for all of 0b101, and the kid above keeps both bits.
    leaf->removeTags(0b001, false);
    EXPECT_TRUE(leaf->hasAnyTags(0b111));
    EXPECT_FALSE(leaf->hasAllTags(0b101));
    EXPECT_TRUE(kid->hasAllTags(0b101));

    root->setLayer(Layer::Main);
    // No node on the way up is dynamic or blendable yet, so there is no dynamic root to return.
    EXPECT_EQ(leaf->getDynamicRoot(Layer::Main), nullptr);
    kid->setDynamic(true);
    EXPECT_EQ(leaf->getDynamicRoot(Layer::Main), kid);
    kid->setDynamic(false);
    EXPECT_EQ(leaf->getDynamicRoot(Layer::Front), leaf); // its parent draws on another layer
    root->setBlendable(true); // spreads to every descendant
    EXPECT_TRUE(kid->blendable());
    EXPECT_TRUE(leaf->blendable());
    // Once blendable, the leaf is its own dynamic root, although its parent draws on the same
    // layer.
    EXPECT_EQ(leaf->getDynamicRoot(Layer::Main), leaf);
}

TEST_F(NodeInitTest, NodePropertiesReachTheLiveNode)
{
    Node* root = node("root");
    Node* a = child(root, "a");
    Node* b = child(root, "b");
    root->callInit(nullptr);
    NodeManager::callInit(InitStage::SceneLoaded);
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    const Symbol chosen = Symbolize("b");
    // The value is passed by address, and it is the name of the child to keep active; its siblings
    // are switched off.
    properties->get("Node", "selectActiveChild")->setValue(root, &chosen);
    EXPECT_FALSE(a->active());
    EXPECT_TRUE(b->active());
    // The text form is in degrees and the node holds radians, so 90 becomes half of pi.
    properties->get("Node", "rotation")->setString(root, "90");
    EXPECT_NEAR(root->rotation(), 1.5707964f, 1e-5f);
    // The handle is copied first because the node's own copy cannot be relied on once its slot is
    // freed.
    const PoolHandle destroyed = b->handle;
    properties->get("Node", "destroy")->call(b);
    // The property only queues the node. It stays valid until the next update carries out the
    // destruction.
    EXPECT_TRUE(NodeManager::isValid(destroyed));
    NodeManager::update();
    EXPECT_FALSE(NodeManager::isValid(destroyed));
    // The slot is free: poisoned in sanitizer builds, its handle cleared elsewhere.
    if constexpr (Poison::enabled) {
        EXPECT_TRUE(Poison::isPoisoned(b));
    } else {
        EXPECT_EQ(b->handle.generation(), 0u);
    }
    EXPECT_EQ(root->children().size(), 1u);
    EXPECT_FALSE(properties->get("Node", "destroy")->saved());
    EXPECT_TRUE(properties->get("Node", "pivot")->saved());
}

namespace {

// Records the payloads of one node event, in order.
struct Payloads {
    // The pointers are only compared, never followed.
    std::vector<void*> seen;
    void on(void* payload) { seen.push_back(payload); }
    void listen(Node* node, const char* event)
    {
        // The connection keeps the address of this object, so the object must stay in place until
        // the EventManager is cleared.
        Singleton<EventManager>::instance()->getEvent(node, event)->connectMethod<Payloads, &Payloads::on>(this);
    }
};

} // namespace

TEST_F(NodeInitTest, TagChangesAreSentByEveryNodeTheyReach)
{
    Node* root = node("root");
    Node* kid = child(root, "kid");
    Node* leaf = child(kid, "leaf");
    Payloads fromRoot, fromKid, fromLeaf;
    fromRoot.listen(root, "tagsChanged");
    fromKid.listen(kid, "tagsChanged");
    fromLeaf.listen(leaf, "tagsChanged");

    root->addTags(0b1, false);
    EXPECT_EQ(fromRoot.seen, std::vector<void*>{root});
    EXPECT_TRUE(fromKid.seen.empty());
    root->addTags(0b1, true); // nothing new on the root: sent all the same
    EXPECT_EQ(fromRoot.seen.size(), 2u);
    EXPECT_EQ(fromKid.seen, std::vector<void*>{kid});
    EXPECT_EQ(fromLeaf.seen, std::vector<void*>{leaf});
    // The kid and its leaf each send once more and reach 2, while the root above is not touched
    // and stays at 2.
    kid->removeTags(0b1, true);
    EXPECT_EQ(fromRoot.seen.size(), 2u);
    EXPECT_EQ(fromKid.seen.size(), 2u);
    EXPECT_EQ(fromLeaf.seen.size(), 2u);
    EXPECT_TRUE(root->hasAllTags(0b1));
    EXPECT_FALSE(leaf->hasAnyTags(0b1));
    Singleton<EventManager>::instance()->clear();
}

TEST_F(NodeInitTest, LayerChangesSendDepthChangedDownToTheInheritingNodes)
{
    Node* root = node("root");
    Node* inherits = child(root, "inherits");
    Node* own = child(root, "own");
    // Set before the listeners are connected, so this change is not counted below.
    own->setLayer(Layer::Front01);
    Payloads fromRoot, fromInherits, fromOwn;
    fromRoot.listen(root, "depthChanged");
    fromInherits.listen(inherits, "depthChanged");
    fromOwn.listen(own, "depthChanged");

    root->setLayer(Layer::Main);
    // Unlike "tagsChanged", which passes the sending node, this event carries a null payload.
    EXPECT_EQ(fromRoot.seen, std::vector<void*>{nullptr});
    EXPECT_EQ(fromInherits.seen, std::vector<void*>{nullptr});
    EXPECT_TRUE(fromOwn.seen.empty()) << "a child with a layer of its own keeps it";
    EXPECT_EQ(inherits->effectiveLayer(), Layer::Main);

    // "none" means: inherit. Taking it sends nothing.
    root->inheritLayer(Layer::None);
    inherits->setLayer(Layer::None);
    EXPECT_EQ(fromRoot.seen.size(), 1u);
    EXPECT_EQ(fromInherits.seen.size(), 1u);
    EXPECT_EQ(root->effectiveLayer(), Layer::None);
    Singleton<EventManager>::instance()->clear();
}

TEST_F(NodeInitTest, CopyComponentAddsAnEqualComponentOfTheSameClass)
{
    Node* from = node("from");
    Node* to = node("to");
    Gate* source = add<Gate>(from);
    source->setName(Symbolize("back"));
    source->open = true;
    source->angle = 2.5f;
    source->bars = 9;
    source->setTransient(true);

    Component* copy = to->copyComponent(source);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    // Checked before the static_cast below, which does no check of its own. It also shows that the
    // copy has the full class and not just the base.
    ASSERT_EQ(copy->type(), Gate::_info.type);
    EXPECT_EQ(copy->owner(), to);
    EXPECT_EQ(to->components(), std::vector<Component*>{copy});
    auto* gate = static_cast<Gate*>(copy);
    EXPECT_EQ(gate->name(), Symbolize("back"));
    EXPECT_TRUE(gate->open);
    EXPECT_EQ(gate->angle, 2.5f);
    EXPECT_EQ(gate->bars, 9);
    EXPECT_TRUE(gate->transient());
    // The source stays as it was, on its own node.
    EXPECT_EQ(from->components(), std::vector<Component*>{source});
    source->setTransient(false);
    // The flag is read from the source at the time of each copy, so this second copy is not
    // transient although the first one was.
    EXPECT_FALSE(to->copyComponent(source)->transient());
    EXPECT_EQ(to->copyComponent(nullptr), nullptr);
}
