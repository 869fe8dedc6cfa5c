// The event subscription that every event-driven component inherits.
#include "components/logic/LogicFixture.h"

#include "common/ComponentSupport.h"
#include "components/logic/OnEvent.h"
#include "componentsystem/ComponentManager.h"

#include <string>
#include <vector>

namespace KRN::Test {

// Counts its events and keeps the last payload.
class Hits : public OnEvent {
    KRN_COMPONENT(Hits, OnEvent, 0)
public:
    void onEvent(void* payload) override
    {
        ++count;
        last = payload;
    }
    int count = 0;
    // Null until an event brings a payload, and null again after one that brings none.
    void* last = nullptr;
};

KRN_REGISTER_COMPONENT(Hits)

} // namespace KRN::Test

using namespace KRN;
using namespace KRN::Test;

namespace {

using OnEventTest = LogicTest;

// Looks everything up through the derived class Hits, to show that a component inherits the
// properties of OnEvent without declaring them.
TEST_F(OnEventTest, RegistersAnAbstractBaseWithItsEventSwitchAndTrigger)
{
    ASSERT_TRUE(ComponentManager::isRegistered("OnEvent"));
    EXPECT_TRUE(ComponentManager::isAbstract(ComponentManager::typeSafe("OnEvent")));
    EXPECT_TRUE(ComponentManager::implements(Hits::_info.type, OnEvent::_info.type, false));
    const FixedSymbol hits = FixedSymbolize("Hits");
    PropertyBase* event = ComponentManager::getComponentProperty(hits, "event");
    PropertyBase* deactivateable = ComponentManager::getComponentProperty(hits, "deactivateable");
    PropertyBase* trigger = ComponentManager::getComponentProperty(hits, "trigger");
    // Stops before the pointers are used below if one of the lookups failed.
    ASSERT_TRUE(event && deactivateable && trigger);
    EXPECT_EQ(event->typeId(), PropertyType::Symbol);
    EXPECT_EQ(deactivateable->typeId(), PropertyType::Bool);
    EXPECT_EQ(trigger->typeId(), PropertyType::Callback);
    // A callback holds no value, so there is nothing to save, and the Def has no such property
    // either.
    EXPECT_FALSE(trigger->saved());
    EXPECT_NE(ComponentManager::getComponentDefProperty(hits, "event"), nullptr);
    EXPECT_NE(ComponentManager::getComponentDefProperty(hits, "deactivateable"), nullptr);
    EXPECT_EQ(ComponentManager::getComponentDefProperty(hits, "trigger"), nullptr);
}

TEST_F(OnEventTest, PropertiesRegisterInTheirOrderWithTriggerBeforeTheSwitch)
{
    EXPECT_EQ(propertyNames("OnEvent"), (std::vector<std::string>{"event", "trigger", "deactivateable"}));
    EXPECT_EQ(propertyNames("OnEvent::Def"), (std::vector<std::string>{"event", "deactivateable"}));
}

// Neither the sibling nor the parent reaches the component: an event belongs to one node and does
// not travel up or down the tree.
TEST_F(OnEventTest, ABareNameIsHeardOnItsOwnNodeOnlyNotOnASibling)
{
    Node* yard = load(R"(<node name="yard"><node name="a"><Hits event="ring"/></node><node name="b"/></node>)");
    start();
    Node* a = yard->getChildByPath("a");
    Node* b = yard->getChildByPath("b");
    Hits* hits = get<Hits>(a);
    fire(b, "ring");
    fire(yard, "ring");
    EXPECT_EQ(hits->count, 0);
    fire(a, "ring");
    EXPECT_EQ(hits->count, 1);
}

// A second subscription left behind by a repeated call would show up as a count of 2 after a
// single emission.
TEST_F(OnEventTest, OneCallPerEmissionWhateverWasSetOrSwitchedTwice)
{
    struct Case {
        const char* what;
        void (*twice)(Hits*);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"the same name set twice", [](Hits* h) { h->setEvent(Symbolize("go")); h->setEvent(Symbolize("go")); }},
        {"activated again", [](Hits* h) { h->setActive(true); h->setActive(true); }},
        {"off and on again", [](Hits* h) { h->setActive(false); h->setActive(true); }},
    };
    start(); // nodes loaded from now on reach SceneLoaded at once
    for (const Case& c : cases) {
        // The node is deactivateable so that switching it off and on really releases and renews
        // the subscription.
        Node* n = load(R"(<node><Hits event="go" deactivateable="true"/></node>)");
        Hits* hits = get<Hits>(n);
        c.twice(hits);
        fire(n, "go");
        EXPECT_EQ(hits->count, 1) << c.what;
    }
}

TEST_F(OnEventTest, SubscribesAtSceneLoadedToTheEventOfItsNodeAndPassesThePayload)
{
    Node* door = load(R"(<node name="door"><Hits event="knock"/></node>)");
    Hits* hits = get<Hits>(door);
    ASSERT_NE(hits, nullptr);
    fire(door, "knock");
    EXPECT_EQ(hits->count, 0) << "nothing before SceneLoaded";
    EXPECT_FALSE(hits->subscribed());

    start();
    int payload = 0;
    // The address of a local serves as a payload that can be recognised when it arrives.
    event(door, "knock")->emit(&payload);
    EXPECT_EQ(hits->count, 1);
    EXPECT_EQ(hits->last, &payload);
    fireGlobal("knock"); // another event of the same name
    EXPECT_EQ(hits->count, 1);
}

