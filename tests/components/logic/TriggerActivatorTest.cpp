// The trigger's set of nodes inside with its stay event, and the activator's switch.
#include "components/logic/LogicFixture.h"

#include "components/logic/Activator.h"
#include "components/logic/Trigger.h"
#include "components/logic/UniqueObject.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/gameManagement/UniqueObjectManager.h"

#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The nodes a stay event reported, in order.
struct Stays {
    std::vector<Node*> nodes;
    void on(void* payload) { nodes.push_back(static_cast<Node*>(payload)); }
    std::vector<Node*> take()
    {
        std::vector<Node*> out;
        out.swap(nodes);
        return out;
    }
};

class TriggerActivatorTest : public LogicTest {
protected:
    void TearDown() override
    {
        the<UniqueObjectManager>()->reset();
        LogicTest::TearDown();
    }

    static void tick() { ComponentManager::updateComponents(UpdateStage::TickPostPhysics); }
};

TEST_F(TriggerActivatorTest, TriggerSendsAStayPerNodeInsideFromTheTickAfterItsEntry)
{
    Node* zone = load(R"(<node name="zone"><Trigger sendStayEvent="true"/></node>)");
    Node* a = load(R"(<node name="a"/>)");
    Node* b = load(R"(<node name="b"/>)");
    start();
    auto* trigger = get<Trigger>(zone);
    Stays stays;
    event(zone, "onStay")->connectMethod<Stays, &Stays::on>(&stays);

    trigger->enter(a);
    trigger->enter(a); // already inside: once
    EXPECT_EQ(trigger->numNodesInside(), 1u);
    tick();
    EXPECT_TRUE(stays.take().empty()) << "no stay on the tick of entry";
    trigger->enter(b);
    tick();
    EXPECT_EQ(stays.take(), std::vector<Node*>{a});
    tick();
    EXPECT_EQ(stays.take(), (std::vector<Node*>{a, b}));

    trigger->leave(a);
    tick();
    EXPECT_EQ(stays.take(), std::vector<Node*>{b});
    // A node destroyed while inside drops out.
    NodeManager::destroy(b, false);
    tick();
    EXPECT_TRUE(stays.take().empty());
    EXPECT_FALSE(trigger->hasIntruders());
}

TEST_F(TriggerActivatorTest, StaysAreOffByDefaultAndANamedTriggerPrefixesItsEvent)
{
    Node* zone = load(R"(<node name="zone"><Trigger name="door"/></node>)");
    Node* a = load(R"(<node name="a"/>)");
    start();
    auto* trigger = get<Trigger>(zone, "door");
    EXPECT_FALSE(trigger->sendStayEvent());
    EXPECT_EQ(trigger->stayEventName(), Symbolize("door_onStay"));
    Stays named, bare;
    event(zone, "door_onStay")->connectMethod<Stays, &Stays::on>(&named);
    event(zone, "onStay")->connectMethod<Stays, &Stays::on>(&bare);

    trigger->enter(a);
    tick();
    tick();
    EXPECT_TRUE(named.take().empty());
    EXPECT_EQ(trigger->numNodesInside(), 1u);
    trigger->setSendStayEvent(true);
    tick();
    EXPECT_EQ(named.take(), std::vector<Node*>{a});
    EXPECT_TRUE(bare.take().empty());
}

TEST_F(TriggerActivatorTest, ActivatorSwitchesItsTargetsOrElseItsWholeNode)
{
    Node* lamp = load(R"(<node name="lamp"><Activator/><Sink name="bulb"/><Sink name="glow"/></node>)");
    start();
    auto* activator = get<Activator>(lamp);
    Sink* bulb = get<Sink>(lamp, "bulb");
    Sink* glow = get<Sink>(lamp, "glow");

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
    // handle still names the released slot until the slot is reused), a
    // detached one keeps its state.
    activator->setTargets({bulb, glow});
    const PoolHandle bulbHandle = bulb->handle;
    lamp->removeComponent(bulb, true);
    lamp->removeComponent(glow, false);
    for (bool on : {true, false}) {
        activator->setAllActive(on);
        EXPECT_TRUE(lamp->active());
        EXPECT_EQ(bulb->state(), Component::Free) << on;
        EXPECT_EQ(resolveComponent<Sink>(bulbHandle), nullptr) << on;
        EXPECT_TRUE(glow->active()) << on;
    }
    ComponentManager::freeComponent(glow->type(), glow->handle);
}

TEST_F(TriggerActivatorTest, ActivatorLeavesOffANodeWhoseUniqueObjectIsGoneFromTheLevel)
{
    Node* gem =
        load(R"(<node name="gem"><UniqueObject originalPath="gem" originalLevel="Level.alpha"/><Activator/></node>)");
    start();
    auto* activator = get<Activator>(gem);
    activator->setAllActive(false);
    activator->setAllActive(true);
    EXPECT_TRUE(gem->active()) << "still in the level";

    activator->setAllActive(false);
    the<UniqueObjectManager>()->consumeObject(get<UniqueObject>(gem));
    activator->setAllActive(true);
    EXPECT_FALSE(gem->active());
}

} // namespace
