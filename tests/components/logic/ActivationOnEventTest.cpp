// Switching a node at the end of the frame, and toggling a component, on an
// event of the node's root.
#include "components/logic/RoutingFixture.h"

#include "components/logic/ActivationOnEvent.h"
#include "componentsystem/ComponentManager.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

using ActivationOnEventTest = RoutingTest;

// Loading with no event attribute and with event="wake" tells the default apart from a given
// value: the first component falls back to "die", the second keeps its own name.
TEST_F(ActivationOnEventTest, RegistersTheirPropertiesWithoutParentOrStage)
{
    struct Case {
        const char* className;
        // The live list is read under the class name and the saved list under the name with
        // "::Def" added. OnOff's isOn appears only in the live list, so the toggle state is not
        // written out with the component.
        std::vector<std::string> live, saved;
    };
    const Case cases[] = {
        {"DeactivateOnEvent", {"event"}, {"event"}},
        {"ActivateOnEvent", {"event"}, {"event"}},
        {"OnOff", {"event", "target", "isOn"}, {"event", "target"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.className);
        const ComponentInfo* info = ComponentManager::getInfoSafe(FixedSymbolize(k.className));
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->parentName.empty());
        EXPECT_FALSE(ComponentManager::isAbstract(info->type));
        // A component that is updated per frame would show up under one of the stages. These three
        // must appear in none, since they act only when their event comes.
        for (const auto& [stage, update] : ComponentManager::stageMap())
            EXPECT_NE(update.type, info->type);
        EXPECT_EQ(propertyNames(k.className), k.live);
        EXPECT_EQ(propertyNames((std::string(k.className) + "::Def").c_str()), k.saved);
    }
    EXPECT_EQ(ComponentManager::getComponentDefProperty(FixedSymbolize("DeactivateOnEvent"), "event")->typeId(),
              PropertyType::Name);
    EXPECT_EQ(ComponentManager::getComponentDefProperty(FixedSymbolize("OnOff"), "target")->typeId(),
              PropertyType::FixedSymbol);
    Node* n = load(R"(<node name="n"><DeactivateOnEvent/><ActivateOnEvent event="wake"/></node>)");
    EXPECT_EQ(get<DeactivateOnEvent>(n)->event, Symbolize("die"));
    EXPECT_EQ(get<ActivateOnEvent>(n)->event, Symbolize("wake"));
}

TEST_F(ActivationOnEventTest, DieOnTheRootSwitchesAPartOffAtTheEndOfTheFrame)
{
    Node* creature = load(R"(<node name="creature"><node name="body"><node name="arm">
        <DeactivateOnEvent/></node></node></node>)");
    start();
    Node* arm = creature->children()[0]->children()[0];
    // The part is still on inside the sender's call and after every stage.
    struct Probe {
        Node* arm;
        bool seen = false;
        void on(void*) { seen = arm->active(); }
    } probe{arm};
    // The probe listens to the same root event, so it reads the arm's state while the event is
    // still being sent. An immediate switch could then be noticed, which a check after the call
    // alone would not place in time.
    event(creature, "die")->connectMethod<Probe, &Probe::on>(&probe);
    fire(creature, "die");
    EXPECT_TRUE(probe.seen);
    EXPECT_TRUE(arm->active());
    EXPECT_EQ(tasksScheduled(), 1u);
    // A step of zero seconds is enough to run the queued task, so the switch depends on the frame
    // ending and not on game time passing.
    frame(0.0);
    EXPECT_FALSE(arm->active());
    EXPECT_TRUE(creature->active());
    EXPECT_EQ(tasksScheduled(), 0u);
    // Twice in one frame: two tasks, the node ends the frame off; an event
    // sent on the part itself does nothing.
    arm->setActive(true);
    fire(creature, "die");
    fire(creature, "die");
    fire(arm, "die");
    EXPECT_EQ(tasksScheduled(), 2u);
    frame(0.0);
    EXPECT_FALSE(arm->active());
}

TEST_F(ActivationOnEventTest, ActivateOnEventSwitchesAnInactiveNodeBackOn)
{
    // Both components sit on the lamp but listen on the root, which is why every event below is
    // fired there.
    Node* root = load(R"(<node name="root"><node name="lamp"><ActivateOnEvent event="wake"/>
        <DeactivateOnEvent event="sleep"/></node></node>)");
    start();
    Node* lamp = root->children()[0];
    fire(root, "sleep");
    frame(0.0);
    EXPECT_FALSE(lamp->active());
    fire(root, "sleep"); // off already: still reacts
    // The lamp is off at this point, so the order of the two tasks matters: off then on leaves it
    // on, while on then off would leave it off.
    fire(root, "wake");
    frame(0.0);
    EXPECT_TRUE(lamp->active()) << "in order: off, then on";
    // Changing "event" later leaves the subscription where it was.
    get<ActivateOnEvent>(lamp)->event = Symbolize("rise");
    // The lamp has to be off before "rise" is tried. Were it still on, an unheard "rise" and a
    // heard one would look the same.
    fire(root, "sleep");
    frame(0.0);
    fire(root, "rise");
    frame(0.0);
    EXPECT_FALSE(lamp->active());
    fire(root, "wake");
    frame(0.0);
    EXPECT_TRUE(lamp->active());
}

