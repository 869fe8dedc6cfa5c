#include "componentsystem/ComponentFixture.h"

#include <algorithm>

using namespace KRN;
using namespace KRN::Test;

namespace {

using ComponentPoolTest = ComponentTest;

TEST_F(ComponentPoolTest, AllocationAttachesRunsStageAllocatedAndActivates)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->owner(), n);
    ASSERT_EQ(n->components().size(), 1u);
    EXPECT_EQ(n->components()[0], c);
    EXPECT_EQ(c->inits, std::vector<InitStage::Enum>{InitStage::Allocated});
    EXPECT_EQ(c->state(), Component::Active);
    EXPECT_EQ(c->handle.typeId(), Tally::_info.type);
    EXPECT_EQ(c->def(), nullptr);
    EXPECT_FALSE(c->transient());
}

// A released component's slot may be poisoned: nothing reads it through the
// handle, which stops resolving at once.
TEST_F(ComponentPoolTest, AReleasedComponentsHandleStopsResolvingAndItsSlotIsReusedFresh)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    const PoolHandle old = c->handle;
    ComponentManager::freeComponent(Tally::_info.type, old);

    EXPECT_TRUE(n->components().empty());
    EXPECT_EQ(ComponentManager::getComponent(Tally::_info.type, old), nullptr);
    EXPECT_EQ(ComponentManager::resolveHandle(old), nullptr);
    EXPECT_FALSE(ComponentManager::isValid(Tally::_info.type, old));
    EXPECT_EQ(ComponentManager::numComponents(Tally::_info.type), 0u);

    // The last released slot is the first reused, with the next generation.
    Tally* again = add<Tally>(n);
    EXPECT_EQ(again->handle.index(), old.index());
    EXPECT_EQ(again->handle.generation(), old.generation() + 1);
    EXPECT_EQ(ComponentManager::getComponent(Tally::_info.type, old), nullptr);
    EXPECT_EQ(Tally::getComponent(again->handle), again);
    EXPECT_EQ(again->state(), Component::Active);
    EXPECT_EQ(again->inits, std::vector<InitStage::Enum>{InitStage::Allocated}); // a fresh element
}

#if KRN_POISONS_POOLS
// In sanitizer builds a pointer kept to a released component reads as
// use-after-poison; while the component lives it reads as usual.
TEST_F(ComponentPoolTest, AStalePointerToAReleasedComponentIsReported)
{
    Node* n = node("n");
    Tally* kept = add<Tally>(n);
    kept->speed = 3.0f;
    EXPECT_EQ(kept->speed, 3.0f);
    ComponentManager::freeComponent(Tally::_info.type, kept->handle);
    EXPECT_DEATH(
        {
            volatile float read = kept->speed;
            (void)read;
        },
        "use-after-poison");
}
#endif

// Emptying a pool that still holds components releases them as
// freeComponent does, in pool order (deInit, off their nodes, slots free),
// rather than destroying them behind their nodes' and listeners' backs.
TEST_F(ComponentPoolTest, EmptyingThePoolsReleasesTheComponentsStillAllocatedInPoolOrder)
{
    Node* n = node("n");
    Tally* a = add<Tally>(n);
    Later* x = add<Later>(n);
    Tally* b = add<Tally>(n);
    Tally* c = add<Tally>(n);
    ComponentManager::freeComponent(Tally::_info.type, a->handle); // c takes a's place in the order
    std::vector<Component*> tallies, laters;
    ComponentManager::getComponents(tallies, Tally::_info.type);
    ComponentManager::getComponents(laters, Later::_info.type);
    ASSERT_EQ(tallies, (std::vector<Component*>{c, b}));
    const PoolHandle handles[] = {x->handle, b->handle, c->handle};
    deInitLog().clear();

    ComponentManager::recreatePools();

    std::vector<Component*> deInitTallies, deInitLaters;
    // Released components are not read (their slots may be poisoned): told apart by address.
    for (Component* released : deInitLog())
        (std::find(tallies.begin(), tallies.end(), released) != tallies.end() ? deInitTallies : deInitLaters)
            .push_back(released);
    EXPECT_EQ(deInitTallies, tallies);
    EXPECT_EQ(deInitLaters, laters);
    EXPECT_TRUE(n->components().empty());
    EXPECT_EQ(ComponentManager::numComponents(Tally::_info.type), 0u);
    EXPECT_EQ(ComponentManager::numComponents(Later::_info.type), 0u);
    for (PoolHandle h : handles)
        EXPECT_EQ(ComponentManager::resolveHandle(h), nullptr);
    // The pools hand out their slots again from the first, as new.
    Tally* fresh = add<Tally>(n);
    EXPECT_EQ(fresh->handle.index(), 0u);
    EXPECT_EQ(fresh->speed, Tally().speed);
    EXPECT_EQ(fresh->inits, std::vector<InitStage::Enum>{InitStage::Allocated});
}

