// Trigger areas over real bodies: contacts counted per node, the batch per
// tick, centres, event names, filter verdicts that change while touching,
// switching off, nodes destroyed inside and listeners acting mid-batch.
#include "components/logic/TriggerFixture.h"

#include "components/box2d/Box2dFixture.h"
#include "components/logic/NodeFilter.h"

#include <box2d/b2_chain_shape.h>

#include <memory>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

TEST_F(TriggerTest, SevenSettingsAreSavedAndTheCountsAreReadOnly)
{
    const std::vector<std::string> settings{"fixture",       "reactOnCenter",  "sensorizeFixture", "useFixtureFilter",
                                            "sendStayEvent", "enterEventName", "leaveEventName"};
    // The live class lists the seven settings followed by the two counts. The Def lists the
    // settings alone, and that is what keeps the counts out of a saved file.
    std::vector<std::string> live = settings;
    live.insert(live.end(), {"numNodesInside", "hasIntruders"});
    EXPECT_EQ(classPropertyNames("Trigger"), live);
    EXPECT_EQ(classPropertyNames("Trigger::Def"), settings);
    Node* z = zone(R"(<Trigger name="door" fixture="area" reactOnCenter="true" sensorizeFixture="false"
        useFixtureFilter="false" sendStayEvent="true" enterEventName="opened" leaveEventName="closed"/>)");
    // The values make a round trip from XML into the live trigger and out again into a new Def,
    // which the caller owns.
    std::unique_ptr<Component::Def> def(triggerOf(z)->createDef());
    const auto& saved = static_cast<const Trigger::Def&>(*def);
    EXPECT_EQ(saved.fixture, Symbolize("area"));
    EXPECT_TRUE(saved.reactOnCenter && !saved.sensorizeFixture && !saved.useFixtureFilter && saved.sendStayEvent);
    EXPECT_EQ(saved.enterEventName, Symbolize("opened"));
    EXPECT_EQ(saved.leaveEventName, Symbolize("closed"));
}

