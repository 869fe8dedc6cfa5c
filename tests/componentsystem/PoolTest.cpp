#include "componentsystem/ComponentFixture.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

using ComponentPoolTest = ComponentTest;

TEST_F(ComponentPoolTest, AllocationAttachesRunsStageAllocatedAndActivates)
{
    Node* n = node("n");
    Counter* c = add<Counter>(n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->owner(), n);
    ASSERT_EQ(n->components().size(), 1u);
    EXPECT_EQ(n->components()[0], c);
    EXPECT_EQ(c->inits, std::vector<InitStage::Enum>{InitStage::Allocated});
    EXPECT_EQ(c->state(), Component::Active);
    EXPECT_EQ(c->handle.typeId(), Counter::_info.type);
    EXPECT_EQ(c->def(), nullptr);
    EXPECT_FALSE(c->transient());
}

TEST_F(ComponentPoolTest, ReleasedComponentKeepsResolvingAsFreeUntilItsSlotIsReused)
{
    Node* n = node("n");
    Counter* c = add<Counter>(n);
    const PoolHandle old = c->handle;
    ComponentManager::freeComponent(Counter::_info.type, old);

    EXPECT_TRUE(n->components().empty());
    EXPECT_EQ(c->owner(), nullptr);
    EXPECT_EQ(ComponentManager::getComponent(Counter::_info.type, old), c);
    EXPECT_EQ(ComponentManager::resolveHandle(old), c);
    EXPECT_EQ(c->state(), Component::Free);
    EXPECT_EQ(ComponentManager::numComponents(Counter::_info.type), 0u);

    // The last released slot is the first reused, with the next generation.
    Counter* again = add<Counter>(n);
    EXPECT_EQ(again->handle.index(), old.index());
    EXPECT_EQ(again->handle.generation(), old.generation() + 1);
    EXPECT_EQ(ComponentManager::getComponent(Counter::_info.type, old), nullptr);
    EXPECT_FALSE(ComponentManager::isValid(Counter::_info.type, old));
    EXPECT_EQ(Counter::getComponent(again->handle), again);
    EXPECT_EQ(again->state(), Component::Active);
    EXPECT_EQ(again->inits, std::vector<InitStage::Enum>{InitStage::Allocated}); // a fresh element
}

TEST_F(ComponentPoolTest, GenerationsCountUpPerPool)
{
    Node* n = node("n");
    const PoolHandle a = add<Counter>(n)->handle;
    const PoolHandle b = add<Counter>(n)->handle;
    const PoolHandle other = add<Later>(n)->handle;
    EXPECT_EQ(b.generation(), a.generation() + 1);
    EXPECT_NE(a.index(), b.index());
    // Another class's pool keeps its own counter and type bits.
    EXPECT_EQ(other.typeId(), Later::_info.type);
    EXPECT_EQ(ComponentManager::getComponent(Counter::_info.type, other), nullptr);
}

TEST_F(ComponentPoolTest, HandlesThatNameNoComponentDoNotResolve)
{
    Node* n = node("n");
    Counter* c = add<Counter>(n);
    const u16 type = static_cast<u16>(Counter::_info.type);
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
        EXPECT_EQ(ComponentManager::getComponent(Counter::_info.type, k.handle), nullptr);
        EXPECT_FALSE(ComponentManager::isValid(Counter::_info.type, k.handle));
    }
}

TEST_F(ComponentPoolTest, FreeingAFreeComponentAgainChangesNothing)
{
    Node* n = node("n");
    Counter* a = add<Counter>(n);
    Counter* b = add<Counter>(n);
    const PoolHandle ha = a->handle;
    ComponentManager::freeComponent(Counter::_info.type, ha);
    ComponentManager::freeComponent(Counter::_info.type, ha);
    EXPECT_EQ(ComponentManager::numComponents(Counter::_info.type), 1u);
    // Two new allocations get two different slots.
    Counter* c = add<Counter>(n);
    Counter* d = add<Counter>(n);
    EXPECT_NE(c, d);
    EXPECT_NE(c, b);
    EXPECT_NE(d, b);
}

TEST_F(ComponentPoolTest, FreeChainReleasesTheListLastFirst)
{
    Node* n = node("n");
    add<Counter>(n);
    add<Later>(n);
    add<Counter>(n);
    std::vector<Component*> order(n->components().rbegin(), n->components().rend());
    deInitLog().clear();
    ComponentManager::freeChain(n->componentList());
    EXPECT_EQ(deInitLog(), order);
    EXPECT_TRUE(n->components().empty());
    for (Component* c : order)
        EXPECT_EQ(c->state(), Component::Free);
    EXPECT_EQ(ComponentManager::numComponents(Counter::_info.type), 0u);
    EXPECT_EQ(ComponentManager::numComponents(Later::_info.type), 0u);
}

// The pools are built once per process and keep their highest count: only a fresh process knows it.
class ComponentPoolOwnProcess : public ComponentTest {};

TEST_F(ComponentPoolOwnProcess, AllocatedComponentsAreListedInPoolOrder)
{
    Node* n = node("n");
    Counter* a = add<Counter>(n);
    Counter* b = add<Counter>(n);
    Counter* c = add<Counter>(n);
    ComponentManager::freeComponent(Counter::_info.type, a->handle);
    // The last one takes the released one's place.
    std::vector<Component*> listed;
    ComponentManager::getComponents(listed, Counter::_info.type);
    EXPECT_EQ(listed, (std::vector<Component*>{c, b}));
    unsigned count = 0;
    auto array = ComponentManager::getComponents(Counter::_info.type, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(array[0], c);
    EXPECT_EQ(array[1], b);
    EXPECT_EQ(ComponentManager::maxAllocations(Counter::_info.type), 3u);
}

TEST_F(ComponentPoolTest, AFullPoolStopsWithTheClassNamed)
{
    Node* n = node("n");
    for (int i = 0; i < 100; ++i)
        add<Counter>(n);
    EXPECT_DEATH(add<Counter>(n), "Seems you added lots of new Counter components to the project at once, but i "
                                  "cant allocate any more");
}

} // namespace
