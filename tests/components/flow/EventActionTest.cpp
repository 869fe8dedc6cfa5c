// The components that connect actions to events: EventAction plays its held
// action once, ActionsTest moves, fades, hides and shows its node.
#include "components/logic/LogicFixture.h"

#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "components/flow/ActionsTest.h"
#include "components/flow/EventAction.h"
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"

namespace KRN::Test {

// What the held actions of these tests did: steps and deletions.
struct EventActionRecord {
    // Static, so that a test can still read the counts once the actions themselves are gone. SetUp
    // sets both back to 0, because they outlive each test.
    static inline int steps = 0;
    static inline int deleted = 0;
};

class EventActionCounting : public Actions::FiniteTimeAction {
public:
    EventActionCounting() : FiniteTimeAction(1.0f) {}
    // Counting in the destructor shows when the action is deleted, also when the manager does it
    // later than the component's end.
    ~EventActionCounting() override { ++EventActionRecord::deleted; }
    void step(float t) override
    {
        // One call is counted for each advance that reaches the action, whatever time it carries,
        // so an action listed twice would show as two steps in one frame.
        ++EventActionRecord::steps;
        FiniteTimeAction::step(t);
    }
};

// Holds a counting action of one second, made when the component is created.
class HeldCounter : public EventAction {
    KRN_COMPONENT(HeldCounter, EventAction, 0)
public:
    void init(void* data, InitStage::Enum stage) override
    {
        Super::init(data, stage);
        // init is called with a stage, so the action is made for Created alone; without the check
        // a call for another stage would hand over a further action.
        if (stage == InitStage::Created)
            setHeldAction(new EventActionCounting());
    }
};

KRN_REGISTER_COMPONENT(HeldCounter)

// A renderer that draws nothing, for ActionsTest's fade.
class EventActionLamp : public RenderBase2D {
    KRN_COMPONENT(EventActionLamp, RenderBase2D, 0)
public:
    struct Def : RenderBase2D::Def {};
    // Empty, since the fade test reads blendColor() and needs no picture.
    void update(UpdateStage::Enum) {}
};

KRN_REGISTER_COMPONENT(EventActionLamp)

} // namespace KRN::Test

using namespace KRN;
using namespace KRN::Test;

namespace {

class EventActionTest : public LogicTest {
protected:
    void SetUp() override
    {
        LogicTest::SetUp();
        actions = Singleton<ActionManager>::instance();
        actions->init();
        EventActionRecord::steps = 0;
        EventActionRecord::deleted = 0;
    }
    void TearDown() override
    {
        // The manager is a singleton, so an action still running here would otherwise be listed in
        // the next test as well.
        actions->killAll();
        LogicTest::TearDown();
    }

    // Loads a node whose HeldCounter plays its action on "go". The tests load their nodes, call
    // start() and only then fire events at them.
    Node* counterNode(const char* name, const char* attributes = "")
    {
        const std::string xml = std::string("<node name=\"") + name + "\"><HeldCounter event=\"go\" " + attributes +
                                "/></node>";
        return load(xml.c_str());
    }

