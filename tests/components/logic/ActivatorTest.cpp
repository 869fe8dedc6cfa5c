// The activator: events switch chosen components, or the whole node.
#include "components/logic/LogicFixture.h"
#include "components/logic/TriggerFixture.h"

#include "components/box2d/Box2dBody.h"
#include "components/flow/UniqueObject.h"
#include "components/logic/Activator.h"
#include "componentsystem/ComponentManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

class ActivatorTest : public LogicTest {
protected:
    // The manager is shared and would carry an object consumed in one test into the next, so its
    // record is cleared here before the base fixture is taken down.
    void TearDown() override
    {
        the<UniqueObjectManager>()->reset();
        LogicTest::TearDown();
    }
    // SceneLoaded, then LevelStarted, as a level load brings its nodes.
    static void startLevel()
    {
        start();
        NodeManager::callInit(InitStage::LevelStarted);
    }
    // The result follows the order of the given names, so it can be compared with a literal list.
    // Each name must belong to a Sink on the node, because the lookup is dereferenced directly.
    static std::vector<bool> states(Node* n, const std::vector<const char*>& sinks)
    {
        std::vector<bool> out;
        for (const char* name : sinks)
            out.push_back(get<Sink>(n, name)->active());
        return out;
    }
};

TEST_F(ActivatorTest, RegistersItsPropertiesInOrderAndSavesAllButTheCallbacks)
{
    const ComponentInfo* info = ComponentManager::getInfoSafe(FixedSymbolize("Activator"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->parentName.empty());
    // With no stage set the activator gets no per-frame update.
    EXPECT_EQ(Activator::UpdateStages, 0u);
    const std::vector<std::string> saved{"activationEvent", "deactivationEvent", "componentName", "components",
                                         "excludeComponents", "recursive", "autoDeactivation"};
    // The two callbacks follow the saved properties, and the vectors are compared element by
    // element, so a change in registration order fails as well as a missing name.
    std::vector<std::string> live = saved;
    live.push_back("activateAll");
    live.push_back("deactivateAll");
    EXPECT_EQ(propertyNames("Activator"), live);
    EXPECT_EQ(propertyNames("Activator::Def"), saved);
    const FixedSymbol cls = FixedSymbolize("Activator");
    EXPECT_EQ(ComponentManager::getComponentDefProperty(cls, "components")->typeId(), PropertyType::FixedSymbolArray);
    EXPECT_EQ(ComponentManager::getComponentDefProperty(cls, "activationEvent")->typeId(), PropertyType::Symbol);

    // A Def round trip, and the callbacks switch the node.
    Node* n = load(R"(<node name="n"><Activator activationEvent="on" deactivationEvent="off"
        components="Sink, Activator" excludeComponents="a" recursive="true" autoDeactivation="true"/></node>)");
    auto* a = get<Activator>(n);
    // createDef hands over a new object, which the unique_ptr releases at the end of the test. The
    // values read from it have gone from the XML into the component and back out.
    std::unique_ptr<Component::Def> def(a->createDef());
    auto* d = static_cast<Activator::Def*>(def.get());
    EXPECT_EQ(d->activationEvent, Symbolize("on"));
    EXPECT_EQ(d->deactivationEvent, Symbolize("off"));
    EXPECT_EQ(d->components, (std::vector<FixedSymbol>{FixedSymbolize("Sink"), FixedSymbolize("Activator")}));
    EXPECT_EQ(d->excludeComponents, std::vector<FixedSymbol>{FixedSymbolize("a")});
    EXPECT_TRUE(d->recursive && d->autoDeactivation);
    // Its only target of those classes is itself, which it never switches.
    start();
    a->getProperty("deactivateAll")->call(a);
    EXPECT_TRUE(a->active());
    // This activator has neither events nor a choice, so the callbacks must work without any
    // subscription and act on the whole node.
    Node* plain = load(R"(<node name="plain"><Activator/></node>)");
    auto* b = get<Activator>(plain);
    b->getProperty("deactivateAll")->call(b);
    EXPECT_FALSE(plain->active());
    b->getProperty("activateAll")->call(b);
    EXPECT_TRUE(plain->active());
}

TEST_F(ActivatorTest, WithNothingChosenTheEventsSwitchTheNodeRepeatedly)
{
    Node* n = load(R"(<node name="n"><Activator activationEvent="on" deactivationEvent="off"/><Sink/>
        <node name="child"/></node>)");
    startLevel();
    // Zero targets does not mean that nothing happens: it is the state in which the events act on
    // the node itself.
    EXPECT_EQ(get<Activator>(n)->numTargets(), 0u);
    // The first "off" also takes the activator down with its node. If the subscription went with
    // it, the following "on" would leave the node off, so the rounds repeat to show that it
    // survives.
    for (int i = 0; i < 3; ++i) {
        fire(n, "off");
        EXPECT_FALSE(n->active());
        EXPECT_FALSE(n->children()[0]->active());
        EXPECT_FALSE(get<Activator>(n)->active()) << "it switched itself off, and still hears";
        fire(n, "on");
        EXPECT_TRUE(n->active());
        EXPECT_TRUE(get<Sink>(n)->active());
    }
}

// The three nodes cover the whole node as target, one chosen component, and a missing activation
// event. The last must stay on in spite of autoDeactivation, since it would have no event to bring
// it back.
TEST_F(ActivatorTest, AutoDeactivationStartsTheTargetsOffOnlyWithAnActivationEvent)
{
    Node* whole = load(R"(<node name="whole"><Activator activationEvent="on" autoDeactivation="true"/></node>)");
    Node* parts = load(R"(<node name="parts"><Activator activationEvent="on" componentName="lamp"
        autoDeactivation="true"/><Sink name="lamp"/><Sink name="other"/></node>)");
    Node* none = load(R"(<node name="none"><Activator deactivationEvent="off" autoDeactivation="true"/></node>)");
    start();
    EXPECT_FALSE(whole->active()) << "off at SceneLoaded already";
    // This runs start() a second time and then LevelStarted, and the initial off state must hold
    // through both.
    startLevel();
    EXPECT_FALSE(whole->active());
    EXPECT_TRUE(parts->active());
    EXPECT_EQ(states(parts, {"lamp", "other"}), (std::vector<bool>{false, true}));
    EXPECT_TRUE(none->active());
    fire(whole, "on");
    fire(parts, "on");
    EXPECT_TRUE(whole->active());
    EXPECT_EQ(states(parts, {"lamp", "other"}), (std::vector<bool>{true, true}));
    fire(none, "off");
    EXPECT_FALSE(none->active());
}

// A choice that finds nothing falls back to the whole node, just like no choice at all. With
// componentName="nobody" there are no targets, so "off" switches the node and all three sinks read
// false along with it.
TEST_F(ActivatorTest, TheChoiceByNameClassOrExclusionAndWhatSelectsNothing)
{
    struct Case {
        const char* attributes;
        std::vector<bool> sinksAfterOff; // a, b, c
        // This tells the two ways of losing all sinks apart. components="Sink" switches three
        // components and leaves the node on, while components="NoSuchClass" gives the same sink
        // states because the node itself went off.
        bool nodeAfterOff;
    };
    const Case cases[] = {
        {R"(componentName="b")", {true, false, true}, true},
        {R"(componentName="nobody")", {false, false, false}, false},
        {R"(components="Sink")", {false, false, false}, true},
        {R"(components="NoSuchClass")", {false, false, false}, false},
        {R"(excludeComponents="a, c")", {true, false, true}, true},
        // Instance names, not classes: "Sink" names no instance.
        {R"(excludeComponents="Sink")", {false, false, false}, true},
        // The first rule that applies wins.
        {R"(componentName="a" components="Sink")", {false, true, true}, true},
    };
    start();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes);
        const std::string xml = std::string(R"(<node name="n"><Activator activationEvent="on" deactivationEvent="off" )") +
                                k.attributes + R"(/><Sink name="a"/><Sink name="b"/><Sink name="c"/></node>)";
        Node* n = load(xml.c_str());
        auto* activator = get<Activator>(n);
        fire(n, "off");
        EXPECT_EQ(n->active(), k.nodeAfterOff);
        EXPECT_EQ(states(n, {"a", "b", "c"}), k.sinksAfterOff);
        // When the node is off its activator reads as off too, so the check only has meaning in
        // the rows where the node stayed on.
        EXPECT_TRUE(activator->active() || !k.nodeAfterOff) << "spares itself";
        fire(n, "on");
        EXPECT_TRUE(n->active());
        EXPECT_EQ(states(n, {"a", "b", "c"}), (std::vector<bool>{true, true, true}));
        NodeManager::destroy(n, false);
    }
}

