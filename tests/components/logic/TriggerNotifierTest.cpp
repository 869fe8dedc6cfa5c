// The trigger relay: a trigger's enters, stays and leaves told to the
// intruding node, over real bodies.
#include "components/logic/TriggerFixture.h"

#include "components/logic/TriggerNotifier.h"

#include <deque>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The events one intruder heard, in order, with the payloads.
struct Relayed {
    // The two lists grow together, so lines[i] and payloads[i] belong to the same event.
    std::vector<std::string> lines;
    std::vector<void*> payloads;
};

// One connection between a node's event and a Relayed. The handler is given the payload but not
// the name of the event that fired, so the name is kept here, which takes one object per node and
// name.
struct RelayedEvent {
    Relayed* to = nullptr;
    std::string name;
    void on(void* payload)
    {
        to->lines.push_back(name);
        to->payloads.push_back(payload);
    }
};

class TriggerNotifierTest : public TriggerTest {
protected:
    // Every event of the names on the node goes to `to`.
    void hear(Node* node, Relayed* to, std::initializer_list<const char*> names)
    {
        // The target is kept as a plain pointer, so the Relayed has to live at least as long as
        // the node can still fire these events.
        for (const char* name : names) {
            RelayedEvent& e = m_events.emplace_back();
            e.to = to;
            e.name = name;
            the<EventManager>()->getEvent(node, name)->connectMethod<RelayedEvent, &RelayedEvent::on>(&e);
        }
    }

private:
    // A deque, because each connected event is given the address of its element, and emplace_back
    // on a deque leaves the existing elements where they are. A vector would move them as it
    // grows.
    std::deque<RelayedEvent> m_events;
};