    ActionManager* actions = nullptr;
};

TEST_F(EventActionTest, RegistersAnAbstractBaseWithItsEventRealtimeAndTrigger)
{
    const u32 type = ComponentManager::typeSafe("EventAction");
    ASSERT_NE(type, ComponentManager::unregisteredType);
    EXPECT_TRUE(ComponentManager::isAbstract(type));
    EXPECT_TRUE(EventAction::_info.parentName.empty());
    const FixedSymbol held = FixedSymbolize("HeldCounter");
    PropertyBase* event = ComponentManager::getComponentProperty(held, "event");
    PropertyBase* realtime = ComponentManager::getComponentProperty(held, "realtime");
    PropertyBase* trigger = ComponentManager::getComponentProperty(held, "trigger");
    ASSERT_TRUE(event && realtime && trigger);
    EXPECT_EQ(event->typeId(), PropertyType::Symbol);
    EXPECT_EQ(realtime->typeId(), PropertyType::Bool);
    EXPECT_EQ(trigger->typeId(), PropertyType::Callback);
    EXPECT_NE(ComponentManager::getComponentDefProperty(held, "event"), nullptr);
    EXPECT_NE(ComponentManager::getComponentDefProperty(held, "realtime"), nullptr);
    // The definition carries event and realtime, which hold values; trigger is a callback and has
    // no counterpart there.
    EXPECT_EQ(ComponentManager::getComponentDefProperty(held, "trigger"), nullptr);
}

// Registered once: events while it runs, or after it ended, add nothing, so
// it is never advanced twice in a frame nor listed twice.
TEST_F(EventActionTest, TheHeldActionPlaysOnceHoweverManyEventsCome)
{
    Node* node = counterNode("bell");
    start();
    auto* held = get<HeldCounter>(node);
    ASSERT_TRUE(held->subscribed());
    fire(node, "go");
    fire(node, "go");
    EXPECT_EQ(actions->numActions(), 1u);
    // The advances of 0.25, 0.25 and 0.5 add up to exactly the action's one second, so it gets
    // three steps and ends with the third.
    actions->advance(0.25f, 0.25f);
    EXPECT_EQ(EventActionRecord::steps, 1) << "advanced once in the frame";
    fire(node, "go");
    // The trigger callback is bound by the same rule as the event: while the action runs, it adds
    // nothing.
    node->triggerPropertyCallback("HeldCounter", "trigger");
    actions->advance(0.25f, 0.25f);
    EXPECT_EQ(EventActionRecord::steps, 2);
    EXPECT_EQ(actions->numActions(), 1u);
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(actions->numActions(), 0u) << "ended";
    EXPECT_EQ(EventActionRecord::deleted, 0) << "the component keeps it";

    fire(node, "go");
    EXPECT_EQ(actions->numActions(), 0u);
    actions->advance(0.25f, 0.25f);
    // Still the three steps from before the end; the fourth advance had nothing to run.
    EXPECT_EQ(EventActionRecord::steps, 3);
}

TEST_F(EventActionTest, ARealtimeActionRunsWhileTheGameIsPaused)
{
    Node* scaled = counterNode("scaled");
    Node* real = counterNode("real", "realtime=\"true\"");
    start();
    fire(scaled, "go");
    fire(real, "go");
    // The first argument is game time and the second real time, so 0 and 0.5 make a paused frame.
    // The action on game time gets no step at all in it, not even one of length 0.
    actions->advance(0.0f, 0.5f);
    EXPECT_EQ(EventActionRecord::steps, 1) << "only the real-time one";
    EXPECT_TRUE(actions->isRunning(get<HeldCounter>(real)->actionHandle()));
    // Both get a step, 1 + 2 = 3. The real-time action has now had 0.5 + 0.5 seconds, its full
    // length, while the other is only half-way.
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(EventActionRecord::steps, 3) << "both, once the game goes on";
}

TEST_F(EventActionTest, DeactivationUnsubscribesAndActivationSubscribesAgain)
{
    Node* node = counterNode("switch");
    Node* off = load(R"(<node name="dark" active="false"><HeldCounter event="go"/></node>)");
    start();
    auto* held = get<HeldCounter>(node);
    EXPECT_FALSE(get<HeldCounter>(off)->subscribed()) << "an inactive node's is not subscribed";
    // The component is switched off here and its node stays active; that alone ends the
    // subscription.
    held->setActive(false);
    EXPECT_FALSE(held->subscribed());
    fire(node, "go");
    EXPECT_EQ(actions->numActions(), 0u);
    held->setActive(true);
    EXPECT_TRUE(held->subscribed());
    fire(node, "go");
    EXPECT_EQ(actions->numActions(), 1u);
    // A new event name must not cost the component its subscription. The action is already running
    // from the "go" before, so the number of actions could not show this.
    held->setEvent(Symbolize("other"));
    fire(node, "other");
    EXPECT_TRUE(held->subscribed());
}

// A scene unload deletes every action the manager runs; the held action is
// the component's, deleted once, by its deInit.
TEST_F(EventActionTest, AnUnloadOrADeInitWhileTheActionRunsFreesItOnce)
{
    // The unload first, then the component goes.
    Node* node = counterNode("unloaded");
    start();
    fire(node, "go");
    actions->advance(0.25f, 0.25f);
    // killAll plays the part of the unload: it empties the manager, yet the count of deletions
    // stays at 0 until the node is destroyed.
    actions->killAll();
    EXPECT_EQ(EventActionRecord::deleted, 0);
    NodeManager::destroy(node, false);
    EXPECT_EQ(EventActionRecord::deleted, 1);

    // The component goes while the action runs: it goes at the end of the
    // manager's next pass, not advanced again.
    node = counterNode("destroyed");
    start();
    fire(node, "go");
    actions->advance(0.25f, 0.25f);
    const int steps = EventActionRecord::steps;
    NodeManager::destroy(node, false);
    // Still the 1 from the first node: the manager lists the running action, so destroying the
    // component may not delete it yet. The next advance raises the count to 2, and the saved step
    // count shows that it did so without a step.
    EXPECT_EQ(EventActionRecord::deleted, 1);
    actions->advance(0.25f, 0.25f);
    EXPECT_EQ(EventActionRecord::deleted, 2);
    EXPECT_EQ(EventActionRecord::steps, steps);

    // Never played, or played to its end: deInit deletes it.
    Node* idle = counterNode("idle");
    Node* done = counterNode("done");
    start();
    fire(done, "go");
    // Two seconds overshoot the one-second action, so a single advance ends it. The idle node's
    // action was never registered.
    actions->advance(2.0f, 2.0f);
    NodeManager::destroy(idle, false);
    NodeManager::destroy(done, false);
    // The 2 from before and one for each of these nodes. No advance is needed in between, because
    // the manager lists neither action.
    EXPECT_EQ(EventActionRecord::deleted, 4);
    EXPECT_EQ(actions->numActions(), 0u);
}

using ActionsTestComponent = EventActionTest;

TEST_F(ActionsTestComponent, TriggerEasesTheNodeAwayFadingBlinksItOutAndShowsItAgain)
{
    Node* node = load(R"(<node name="tester" position="1 2"><EventActionLamp/><ActionsTest moveBy="4 0"/></node>)");
    start();
    auto* tester = get<ActionsTest>(node);
    auto* lamp = get<EventActionLamp>(node);
    ASSERT_TRUE(tester && lamp);
    node->triggerPropertyCallback("ActionsTest", "trigger");
    bool hidden = false;
    float lastX = 1.0f;
    // At most 240 frames of 1/60 second, four seconds in all, so the test ends even if the actions
    // do not; normally the loop stops when the manager is empty.
    for (int frame = 0; frame < 240 && actions->numActions(); ++frame) {
        actions->advance(1.0f / 60.0f, 1.0f / 60.0f);
        // The node is active again at the end, so the blink can only be caught by looking after
        // each frame.
        hidden = hidden || !node->active();
        // The node may stand still for a frame but must not move back, also while it blinks. lastX
        // starts at the node's own x of 1.
        EXPECT_GE(node->position().x, lastX);
        lastX = node->position().x;
    }
    EXPECT_EQ(actions->numActions(), 0u);
    EXPECT_TRUE(hidden) << "blinked out";
    EXPECT_TRUE(node->active()) << "and back";
    // moveBy is added to the starting position: 1 + 4 = 5, and y stays 2.
    EXPECT_EQ(node->position(), V2f(5.0f, 2.0f));
    EXPECT_EQ(lamp->blendColor(), Color4f(1.0f, 1.0f, 1.0f, 0.0f)) << "the default fadeToColor";
}

TEST_F(ActionsTestComponent, StopRemovesTheLastStartedActionOnly)
{
    Node* node = load(R"(<node name="tester"><ActionsTest/></node>)");
    start();
    auto* tester = get<ActionsTest>(node);
    tester->triggerAction();
    const PoolHandle first = tester->actionHandle();
    // A second trigger starts another action beside the first, and the component keeps only the
    // newer handle.
    tester->triggerAction();
    EXPECT_NE(tester->actionHandle(), first) << "the first is forgotten";
    EXPECT_EQ(actions->numActions(), 2u);
    node->triggerPropertyCallback("ActionsTest", "stop");
    EXPECT_EQ(actions->numActions(), 1u);
    EXPECT_NE(actions->getAction(first), nullptr);
    // The remembered action has already been removed, so this stop finds nothing to do and the
    // first action stays.
    node->triggerPropertyCallback("ActionsTest", "stop");
    EXPECT_EQ(actions->numActions(), 1u);
}

TEST_F(ActionsTestComponent, RegistersItsPropertiesInOrderWithTheirDefaults)
{
    const FixedSymbol cls = FixedSymbolize("ActionsTest");
    // The two arrays are read by the same index, so a name added here needs its default at the
    // same place below.
    const char* names[] = {"easeOutFactor", "easeInFactor", "moveBy", "moveDuration", "fadeDuration", "fadeToColor"};
    const char* defaults[] = {"1.0", "1.0", "10.0 0.0", "2.0", "1.0", "1.0 1.0 1.0 0.0"};
    Node* node = load(R"(<node name="tester"><ActionsTest/></node>)");
    auto* tester = get<ActionsTest>(node);
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        PropertyBase* live = ComponentManager::getComponentProperty(cls, names[i]);
        ASSERT_NE(live, nullptr);
        EXPECT_NE(ComponentManager::getComponentDefProperty(cls, names[i]), nullptr);
        std::string text;
        // The value is read from the loaded component as text, so this also fixes how numbers are
        // written: "10.0 0.0", not "10 0".
        live->getString(tester, text);
        EXPECT_EQ(text, defaults[i]);
    }
    EXPECT_EQ(ComponentManager::getComponentProperty(cls, "fadeToColor")->typeId(), PropertyType::V4f);
    for (const char* callback : {"trigger", "stop"}) {
        PropertyBase* p = ComponentManager::getComponentProperty(cls, callback);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->typeId(), PropertyType::Callback);
        // A callback has no value to keep, so neither of them is saved.
        EXPECT_FALSE(p->saved());
    }
}

} // namespace