// Names are read from the node that owns the component: "parent.bell" on door means the bell of
// house, and a leading point means the global event.
TEST_F(OnEventTest, EventNamesResolveRelativeToTheOwnerNode)
{
    Node* house = load(R"(<node name="house">
        <node name="door"><Hits name="up" event="parent.bell"/><Hits name="global" event=".bell"/></node>
    </node>)");
    start();
    Node* door = house->getChildByPath("door");
    ASSERT_NE(door, nullptr);
    fire(house, "bell");
    EXPECT_EQ(get<Hits>(door, "up")->count, 1);
    // The global event and the one on house share the name bell but are separate, so this one has
    // heard nothing yet.
    EXPECT_EQ(get<Hits>(door, "global")->count, 0);
    fireGlobal("bell");
    EXPECT_EQ(get<Hits>(door, "global")->count, 1);
}

TEST_F(OnEventTest, SettingTheEventMovesTheSubscription)
{
    Node* door = load(R"(<node name="door"><Hits event="a"/></node>)");
    start();
    Hits* hits = get<Hits>(door);
    // Goes through the property's text instead of calling setEvent, so it covers the way data and
    // the editor change the name.
    setText(hits, "event", "b");
    fire(door, "a");
    fire(door, "b");
    // Only b may count; 2 would mean that the subscription to a was still in place.
    EXPECT_EQ(hits->count, 1);
    // An empty name releases the old subscription and makes no new one.
    hits->setEvent(Symbol());
    fire(door, "b");
    EXPECT_EQ(hits->count, 1);
    EXPECT_FALSE(hits->subscribed());
    // Counts over the whole event manager, so a subscription left under either name would be
    // found.
    EXPECT_EQ(Singleton<EventManager>::instance()->numSubscriptions(), 0u);
}

// With deactivateable set, the subscription comes and goes with the active switch. Without it, the
// component hears its event whether active or not.
TEST_F(OnEventTest, DeactivateableFollowsTheActiveSwitchOtherwiseInactiveStillHears)
{
    Node* n = load(R"(<node name="n">
        <Hits name="switching" event="go" deactivateable="true" active="false"/>
        <Hits name="always" event="go" active="false"/>
    </node>)");
    start();
    Hits* switching = get<Hits>(n, "switching");
    Hits* always = get<Hits>(n, "always");
    fire(n, "go");
    EXPECT_EQ(switching->count, 0);
    EXPECT_EQ(always->count, 1);

    switching->setActive(true);
    fire(n, "go");
    EXPECT_EQ(switching->count, 1);
    switching->setActive(false);
    switching->setActive(false); // twice changes nothing
    fire(n, "go");
    EXPECT_EQ(switching->count, 1);
    // The event was fired three times and this component heard each one, although it was never
    // activated.
    EXPECT_EQ(always->count, 3);
}

TEST_F(OnEventTest, DeactivationLetsGoOnceDeactivateableIsSwitchedOnWhileInactive)
{
    Node* n = load(R"(<node name="n"><Hits event="go" active="false"/></node>)");
    start();
    Hits* hits = get<Hits>(n);
    fire(n, "go");
    EXPECT_EQ(hits->count, 1); // not deactivateable: inactive still hears
    setText(hits, "deactivateable", "true");
    // The component is already inactive, so the active value does not change here. Skipping the
    // call for that reason could leave the subscription it held until now in place.
    hits->setActive(false);
    fire(n, "go");
    EXPECT_EQ(hits->count, 1);
    EXPECT_FALSE(hits->subscribed());
    hits->setActive(true);
    hits->setActive(true); // a second activation keeps the one subscription
    fire(n, "go");
    EXPECT_EQ(hits->count, 2);
    // Two activations in a row must end in one subscription, here counted directly as well as
    // through the hits.
    EXPECT_EQ(Singleton<EventManager>::instance()->numSubscriptions(), 1u);
}

TEST_F(OnEventTest, DeactivateableOnAnInactiveNodeWaitsForActivation)
{
    Node* n = load(R"(<node name="n" active="false"><Hits event="go" deactivateable="true"/></node>)");
    start();
    Hits* hits = get<Hits>(n);
    // The XML does not switch the component off; it is inactive because its node is.
    EXPECT_FALSE(hits->active());
    fire(n, "go");
    EXPECT_EQ(hits->count, 0);
    // Activating the component is enough for it to subscribe, with no further init stage.
    hits->setActive(true);
    fire(n, "go");
    EXPECT_EQ(hits->count, 1);
}

// The trigger calls onEvent without going through the event manager, so neither the init stage nor
// the active switch matters, and the payload is null.
TEST_F(OnEventTest, TriggerActsWhetherSubscribedOrActiveOrNot)
{
    Node* n = load(R"(<node name="n"><Hits event="go" deactivateable="true" active="false"/></node>)");
    Hits* hits = get<Hits>(n);
    hits->getProperty("trigger")->call(hits); // before SceneLoaded, inactive, unsubscribed
    EXPECT_EQ(hits->count, 1);
    EXPECT_EQ(hits->last, nullptr);
}

TEST_F(OnEventTest, AReleasedComponentHearsNoMore)
{
    Node* n = load(R"(<node name="n"><Hits event="go"/></node>)");
    start();
    Hits* hits = get<Hits>(n);
    // Fetched before the release, so the same event can be asked about the component and fired
    // once it is gone.
    Event* go = event(n, "go");
    ComponentManager::freeComponent(Hits::_info.type, hits->handle);
    EXPECT_FALSE(go->isConnected(hits));
    // In sanitizer builds a call into the released (poisoned) slot would be
    // reported; elsewhere its count is read.
    go->emit(nullptr);
    EXPECT_TRUE(isReleased(hits));
    // Reading count from a poisoned slot would itself be reported, so this check is left out of
    // those builds at compile time.
    if constexpr (!Poison::enabled) {
        EXPECT_EQ(hits->count, 0);
    }
}

} // namespace