TEST_F(TriggerNotifierTest, EntersStaysAndLeavesAreToldToTheIntruder)
{
    EXPECT_EQ(classPropertyNames("TriggerNotifier::Def"),
              (std::vector<std::string>{"triggerName", "notifyEnter", "notifyStay", "notifyLeave"}));
    struct Case {
        const char* notifier;
        std::vector<std::string> heard; // over: entry tick, a stay tick, the leave tick
    };
    const Case cases[] = {
        {R"(notifyEnter="cameIn" notifyLeave="wentOut")", {"cameIn", "wentOut"}},
        {R"(notifyEnter="cameIn" notifyStay="inside" notifyLeave="wentOut")", {"cameIn", "inside", "wentOut"}},
        {R"(notifyStay="inside")", {"inside"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notifier);
        // The trigger sends stays in every row, so a row that hears no "inside" is silent because
        // its notifyStay is not set.
        Node* z = zone(std::string(R"(<Trigger sendStayEvent="true"/><TriggerNotifier )") + c.notifier + "/>");
        Node* a = intruder("a");
        Node* b = intruder("b");
        Relayed toA, toB;
        hear(a, &toA, {"cameIn", "inside", "wentOut"});
        hear(b, &toB, {"cameIn", "inside", "wentOut"});
        // With all three names set the four ticks give: cameIn, then inside, then wentOut, then
        // nothing. The entry tick brings no stay, and neither does the leave tick.
        place(a, V2f(0.0f, 0.0f));
        tick();
        tick();
        away(a);
        tick();
        tick();
        EXPECT_EQ(toA.lines, c.heard);
        EXPECT_TRUE(toB.lines.empty()) << "only the intruder hears";
        auto* notifier = z->getComponent<TriggerNotifier>();
        // The payload is the notifier component, not the trigger or the intruder.
        for (void* payload : toA.payloads)
            EXPECT_EQ(payload, notifier);
        EXPECT_EQ(notifier->numTracked(), 0u);
        // The nodes go before toA and toB do, since their handlers point to those two, and the
        // next row needs the place free for its own zone.
        for (Node* n : {a, b, z})
            NodeManager::destroy(n, false);
    }
}

// Stays are relayed only when the trigger sends them.
TEST_F(TriggerNotifierTest, NoStaysWithoutTheTriggersStayEvents)
{
    zone(R"(<Trigger/><TriggerNotifier notifyStay="inside"/>)");
    Node* a = intruder("a");
    Relayed toA;
    hear(a, &toA, {"inside"});
    place(a, V2f(0.0f, 0.0f));
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_TRUE(toA.lines.empty());
}

TEST_F(TriggerNotifierTest, TheNamedTriggerIsRelayedAndAMissingOneIsReportedOnce)
{
    // Two areas 30 apart on one node: near spans -5 to 5 in x, far 25 to 35, so a 2 x 2 intruder
    // touches at most one. Each trigger watches one of them.
    Node* z = load(R"(<node name="zone"><Box2dBody bodyType="static"/>
        <node name="far" position="30 0"><Path points="-5 -5, 5 -5, 5 5, -5 5"/></node>
        <Path points="-5 -5, 5 -5, 5 5, -5 5"/>
        <Box2dFixture name="near" collisionCategory="environment" collisionMask="dynamic"/>
        <Box2dFixture name="far" pathNode="far" collisionCategory="environment" collisionMask="dynamic"/>
        <Trigger name="n" fixture="near"/><Trigger name="f" fixture="far"/>
        <TriggerNotifier triggerName="f" notifyEnter="farIn"/><TriggerNotifier triggerName="g" notifyEnter="gIn"/>
        <TriggerNotifier notifyEnter="firstIn"/></node>)");
    const auto& notes = notices.notices();
    // The note is there right after loading, before any tick. The notifier without a triggerName
    // falls back to the first trigger and adds no note.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].level, WarnLevel::Warning);
    EXPECT_NE(notes[0].text.find("TriggerNotifier zone has no trigger g"), std::string::npos) << notes[0].text;
    EXPECT_EQ(notes[0].node(), z);

    Node* a = intruder("a");
    Relayed toA;
    hear(a, &toA, {"farIn", "gIn", "firstIn"});
    // Here a touches the far area, so the notifier bound to trigger n stays quiet.
    place(a, V2f(30.0f, 0.0f));
    tick();
    EXPECT_EQ(toA.lines, std::vector<std::string>{"farIn"});
    away(a);
    tick();
    place(a, V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(toA.lines, (std::vector<std::string>{"farIn", "firstIn"})) << "no name: the node's first trigger";
}

// The name is resolved against the intruder, prefixes included.
TEST_F(TriggerNotifierTest, TheEventNameStartsFromTheIntruder)
{
    // With the prefix read from the intruder the event lands on the cart. Read from the zone, it
    // would never get there.
    zone(R"(<Trigger/><TriggerNotifier notifyEnter="parent.cargoIn"/>)");
    Node* cart = load(R"(<node name="cart" position="100 100"><node name="load" position="0 0">
        <Box2dBody allowSleep="false"/><Path points="-1 -1, 1 -1, 1 1, -1 1"/>
        <Box2dFixture collisionCategory="dynamic" collisionMask="environment"/></node></node>)");
    Node* cargo = cart->getChildByPath("load");
    Relayed toCart, toCargo;
    hear(cart, &toCart, {"cargoIn"});
    hear(cargo, &toCargo, {"cargoIn"});
    // The child alone has a body, so it is the intruder, while the cart stays at 100 100.
    bodyOf(cargo)->setPosition(V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(toCart.lines, std::vector<std::string>{"cargoIn"});
    EXPECT_TRUE(toCargo.lines.empty());
}

// An intruder destroyed inside never leaves: its kept stay goes anyway.
TEST_F(TriggerNotifierTest, AnIntruderDestroyedInsideIsForgotten)
{
    Node* z = zone(R"(<Trigger sendStayEvent="true"/><TriggerNotifier notifyStay="inside"/>)");
    auto* notifier = z->getComponent<TriggerNotifier>();
    Node* a = intruder("a");
    place(a, V2f(0.0f, 0.0f));
    tick();
    // Entering is enough to be tracked; the first stay would come a tick later.
    EXPECT_EQ(notifier->numTracked(), 1u);
    NodeManager::destroy(a, false);
    tick();
    Node* b = intruder("b");
    place(b, V2f(0.0f, 0.0f));
    tick();
    // One and not two: the entry of the destroyed node is gone by the time b is tracked.
    EXPECT_EQ(notifier->numTracked(), 1u);
}

} // namespace