TEST_F(ActivationOnEventTest, ANodeDestroyedBeforeTheFrameEndsIsSkipped)
{
    struct Case {
        const char* why;
        bool destroyRoot;
    };
    start();
    for (const Case& k : {Case{"the part alone", false}, Case{"the whole creature", true}}) {
        SCOPED_TRACE(k.why);
        Node* creature = load(R"(<node name="creature"><node name="arm"><DeactivateOnEvent/></node></node>)");
        Node* arm = creature->children()[0];
        // The event goes out before anything is destroyed, so a task for the arm is already
        // waiting when its node disappears.
        fire(creature, "die");
        if (k.destroyRoot)
            NodeManager::destroy(creature, false);
        else
            NodeManager::destroy(arm, false);
        // A new node may take the freed slot; the stale handle must not reach it.
        Node* other = load(R"(<node name="other"><node name="arm2"/></node>)");
        // The new tree has two nodes, as many as the creature had, so it can fill both freed slots
        // when the whole creature went. The pending task must leave both of them on.
        frame(0.0);
        EXPECT_TRUE(other->active());
        EXPECT_TRUE(other->children()[0]->active());
        EXPECT_EQ(tasksScheduled(), 0u);
        NodeManager::destroy(other, false);
        // When the root was destroyed above, the creature pointer is already dead and must not be
        // passed to destroy a second time.
        if (!k.destroyRoot)
            NodeManager::destroy(creature, false);
    }
}

// Each event sets the target active to the old isOn value and then inverts isOn. A fresh OnOff has
// isOn false, so the first event switches the target off and makes isOn true, and the second
// switches it on and makes isOn false.
TEST_F(ActivationOnEventTest, OnOffTogglesTheFirstOfItsTargetClassWhateverItsState)
{
    // The nodes are loaded after start() here, so the OnOff has to be listening to the root
    // without a further start.
    start();
    for (const char* cls : {"SpriteRenderer", "Sink"}) {
        SCOPED_TRACE(cls);
        const std::string xml = std::string(R"(<node name="root"><node name="lamp"><)") + cls + R"( name="first"/><)" +
                                cls + R"( name="second"/><OnOff event="flip" target=")" + cls + R"("/></node></node>)";
        Node* root = load(xml.c_str());
        Node* lamp = root->children()[0];
        auto* onOff = get<OnOff>(lamp);
        const u32 type = ComponentManager::typeSafe(cls);
        Component* first = lamp->getComponentByType(type, false, Symbolize("first"));
        Component* second = lamp->getComponentByType(type, false, Symbolize("second"));
        ASSERT_TRUE(first && second);
        EXPECT_FALSE(onOff->isOn());
        fire(root, "flip");
        EXPECT_FALSE(first->active()) << "at once, inside the call";
        EXPECT_TRUE(second->active()) << "only the first";
        EXPECT_TRUE(onOff->isOn());
        bool read = false;
        // The same flag is read once more through the property system, which must agree with the
        // accessor.
        onOff->getProperty("isOn")->getValue(onOff, &read);
        EXPECT_TRUE(read);
        fire(root, "flip");
        EXPECT_TRUE(first->active());
        EXPECT_FALSE(onOff->isOn());
        // The toggle does not look at the state: an off target is switched off again.
        first->setActive(false);
        // isOn is false again here, so the event means "off" even though the target was just
        // switched off by hand. A toggle that looked at the target would have switched it on.
        fire(root, "flip");
        EXPECT_FALSE(first->active());
        fire(lamp, "flip"); // on the node itself: not heard
        EXPECT_TRUE(onOff->isOn());
        // A new event moves the subscription.
        setText(onOff, "event", "toggle");
        fire(root, "flip");
        EXPECT_FALSE(first->active());
        // isOn has been true since the step by hand, and the unheard "flip" did not change it, so
        // this event switches the target on.
        fire(root, "toggle");
        EXPECT_TRUE(first->active());
        NodeManager::destroy(root, false);
    }
}

// The three cases are no target given, a class the node does not carry, and the base class
// "Component", which does not match the Sink derived from it. In each case isOn stays false, so
// the flag moves only when a target was found.
TEST_F(ActivationOnEventTest, OnOffWithoutItsTargetDoesNothing)
{
    Node* n = load(R"(<node name="n"><Sink/><OnOff name="empty" event="flip"/>
        <OnOff name="missing" event="flip" target="Activator"/>
        <OnOff name="derived" event="flip" target="Component"/></node>)");
    start();
    fire(n, "flip");
    EXPECT_TRUE(get<Sink>(n)->active());
    for (const char* name : {"empty", "missing", "derived"})
        EXPECT_FALSE(get<OnOff>(n, name)->isOn()) << name;
}

} // namespace
