/*
 * Checks what is left of components when they or their node go away, and how a node finds, removes
 * and detaches its components. The tests build small nodes with the fixture's helpers, let
 * something go and ask the managers about it afterwards. Handles are the way to ask: a released
 * object's handle resolves to null, whereas its raw pointer tells nothing reliable.
 */
#include "componentsystem/ComponentFixture.h"

#include "core/EventManager.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

using ComponentEventsTest = ComponentTest;

TEST_F(ComponentEventsTest, AReleasedComponentIsNoLongerCalledByItsEvents)
{
    Node* door = node("door");
    Listener* l = static_cast<Listener*>(door->addComponent(Listener::_info.type));
    l->callInit(InitStage::Created);
    EventManager* events = Singleton<EventManager>::instance();
    Event* poke = events->getEvent(door, "poke");
    poke->emit(nullptr);
    EXPECT_EQ(l->pokes, 1);

    // Freed straight from its pool and not through the node, so the release itself has to take the
    // component off the event.
    ComponentManager::freeComponent(Listener::_info.type, l->handle);
    EXPECT_FALSE(poke->isConnected(l));
    // In sanitizer builds a call into the released (poisoned) slot would be
    // reported; elsewhere its count is read.
    poke->emit(nullptr);
    EXPECT_TRUE(isReleased(l));
    if constexpr (!Poison::enabled) {
        EXPECT_EQ(l->pokes, 1);
    }
}

TEST_F(ComponentEventsTest, DestroyingANodeReleasesItsSubtreeAndComponents)
{
    Node* root = node("root");
    Node* child = node("child");
    root->addChild(child->handle);
    Tally* a = add<Tally>(root);
    Tally* b = add<Tally>(child);
    // Copied before the destroy, since the objects holding them must not be read after it.
    const PoolHandle rootHandle = root->handle, childHandle = child->handle;
    const PoolHandle aHandle = a->handle, bHandle = b->handle;
    NodeManager::destroy(root, false);
    EXPECT_EQ(NodeManager::getNode(rootHandle), nullptr);
    EXPECT_EQ(NodeManager::getNode(childHandle), nullptr);
    EXPECT_EQ(ComponentManager::resolveHandle(aHandle), nullptr);
    EXPECT_EQ(ComponentManager::resolveHandle(bHandle), nullptr);
    EXPECT_EQ(ComponentManager::numComponents(Tally::_info.type), 0u);
}

TEST_F(ComponentEventsTest, ComponentLookupsOnANode)
{
    Node* root = node("root");
    Node* child = node("child");
    root->addChild(child->handle);
    Tally* first = add<Tally>(root);
    Tally* named = add<Tally>(root);
    named->setName(Symbolize("second"));
    Wheel* wheel = add<Wheel>(child);
    const u32 counter = Tally::_info.type, shape = Shape::_info.type;

    EXPECT_EQ(root->getComponentByType(counter), first);
    EXPECT_EQ(root->getComponentByType(counter, false, Symbolize("second")), named);
    EXPECT_EQ(root->getComponentByType(counter, false, Symbolize("third")), nullptr);
    EXPECT_EQ(root->getComponentByType(counter, false, Symbolize("third"), true), named); // the last match
    EXPECT_EQ(root->getComponentByType(shape), nullptr);
    EXPECT_EQ(root->getComponentByType(shape, true), nullptr);
    // The child's Wheel is found as a Shape because the second argument admits derived types and
    // the last one searches the children; with derived types alone, the line above finds nothing.
    EXPECT_EQ(root->getComponentByType(shape, true, EmptySymbol, false, true), wheel);
    EXPECT_EQ(child->getComponent<Shape>(), wheel);

    std::vector<Component*> found;
    root->getComponents(&found, counter, false, true, false);
    EXPECT_TRUE(found.empty()); // recursive without the node itself
    root->getComponents(&found, counter, false, true, true);
    EXPECT_EQ(found, (std::vector<Component*>{first, named}));

    // Named by class, so the first of the two Tally components goes and the other stays.
    root->removeComponent(Tally::_info.name);
    EXPECT_EQ(root->components(), std::vector<Component*>{named});
    // Passing false keeps the component alive without an owner, ready to be added to another node.
    root->removeComponent(named, false);
    EXPECT_TRUE(root->components().empty());
    EXPECT_EQ(named->owner(), nullptr);
    EXPECT_EQ(named->state(), Component::Active); // detached, not freed
    child->addComponent(named);
    EXPECT_EQ(named->owner(), child);
}

} // namespace