// A level change empties every pool a component of its class passed
// through since the last one, however it left (still there, switched off, or
// released), and leaves an unused class's pool empty at its size. Several
// level changes in a row, as a player restarting a level makes them.
TEST_F(ComponentPoolTest, ALevelChangeEmptiesEveryPoolAComponentPassedThrough)
{
    enum class Leaves { Allocated, Inactive, Released };
    const struct {
        const char* what;
        Leaves leaves;
    } cases[] = {
        {"left allocated", Leaves::Allocated},
        {"switched off", Leaves::Inactive},
        {"released, the last one first", Leaves::Released},
    };
    const u32 unusedSize = ComponentManager::pool(Later::_info.type)->size();
    for (const auto& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
            Node* n = node("n");
            std::vector<PoolHandle> handles;
            for (int i = 0; i < 3; ++i)
                handles.push_back(add<Tally>(n)->handle);
            if (c.leaves == Leaves::Inactive)
                for (Component* made : n->components())
                    made->setActive(false);
            if (c.leaves == Leaves::Released)
                for (PoolHandle h : handles)
                    ComponentManager::freeComponent(Tally::_info.type, h);

            ComponentManager::recreatePools();

            EXPECT_EQ(ComponentManager::numComponents(Tally::_info.type), 0u);
            EXPECT_TRUE(n->components().empty());
            for (PoolHandle h : handles)
                EXPECT_EQ(ComponentManager::resolveHandle(h), nullptr);
            // Slots are handed out from the first again, not the last released first.
            Tally* fresh = add<Tally>(n);
            EXPECT_EQ(fresh->handle.index(), 0u);
            EXPECT_EQ(fresh->inits, std::vector<InitStage::Enum>{InitStage::Allocated});
            EXPECT_EQ(fresh->state(), Component::Active);

            // The class no component used: empty, at its size, and handing out its first slot.
            EXPECT_EQ(ComponentManager::numComponents(Later::_info.type), 0u);
            EXPECT_EQ(ComponentManager::pool(Later::_info.type)->size(), unusedSize);
            Later* other = add<Later>(n);
            EXPECT_EQ(other->handle.index(), 0u);
            ComponentManager::freeComponent(Later::_info.type, other->handle);
            ComponentManager::recreatePools();
            NodeManager::deleteAll();
        }
    }
}

TEST_F(ComponentPoolTest, GenerationsCountUpPerPool)
{
    Node* n = node("n");
    const PoolHandle a = add<Tally>(n)->handle;
    const PoolHandle b = add<Tally>(n)->handle;
    const PoolHandle other = add<Later>(n)->handle;
    EXPECT_EQ(b.generation(), a.generation() + 1);
    EXPECT_NE(a.index(), b.index());
    // Another class's pool keeps its own counter and type bits.
    EXPECT_EQ(other.typeId(), Later::_info.type);
    EXPECT_EQ(ComponentManager::getComponent(Tally::_info.type, other), nullptr);
}

TEST_F(ComponentPoolTest, HandlesThatNameNoComponentDoNotResolve)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    const u16 type = static_cast<u16>(Tally::_info.type);
    const struct {
        const char* what;
        PoolHandle handle;
    } cases[] = {
        {"null", PoolHandle()},
        {"generation 0", PoolHandle::make(0, type, c->handle.index())},
        {"other generation", PoolHandle::make(c->handle.generation() + 7, type, c->handle.index())},
        {"never allocated slot", PoolHandle::make(c->handle.generation(), type, 50)},
        {"index past the pool", PoolHandle::make(c->handle.generation(), type, 5000)},
        {"other class bits", PoolHandle::make(c->handle.generation(), static_cast<u16>(Later::_info.type),
                                              c->handle.index())},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(ComponentManager::getComponent(Tally::_info.type, k.handle), nullptr);
        EXPECT_FALSE(ComponentManager::isValid(Tally::_info.type, k.handle));
    }
}

TEST_F(ComponentPoolTest, FreeingAFreeComponentAgainChangesNothing)
{
    Node* n = node("n");
    Tally* a = add<Tally>(n);
    Tally* b = add<Tally>(n);
    const PoolHandle ha = a->handle;
    ComponentManager::freeComponent(Tally::_info.type, ha);
    ComponentManager::freeComponent(Tally::_info.type, ha);
    EXPECT_EQ(ComponentManager::numComponents(Tally::_info.type), 1u);
    // Two new allocations get two different slots.
    Tally* c = add<Tally>(n);
    Tally* d = add<Tally>(n);
    EXPECT_NE(c, d);
    EXPECT_NE(c, b);
    EXPECT_NE(d, b);
}