TEST_F(TriggerTest, ANodeTouchingWithTwoFixturesEntersOnceAndLeavesOnce)
{
    Node* z = zone("<Trigger/>");
    recordDefaults(z);
    // Two 2 x 2 pieces 6 apart; the zone spans -5 to 5.
    Node* pair = load(R"(<node name="pair" position="100 100"><Box2dBody allowSleep="false"/>
        <node name="left" position="-3 0"><Path points="-1 -1, 1 -1, 1 1, -1 1"/></node>
        <node name="right" position="3 0"><Path points="-1 -1, 1 -1, 1 1, -1 1"/></node>
        <Box2dFixture pathNode="left" collisionCategory="dynamic" collisionMask="environment"/>
        <Box2dFixture pathNode="right" collisionCategory="dynamic" collisionMask="environment"/></node>)");
    Trigger* trigger = triggerOf(z);
    struct Step {
        float x;
        u32 contacts;
        Lines events;
    };
    // The left piece spans -4 to -2 and the right one 2 to 4 around the node. At -6.5 the right
    // piece covers -4.5 to -2.5, inside the zone, and the left one -10.5 to -8.5, outside; at 6.5
    // it is the other way round. The node keeps at least one contact from the first step to the
    // third, so the only events are the enter at the first and the leave at the last.
    const Step steps[] = {
        {-6.5f, 1, {"enter pair"}}, // the right piece
        {0.0f, 2, {}},              // both
        {6.5f, 1, {}},              // the left piece
        {20.0f, 0, {"leave pair"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        place(pair, V2f(s.x, 0.0f));
        tick();
        // contactCount counts touching fixtures, numNodesInside counts nodes: at 0 they are 2 and
        // 1.
        EXPECT_EQ(trigger->contactCount(pair), s.contacts);
        EXPECT_EQ(take(), s.events);
        EXPECT_EQ(trigger->numNodesInside(), s.contacts > 0 ? 1u : 0u);
        EXPECT_EQ(trigger->hasIntruders(), s.contacts > 0);
        EXPECT_EQ(trigger->firstNodeInside(), s.contacts > 0 ? pair : nullptr);
    }
}

TEST_F(TriggerTest, ATouchingSensorIsNoIntruder)
{
    Node* z = zone(R"(<Trigger sendStayEvent="true"/>)");
    recordDefaults(z);
    // Loaded right inside the zone with a category and mask that match, so the sensor flag is what
    // keeps it out.
    Node* ghost = load(R"(<node name="ghost" position="0 0"><Box2dBody allowSleep="false"/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/>
        <Box2dFixture sensor="true" collisionCategory="dynamic" collisionMask="environment"/></node>)");
    for (int i = 0; i < 3; ++i)
        tick();
    Trigger* trigger = triggerOf(z);
    EXPECT_EQ(trigger->contactCount(ghost), 0u);
    std::vector<Node*> touching;
    // Without reactOnCenter this list would also show a touching node that a filter excludes, so
    // an empty one means the contact left no record at all.
    EXPECT_EQ(trigger->nodesInside(&touching), 0u);
    EXPECT_TRUE(take().empty());
}

// Moves between two batches that end where they began report nothing.
TEST_F(TriggerTest, InAndOutOrOutAndBackBetweenTwoBatchesReportNothing)
{
    struct Case {
        const char* what;
        bool startInside;
    };
    for (const Case& c : {Case{"in and out", false}, Case{"out and back", true}}) {
        SCOPED_TRACE(c.what);
        Node* z = zone("<Trigger/>");
        recordDefaults(z);
        Node* a = intruder("a");
        // The "out and back" case has to be reported as inside first, and take() then clears that
        // enter from the record.
        if (c.startInside) {
            place(a, V2f(0.0f, 0.0f));
            tick();
            ASSERT_EQ(take(), Lines{"enter a"});
        }
        place(a, c.startInside ? V2f(100.0f, 100.0f) : V2f(0.0f, 0.0f));
        // Physics moves on without a batch, so the contact begins and ends, or ends and begins,
        // before the trigger compares. It reports the net change, which is none.
        step();
        place(a, c.startInside ? V2f(0.0f, 0.0f) : V2f(100.0f, 100.0f));
        step();
        batch();
        // A second batch shows that nothing was held back for later.
        batch();
        EXPECT_TRUE(take().empty());
        // Silence is right only if the state agrees: a node that went out and came back still
        // counts as inside.
        EXPECT_EQ(triggerOf(z)->numNodesInside(), c.startInside ? 1u : 0u);
        NodeManager::destroy(a, false);
        NodeManager::destroy(z, false);
    }
}

TEST_F(TriggerTest, StaysComeFromTheTickAfterTheEnterAfterLeavesAndEnters)
{
    Node* z = zone(R"(<Trigger sendStayEvent="true"/>)");
    recordDefaults(z);
    Node* a = intruder("a");
    Node* b = intruder("b");
    place(a, V2f(-2.0f, 0.0f));
    tick();
    EXPECT_EQ(take(), Lines{"enter a"});
    place(b, V2f(2.0f, 0.0f));
    // In this batch b is new and a was already inside. The enter goes out before the stay although
    // a came first, and b gets no stay yet.
    tick();
    EXPECT_EQ(take(), (Lines{"enter b", "stay a"}));
    away(a);
    // The leave takes the place of a's stay, and b, which entered one tick ago, gets its first.
    tick();
    EXPECT_EQ(take(), (Lines{"leave a", "stay b"}));
    tick();
    EXPECT_EQ(take(), Lines{"stay b"});
    away(b);
    tick();
    EXPECT_EQ(take(), Lines{"leave b"});
    tick();
    EXPECT_TRUE(take().empty());
}

// The zone spans -5 to 5; the 2 x 2 intruder at 5.5 touches it with its
// centre outside.
TEST_F(TriggerTest, ReactOnCenterWaitsForTheCentreAndVerdictsFollowIt)
{
    // The filter's tags exclude: a node tagged enemy is kept out, an untagged one is let in.
    Node* z = zone(R"(<NodeFilter name="door" tags="enemy"/><Trigger name="door" reactOnCenter="true"/>)");
    record(z, "door_onEnter", "enter");
    record(z, "door_onExit", "leave");
    Node* a = intruder("a");
    Trigger* trigger = triggerOf(z);
    std::vector<Node*> listed;
    struct Step {
        const char* what;
        float x;
        int tag; // +1 tags a enemy, -1 takes the tag off, 0 leaves it
        Lines events;
        u32 listed;
    };
    // The rows build on each other, so their order matters. At 5.5 the intruder spans 4.5 to 6.5
    // and overlaps the zone up to 5, but its centre is outside; at 4.0 it spans 3 to 5 with the
    // centre inside. An enter needs both the centre inside and a verdict that lets the node in,
    // and losing either one gives a leave. Rows two and three flip the verdict while the centre is
    // outside, so nothing is sent.
    const Step steps[] = {
        {"touching, centre outside", 5.5f, 0, {}, 0},
        {"excluded while the centre is outside", 5.5f, +1, {}, 0},
        {"let in again, centre still outside", 5.5f, -1, {}, 0},
        {"centre inside", 4.0f, 0, {"enter a"}, 1},
        {"centre outside, still touching", 5.5f, 0, {"leave a"}, 0},
        {"centre inside again", 4.0f, 0, {"enter a"}, 1},
        {"excluded inside", 4.0f, +1, {"leave a"}, 0},
        {"let in again inside", 4.0f, -1, {"enter a"}, 1},
        {"last contact ends with the centre inside", 100.0f, 0, {"leave a"}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        place(a, V2f(s.x, 0.0f));
        if (s.tag > 0)
            a->addTags(Enemy, false);
        else if (s.tag < 0)
            a->removeTags(Enemy, false);
        // Position and tag have both changed by now, and one batch judges them together.
        tick();
        EXPECT_EQ(take(), s.events);
        // With reactOnCenter the list follows the events: a node that touches with its centre
        // outside, or that is excluded, is not in it. Without that setting an excluded node stays
        // listed while it touches.
        EXPECT_EQ(trigger->nodesInside(&listed), s.listed);
    }
}

// door_onEnter, door_onExit and door_onStay on its own node; the bare
// names without a name; an enter event name is resolved against the root.
TEST_F(TriggerTest, EventNamesFollowTheComponentNameAndAnEnterNameGoesToTheRoot)
{
    // Long enough to show that the event names are built from the whole component name, with the
    // suffix after its 400 letters.
    const std::string longName(400, 'n');
    struct Case {
        std::string trigger;     // the Trigger's attributes
        std::string enter;       // on the zone, or on the root "gate" when rootEnter
        bool rootEnter;
        std::string leave, stay; // on the zone
    };
    // The third row sets an enter name only: that event moves to the root under the bare name
    // "opened", while leave and stay keep the names made from "door" and stay on the zone.
    const Case cases[] = {
        {R"(name="door")", "door_onEnter", false, "door_onExit", "door_onStay"},
        {"", "onEnter", false, "onExit", "onStay"},
        {R"(name="door" enterEventName="opened")", "opened", true, "door_onExit", "door_onStay"},
        {"name=\"" + longName + "\"", longName + "_onEnter", false, longName + "_onExit", longName + "_onStay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger.substr(0, 40));
        const std::string xml =
            R"(<node name="gate"><node name="zone"><Box2dBody bodyType="static"/><Path points="-5 -5, 5 -5, 5 5, -5 5"/>)"
            R"(<Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger sendStayEvent="true" )" +
            c.trigger + "/></node></node>";
        Node* gate = load(xml.c_str());
        Node* z = gate->getChild(Symbolize("zone"), false);
        // Listening on one node per event also checks the place: an enter sent to the other node
        // would be missing from take().
        record(c.rootEnter ? gate : z, c.enter.c_str(), "enter");
        record(z, c.leave.c_str(), "leave");
        record(z, c.stay.c_str(), "stay");
        Node* a = intruder("a");
        place(a, V2f(0.0f, 0.0f));
        tick();
        tick();
        away(a);
        tick();
        EXPECT_EQ(take(), (Lines{"enter a", "stay a", "leave a"}));
        NodeManager::destroy(a, false);
        NodeManager::destroy(gate, false);
    }
}

TEST_F(TriggerTest, ARenamedEnterEventLeavesItsListenersBehind)
{
    Node* z = zone(R"(<Trigger name="door"/>)");
    record(z, "door_onEnter", "old");
    record(z, "opened", "new");
    Node* a = intruder("a");
    Trigger* trigger = triggerOf(z);
    // The listeners were connected before the rename. The one on door_onEnter stays with that
    // event and hears nothing more; the trigger now fires "opened", found on the zone itself
    // because it is the root here.
    trigger->setEnterEventName(Symbolize("opened"));
    EXPECT_EQ(trigger->enterEventName(), Symbolize("opened"));
    place(a, V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(take(), Lines{"new a"});
}

TEST_F(TriggerTest, ANodeThatGainsAnExcludedTagLeavesAndEntersWhenItLosesIt)
{
    Node* z = zone(R"(<NodeFilter name="door" tags="enemy"/><Trigger name="door"/>)");
    record(z, "door_onEnter", "enter");
    record(z, "door_onExit", "leave");
    Node* a = intruder("a");
    Trigger* trigger = triggerOf(z);
    place(a, V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(take(), Lines{"enter a"});
    // The node does not move and no contact begins or ends; the change of tags alone makes the
    // trigger ask its filter again.
    a->addTags(Enemy, false);
    tick();
    EXPECT_EQ(take(), Lines{"leave a"});
    // The two queries part here: hasIntruders goes by the verdict, nodesInside by the contact.
    // Keeping the record is what lets the node enter again below without a new contact.
    EXPECT_FALSE(trigger->hasIntruders());
    std::vector<Node*> touching;
    EXPECT_EQ(trigger->nodesInside(&touching), 1u) << "the record stays whatever the verdict";
    a->removeTags(Enemy, false);
    tick();
    EXPECT_EQ(take(), Lines{"enter a"});

    // New rules count from the next "filterRulesChanged" on either node; the
    // global one of addToNodes is not heard.
    auto* filter = z->getComponent<NodeFilter>(Symbolize("door"));
    // The filter would now exclude a, but the trigger still holds its earlier verdict, so this
    // tick is silent.
    filter->addToNodes(Symbolize("a"));
    tick();
    EXPECT_TRUE(take().empty());
    // Sent on the intruder, with no payload; it makes the trigger judge a again, and the leave
    // comes with the next batch.
    the<EventManager>()->emitNodeEvent(a, "filterRulesChanged", nullptr);
    tick();
    EXPECT_EQ(take(), Lines{"leave a"});
}

TEST_F(TriggerTest, SwitchedOffItsFixturesLetGoAndTheLeavesStillGoOut)
{
    Node* z = zone("<Trigger/>");
    recordDefaults(z);
    Node* a = intruder("a");
    Trigger* trigger = triggerOf(z);
    place(a, V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(take(), Lines{"enter a"});
    // Off is a flag of the trigger's own. The component state stays Active, because the leave
    // still has to go out in a later update.
    trigger->setActive(false);
    EXPECT_FALSE(trigger->active());
    EXPECT_EQ(trigger->state(), Component::Active) << "still updated";
    tick();
    EXPECT_EQ(take(), Lines{"leave a"});
    EXPECT_FALSE(trigger->hasIntruders());
    // Starts as true, so the false below must have come from the property.
    bool intruders = true;
    ASSERT_TRUE(z->getPropertyValue("Trigger", "hasIntruders", &intruders));
    EXPECT_FALSE(intruders);
    // Box2D pairs the fixtures again in one step and reports the touch in the next.
    trigger->setActive(true);
    tick();
    tick();
    EXPECT_EQ(take(), Lines{"enter a"});
}

TEST_F(TriggerTest, RemovingTheTriggerSendsNoLeaves)
{
    Node* z = zone("<Trigger/>");
    recordDefaults(z);
    Node* a = intruder("a");
    place(a, V2f(0.0f, 0.0f));
    tick();
    ASSERT_EQ(take(), Lines{"enter a"});
    // The listeners stay connected to the zone's events, so a leave sent by the removal, or by a
    // moving away afterwards, would show up in take().
    z->removeComponent(triggerOf(z), true);
    away(a);
    tick();
    EXPECT_TRUE(take().empty());
}

// Inside, and between its first contact and the batch: the handle no longer
// resolves and the node leaves without an event or a trace.
TEST_F(TriggerTest, ANodeDestroyedWhileTouchingDropsOutSilently)
{
    // Stays are on so that a, already inside, would be due one in the batch after its destruction.
    Node* z = zone(R"(<NodeFilter name="door"/><Trigger name="door" sendStayEvent="true"/>)");
    record(z, "door_onEnter", "enter");
    record(z, "door_onExit", "leave");
    record(z, "door_onStay", "stay");
    Trigger* trigger = triggerOf(z);
    Node* a = intruder("a");
    Node* b = intruder("b");
    place(a, V2f(-2.0f, 0.0f));
    tick();
    ASSERT_EQ(take(), Lines{"enter a"});
    place(b, V2f(2.0f, 0.0f));
    // A step without a batch: b has its first contact but its enter is still waiting. The two
    // nodes are thus destroyed in different states, a reported and b not.
    step();
    NodeManager::destroy(a, false);
    NodeManager::destroy(b, false);
    // The node queries resolve the handles, so they drop destroyed nodes at once. numTouching
    // counts the records, which stay until the next batch clears them.
    EXPECT_EQ(trigger->numNodesInside(), 0u);
    EXPECT_EQ(trigger->firstNodeInside(), nullptr);
    EXPECT_EQ(trigger->numTouching(), 2u) << "until the batch";
    batch();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(trigger->numTouching(), 0u);
    std::vector<Node*> touching;
    EXPECT_EQ(trigger->nodesInside(&touching), 0u);

    // New nodes, maybe in the freed slots, start afresh.
    Node* c = intruder("c");
    place(c, V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(take(), Lines{"enter c"});
    EXPECT_EQ(trigger->numNodesInside(), 1u);
    // A record taken over from a destroyed node would show here as a second contact or as a
    // missing enter.
    EXPECT_EQ(trigger->contactCount(c), 1u);
}

// A chain shape touches with one contact per edge: 300 of them, past what
// eight bits count.
TEST_F(TriggerTest, ThreeHundredChainContactsMakeOneEnterAndOneLeave)
{
    Node* z = zone("<Trigger/>");
    recordDefaults(z);
    // A body without a fixture component; the chain is added to it directly below.
    Node* chain = load(R"(<node name="chain" position="100 100"><Box2dBody allowSleep="false"/></node>)");
    std::vector<b2Vec2> zigzag;
    // 301 points make 300 edges. x runs from -4 to 4 and y alternates between -1 and 1, so each
    // edge lies within the zone's -5 to 5. The points go straight to Box2D and are scaled to its
    // units here.
    for (int i = 0; i <= 300; ++i)
        zigzag.emplace_back((-4.0f + 8.0f * float(i) / 300.0f) * Box2dManager::PHYSICS_SCALE,
                            (i % 2 ? 1.0f : -1.0f) * Box2dManager::PHYSICS_SCALE);
    b2ChainShape shape;
    // The last two arguments are the neighbours Box2D wants before the first and after the last
    // point of an open chain.
    shape.CreateChain(zigzag.data(), int32(zigzag.size()), zigzag.front(), zigzag.back());
    b2FixtureDef def;
    def.shape = &shape;
    def.filter.categoryBits = 32; // "dynamic"
    def.filter.maskBits = 2;      // "environment"
    // Box2D clones the shape, so shape and def may live on the stack. The fixture has no component
    // behind it, yet its contacts are counted for the node that owns the body.
    bodyOf(chain)->body()->CreateFixture(&def);
    Trigger* trigger = triggerOf(z);

    place(chain, V2f(0.0f, 0.0f));
    tick();
    // In eight bits 300 would wrap to 44, and the count would reach zero while contacts were still
    // open.
    EXPECT_EQ(trigger->contactCount(chain), 300u);
    EXPECT_EQ(take(), Lines{"enter chain"});
    away(chain);
    tick();
    EXPECT_EQ(trigger->contactCount(chain), 0u);
    EXPECT_EQ(take(), Lines{"leave chain"});
}

// What a listener queues while a batch goes out belongs to the next batch.
TEST_F(TriggerTest, AListenerThatExcludesAnIntruderMidBatchMakesItLeaveInTheNext)
{
    Node* z = zone(R"(<NodeFilter name="door" tags="enemy"/><Trigger name="door"/>)");
    record(z, "door_onEnter", "enter");
    record(z, "door_onExit", "leave");
    Node* a = intruder("a");
    Node* b = intruder("b");
    // Tags the other node on the first enter it hears, whichever node that is, and then does
    // nothing more. The order of the two enters is therefore not assumed.
    struct Tagging {
        Node* a;
        Node* b;
        bool done = false;
        void on(void* payload)
        {
            if (!done)
                (payload == a ? b : a)->addTags(Enemy, false);
            done = true;
        }
    } tagging{a, b};
    Event* enter = the<EventManager>()->getEvent(z, "door_onEnter");
    enter->connectMethod<Tagging, &Tagging::on>(&tagging);
    place(a, V2f(-2.0f, 0.0f));
    place(b, V2f(2.0f, 0.0f));
    tick();
    const Lines first = take();
    // Both enters still go out: the tag set during the first one does not take back the second,
    // which was already in the batch.
    ASSERT_EQ(first.size(), 2u);
    // The handler lives on this function's stack, so the event must let go of it before the
    // function returns.
    enter->disconnect(&tagging);
    // The node reported second is the one that was tagged. If a entered first, first[1] is "enter
    // b", second is "b", and the next tick must give "leave b".
    const std::string second = first[1].substr(std::string("enter ").size());
    tick();
    EXPECT_EQ(take(), Lines{"leave " + second});
    tick();
    EXPECT_TRUE(take().empty());
}

TEST_F(TriggerTest, AFixtureNameThatNamesNoFixtureLeavesTheTriggerInertWithOneWarning)
{
    Node* z = zone(R"(<Trigger fixture="missing"/>)");
    recordDefaults(z);
    const auto& notes = notices.notices();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].level, WarnLevel::Warning);
    EXPECT_NE(notes[0].text.find("missing"), std::string::npos) << notes[0].text;
    Trigger* trigger = triggerOf(z);
    EXPECT_TRUE(trigger->fixtures().empty());
    // With no fixture resolved, the trigger does not fall back to the zone's own fixture or turn
    // it into a sensor.
    EXPECT_FALSE(z->getComponent<Box2dFixture>()->sensor()) << "left as it was";
    Node* a = intruder("a");
    place(a, V2f(0.0f, 0.0f));
    tick();
    EXPECT_TRUE(take().empty());
    // The node sits at the middle of the zone, but with no fixtures there is no area for its
    // centre to be in.
    EXPECT_FALSE(trigger->isCenterInside(a));
}

TEST_F(TriggerTest, TheNamedFixtureAloneIsUsedAndMadeASensor)
{
    // The fixture named "area" takes its outline from the child at 30 0 and spans 25 to 35 in x;
    // the unnamed one spans -5 to 5.
    Node* z = load(R"(<node name="zone"><Box2dBody bodyType="static"/>
        <node name="far" position="30 0"><Path points="-5 -5, 5 -5, 5 5, -5 5"/></node>
        <Path points="-5 -5, 5 -5, 5 5, -5 5"/>
        <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/>
        <Box2dFixture name="area" pathNode="far" collisionCategory="environment" collisionMask="dynamic"/>
        <Trigger fixture="area"/></node>)");
    recordDefaults(z);
    Trigger* trigger = triggerOf(z);
    ASSERT_EQ(trigger->fixtures().size(), 1u);
    EXPECT_EQ(trigger->fixtures()[0]->name(), Symbolize("area"));
    EXPECT_TRUE(trigger->fixtures()[0]->sensor());
    // A lookup without a name finds the first fixture, the unnamed one, which must stay solid.
    EXPECT_FALSE(z->getComponent<Box2dFixture>()->sensor());
    Node* a = intruder("a");
    place(a, V2f(30.0f, 0.0f));
    tick();
    EXPECT_EQ(take(), Lines{"enter a"});
    EXPECT_TRUE(trigger->isCenterInside(a));
    // Spans 4.5 to 6.5 in y and so overlaps the upper edge of the unnamed fixture. The trigger
    // does not watch that one and reports just the leave from the far area.
    place(a, V2f(0.0f, 5.5f)); // touching the other fixture only
    tick();
    EXPECT_EQ(take(), Lines{"leave a"});
}

} // namespace