TEST_F(ActivatorTest, AChoiceSetAtRunTimeCollectsAgain)
{
    Node* n = load(R"(<node name="n"><Activator activationEvent="on" deactivationEvent="off"/>
        <Sink name="a"/><Sink name="b"/></node>)");
    start();
    auto* activator = get<Activator>(n);
    // The activator has already started with nothing chosen, so "off" would still hit the whole
    // node if the new name did not lead to a fresh collection.
    setText(activator, "componentName", "b");
    fire(n, "off");
    EXPECT_TRUE(n->active());
    EXPECT_EQ(states(n, {"a", "b"}), (std::vector<bool>{true, false}));
    // Sink b must be switched on before the choice changes. The next choice excludes b, so no
    // later event would reach it and it would stay off.
    fire(n, "on");
    // The name has to be cleared first because it wins over the exclusion list. With "b" still
    // set, "off" would give true, false instead of the expected false, true.
    setText(activator, "componentName", "");
    setText(activator, "excludeComponents", "b");
    fire(n, "off");
    EXPECT_EQ(states(n, {"a", "b"}), (std::vector<bool>{false, true}));
    EXPECT_TRUE(activator->active());
}

// The activator under the hook UniqueObject installs (flow components), not a stand-in for it.
TEST_F(ActivatorTest, AConsumedUniqueObjectStaysOffButStillSwitchesOff)
{
    Node* gem = load(R"(<node name="gem"><UniqueObject originalPath="gem" originalLevel="Level.alpha"/>
        <Activator activationEvent="on" deactivationEvent="off"/></node>)");
    startLevel();
    // Consuming the object does not switch the node by itself, as the next check shows. Its effect
    // comes later, when "off" still works but "on" is refused.
    the<UniqueObjectManager>()->consumeObject(get<UniqueObject>(gem));
    EXPECT_TRUE(gem->active());
    fire(gem, "off");
    EXPECT_FALSE(gem->active());
    fire(gem, "on");
    EXPECT_FALSE(gem->active());
}