TEST_F(ComponentPoolTest, FreeChainReleasesTheListLastFirst)
{
    Node* n = node("n");
    add<Tally>(n);
    add<Later>(n);
    add<Tally>(n);
    std::vector<Component*> order(n->components().rbegin(), n->components().rend());
    std::vector<PoolHandle> handles;
    for (Component* c : order)
        handles.push_back(c->handle);
    deInitLog().clear();
    ComponentManager::freeChain(n->componentList());
    EXPECT_EQ(deInitLog(), order);
    EXPECT_TRUE(n->components().empty());
    for (PoolHandle h : handles)
        EXPECT_EQ(ComponentManager::resolveHandle(h), nullptr);
    EXPECT_EQ(ComponentManager::numComponents(Tally::_info.type), 0u);
    EXPECT_EQ(ComponentManager::numComponents(Later::_info.type), 0u);
}

// The pools are built once per start-up and keep their highest count: the engine starts afresh
// for this test, as a process of its own would find it.
class ComponentPoolFreshTest : public ComponentTest {
protected:
    void SetUp() override
    {
        shutDownEngine();
        ComponentTest::SetUp();
    }
};

TEST_F(ComponentPoolFreshTest, AllocatedComponentsAreListedInPoolOrder)
{
    Node* n = node("n");
    Tally* a = add<Tally>(n);
    Tally* b = add<Tally>(n);
    Tally* c = add<Tally>(n);
    ComponentManager::freeComponent(Tally::_info.type, a->handle);
    // The last one takes the released one's place.
    std::vector<Component*> listed;
    ComponentManager::getComponents(listed, Tally::_info.type);
    EXPECT_EQ(listed, (std::vector<Component*>{c, b}));
    unsigned count = 0;
    auto array = ComponentManager::getComponents(Tally::_info.type, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(array[0], c);
    EXPECT_EQ(array[1], b);
    // A walk over the pool meets them in the same order.
    std::vector<Component*> visited;
    Tally::_pool->forEachActiveComponent(
        [](Component* component, void* out) { static_cast<std::vector<Component*>*>(out)->push_back(component); },
        &visited);
    EXPECT_EQ(visited, listed);
    EXPECT_EQ(ComponentManager::maxAllocations(Tally::_info.type), 3u);
}

// The id pool a component pool hands out cannot be emptied, re-initialised
// or resized under a live component: its slot would be handed out again as
// a fresh one, or the component destroyed without its deInit.
TEST_F(ComponentPoolTest, EmptyingTheIdPoolUnderALiveComponentStopsWithTheClassNamed)
{
    Node* n = node("n");
    add<Tally>(n);
    add<Tally>(n);
    EXPECT_DEATH(Tally::_pool->objectPool()->reset(), "Tally pool emptied while 2 of its objects are in use");
    EXPECT_DEATH(Tally::_pool->objectPool()->init(10), "Tally pool re-initialised while 2 of its objects are in use");
    EXPECT_DEATH(Tally::_pool->objectPool()->setSize(10), "Tally pool resized while 2 of its objects are in use");
}

// Shutting the registry down releases the components still allocated as a
// level load does (deInit, off their nodes), not with the pools' elements.
TEST_F(ComponentPoolFreshTest, ShuttingDownReleasesTheComponentsStillAllocated)
{
    Node* n = node("n");
    std::vector<Component*> live = {add<Tally>(n), add<Later>(n), add<Tally>(n)};
    deInitLog().clear();
    shutDownEngine();
    std::vector<Component*> released = deInitLog();
    std::sort(live.begin(), live.end());
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, live);
    EXPECT_TRUE(n->components().empty());
    ComponentTest::SetUp();
}

// Rebuilding the node pool destroys the nodes still live as a destruction
// does: their components are released, deInit included.
TEST_F(ComponentPoolTest, RebuildingTheNodePoolDestroysTheLiveNodesWithTheirComponents)
{
    Node* n = node("n");
    const PoolHandle nodeHandle = n->handle;
    Tally* tally = add<Tally>(n);
    deInitLog().clear();
    NodeManager::initScene(NodeManager::scenePoolSize());
    EXPECT_EQ(deInitLog(), std::vector<Component*>{tally});
    EXPECT_EQ(NodeManager::getNode(nodeHandle), nullptr);
    EXPECT_EQ(NodeManager::nodes().count(), 0u);
    EXPECT_STREQ(NodeManager::nodes().name(), "node");
}

TEST_F(ComponentPoolTest, AFullPoolStopsWithTheClassNamed)
{
    Node* n = node("n");
    for (int i = 0; i < 100; ++i)
        add<Tally>(n);
    EXPECT_DEATH(add<Tally>(n), "Seems you added lots of new Tally components to the project at once, but i "
                                  "cant allocate any more");
}

} // namespace
