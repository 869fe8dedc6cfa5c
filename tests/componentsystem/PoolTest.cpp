#include "componentsystem/ComponentFixture.h"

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

TEST_F(ComponentPoolTest, ReleasedComponentKeepsResolvingAsFreeUntilItsSlotIsReused)
{
    Node* n = node("n");
    Tally* c = add<Tally>(n);
    const PoolHandle old = c->handle;
    ComponentManager::freeComponent(Tally::_info.type, old);

    EXPECT_TRUE(n->components().empty());
    EXPECT_EQ(c->owner(), nullptr);
    EXPECT_EQ(ComponentManager::getComponent(Tally::_info.type, old), c);
    EXPECT_EQ(ComponentManager::resolveHandle(old), c);
    EXPECT_EQ(c->state(), Component::Free);
    EXPECT_EQ(ComponentManager::numComponents(Tally::_info.type), 0u);

    // The last released slot is the first reused, with the next generation.
    Tally* again = add<Tally>(n);
    EXPECT_EQ(again->handle.index(), old.index());
    EXPECT_EQ(again->handle.generation(), old.generation() + 1);
    EXPECT_EQ(ComponentManager::getComponent(Tally::_info.type, old), nullptr);
    EXPECT_FALSE(ComponentManager::isValid(Tally::_info.type, old));
    EXPECT_EQ(Tally::getComponent(again->handle), again);
    EXPECT_EQ(again->state(), Component::Active);
    EXPECT_EQ(again->inits, std::vector<InitStage::Enum>{InitStage::Allocated}); // a fresh element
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
    deInitLog().clear();
    ComponentManager::freeChain(n->componentList());
    EXPECT_EQ(deInitLog(), order);
    EXPECT_TRUE(n->components().empty());
    for (Component* c : order)
        EXPECT_EQ(c->state(), Component::Free);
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

TEST_F(ComponentPoolTest, AFullPoolStopsWithTheClassNamed)
{
    Node* n = node("n");
    for (int i = 0; i < 100; ++i)
        add<Tally>(n);
    EXPECT_DEATH(add<Tally>(n), "Seems you added lots of new Tally components to the project at once, but i "
                                  "cant allocate any more");
}

} // namespace