TEST_F(ActivatorTest, ActivationEventMovesAtRunTimeAndAnEmptyNameKeepsIt)
{
    Node* n = load(R"(<node name="n"><Activator activationEvent="a" deactivationEvent="off"/></node>)");
    start();
    auto* activator = get<Activator>(n);
    setText(activator, "activationEvent", "b");
    // The node is switched off first, so that the old name "a" having no effect can be seen before
    // "b" switches it on.
    fire(n, "off");
    fire(n, "a");
    EXPECT_FALSE(n->active());
    fire(n, "b");
    EXPECT_TRUE(n->active());
    // An empty event name is ignored and "b" stays connected, unlike an empty componentName, which
    // clears the choice.
    setText(activator, "activationEvent", "");
    EXPECT_EQ(activator->activationEvent(), Symbolize("b"));
    fire(n, "off");
    fire(n, "b");
    EXPECT_TRUE(n->active());
    // One event for both: moving one keeps the other connected.
    setText(activator, "deactivationEvent", "b");
    // For a moment "b" serves both directions. Moving activation to "c" must remove only the
    // activation listener, so "b" now switches the active node off and "c" brings it back.
    setText(activator, "activationEvent", "c");
    fire(n, "b");
    EXPECT_FALSE(n->active());
    fire(n, "c");
    EXPECT_TRUE(n->active());
}

// Bodies need a world.
using ActivatorBodiesTest = TriggerTest;

TEST_F(ActivatorBodiesTest, RecursiveBodyClassSwitchesTheBodiesOfTheTreeAndLeavesTheNodes)
{
    Node* n = load(R"(<node name="cart"><Box2dBody/><Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture/>
        <Activator components="Box2dBody" recursive="true" activationEvent="on" deactivationEvent="off"/>
        <node name="wheel"><Box2dBody/><Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture/></node></node>)");
    Node* wheel = n->children().at(0);
    auto* activator = n->getComponent<Activator>();
    ASSERT_NE(activator, nullptr);
    // The two targets are the cart's own body and the one on the wheel, which is reached only
    // because the search goes down into child nodes.
    EXPECT_EQ(activator->numTargets(), 2u);
    Singleton<EventManager>::instance()->getEvent(n, "off")->emit(nullptr);
    // Had the class matched nothing, the event would have switched the cart itself. Nodes that
    // stay on while both bodies go off show that the components were the ones switched.
    EXPECT_TRUE(n->active());
    EXPECT_TRUE(wheel->active());
    EXPECT_FALSE(bodyOf(n)->active());
    EXPECT_FALSE(bodyOf(wheel)->active());
    Singleton<EventManager>::instance()->getEvent(n, "on")->emit(nullptr);
    EXPECT_TRUE(bodyOf(n)->active());
    EXPECT_TRUE(bodyOf(wheel)->active());
}

} // namespace
