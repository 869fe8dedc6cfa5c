// The trigger's stay events over real bodies, and the activator's switch.
#include "components/logic/LogicFixture.h"
#include "components/logic/TriggerFixture.h"

#include "common/ComponentSupport.h"
#include "components/flow/UniqueObject.h"
#include "components/logic/Activator.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "gameflow/UniqueObjectManager.h"

#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Checks the stay events a trigger sends for bodies inside its zone, and which components or nodes
// an activator switches. The trigger tests move bodies by hand and call tick, which steps the
// physics and then the components; events become text lines that take returns and clears, so each
// check covers the ticks since the last one. The activator tests call setAllActive directly and
// read the active flags.
class TriggerActivatorTest : public LogicTest {
protected:
    void TearDown() override
    {
        // The manager is one shared instance, and a test below consumes an object in it; without
        // the reset that would carry over to later tests.
        the<UniqueObjectManager>()->reset();
        LogicTest::TearDown();
    }
};

// The trigger's stays over real bodies.
using TriggerStaysTest = TriggerTest;

TEST_F(TriggerStaysTest, TriggerSendsAStayPerNodeInsideFromTheTickAfterItsEntry)
{
    Node* z = zone(R"(<Trigger sendStayEvent="true"/>)");
    record(z, "onStay", "stay");
    Node* a = intruder("a");
    Node* b = intruder("b");
    auto* trigger = triggerOf(z);

    // The zone reaches from -5 to 5 on both axes, so this place and that of b lie well inside.
    place(a, V2f(-2.0f, 0.0f));
    tick();
    EXPECT_EQ(trigger->numNodesInside(), 1u);
    EXPECT_TRUE(take().empty()) << "no stay on the tick of entry";
    place(b, V2f(2.0f, 0.0f));
    tick();
    // For a this is the second tick inside; b has only just entered and gets its first stay one
    // tick later.
    EXPECT_EQ(take(), Lines{"stay a"});
    tick();
    EXPECT_EQ(take(), (Lines{"stay a", "stay b"}));

    away(a);
    tick();
    EXPECT_EQ(take(), Lines{"stay b"});
    // A node destroyed while inside drops out.
    NodeManager::destroy(b, false);
    tick();
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(trigger->hasIntruders());
}

TEST_F(TriggerStaysTest, StaysAreOffByDefaultAndANamedTriggerPrefixesItsEvent)
{
    Node* z = zone(R"(<Trigger name="door"/>)");
    Node* a = intruder("a");
    auto* trigger = triggerOf(z, "door");
    EXPECT_FALSE(trigger->sendStayEvent());
    EXPECT_EQ(trigger->stayEventName(), Symbolize("door_onStay"));
    // Both names are recorded, so an event sent under the bare name would show up too.
    record(z, "door_onStay", "named");
    record(z, "onStay", "bare");

    place(a, V2f(0.0f, 0.0f));
    tick();
    // A stay could come on this second tick at the earliest, so one tick would not prove that they
    // are off.
    tick();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(trigger->numNodesInside(), 1u);
    trigger->setSendStayEvent(true);
    // The node has been inside all along, so the first tick after switching on sends its stay
    // without a new entry.
    tick();
    EXPECT_EQ(take(), Lines{"named a"});
}

TEST_F(TriggerActivatorTest, ActivatorSwitchesItsTargetsOrElseItsWholeNode)
{
    Node* lamp = load(R"(<node name="lamp"><Activator/><Sink name="bulb"/><Sink name="glow"/></node>)");
    start();
    auto* activator = get<Activator>(lamp);
    Sink* bulb = get<Sink>(lamp, "bulb");
    Sink* glow = get<Sink>(lamp, "glow");

    // With no targets set, the node itself is switched.
    activator->setAllActive(false);
    EXPECT_FALSE(lamp->active());
    activator->setAllActive(true);
    EXPECT_TRUE(lamp->active());
    EXPECT_TRUE(bulb->active());

    // With targets only those switch; the activator never switches itself.
    activator->setTargets({bulb, activator});
    activator->setAllActive(false);
    EXPECT_TRUE(lamp->active());
    EXPECT_FALSE(bulb->active());
    EXPECT_TRUE(glow->active());
    EXPECT_TRUE(activator->active());
    // A target removed meanwhile is skipped: a freed one stays free (its
    // handle names nothing, its slot is left alone), a detached one keeps
    // its state.
    activator->setTargets({bulb, glow});
    // Copied while the component is alive, to look it up by handle after it has been freed.
    const PoolHandle bulbHandle = bulb->handle;
    // The second argument decides about the memory: true frees bulb, false only takes glow off the
    // node and leaves it alive.
    lamp->removeComponent(bulb, true);
    lamp->removeComponent(glow, false);
    // Both directions are needed: switching on could revive the freed slot, and switching off
    // could change glow, which is active now.
    for (bool on : {true, false}) {
        activator->setAllActive(on);
        // Stays true in the off pass as well: a target list whose components are gone does not
        // fall back to the whole node.
        EXPECT_TRUE(lamp->active());
        EXPECT_TRUE(isReleased(bulb)) << on;
        EXPECT_EQ(resolveComponent<Sink>(bulbHandle), nullptr) << on;
        EXPECT_TRUE(glow->active()) << on;
    }
    // Glow was detached without being freed, so the test has to return it to its pool.
    ComponentManager::freeComponent(glow->type(), glow->handle);
}

TEST_F(TriggerActivatorTest, ActivatorLeavesOffANodeWhoseUniqueObjectIsGoneFromTheLevel)
{
    Node* gem =
        load(R"(<node name="gem"><UniqueObject originalPath="gem" originalLevel="Level.alpha"/><Activator/></node>)");
    start();
    auto* activator = get<Activator>(gem);
    // A first round trip while the object is still in the level, to show that the node can be
    // switched back on at that point.
    activator->setAllActive(false);
    activator->setAllActive(true);
    EXPECT_TRUE(gem->active()) << "still in the level";

    // The node must be off before the object is consumed, or a refused activation could not be
    // told from one that worked.
    activator->setAllActive(false);
    the<UniqueObjectManager>()->consumeObject(get<UniqueObject>(gem));
    // This call is ignored for the node, since its unique object has been consumed.
    activator->setAllActive(true);
    EXPECT_FALSE(gem->active());
}

} // namespace
