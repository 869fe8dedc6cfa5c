// Brains: the state tree and its events, the data states and transitions,
// and what a brain does without the components its transitions read.
#include "components/ai/BrainFixture.h"

#include "components/ai/BrainState.h"
#include "components/ai/BrainStateEventTransition.h"
#include "components/ai/BrainStateTransition.h"
#include "core/PropertyManager.h"
#include "core/stateMachine/Transition.h"

#include <algorithm>
#include <map>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Lists the property names of a class in the order the property manager returns them. A property
// that the writer does not save gets "(unsaved)" added, so one string comparison checks name,
// order and saved flag together.
std::vector<std::string> brainPropertyNames(const char* className)
{
    std::vector<PropertyBase*> properties;
    the<PropertyManager>()->getClassProperties(properties, className);
    std::vector<std::string> out;
    for (const PropertyBase* p : properties)
        out.push_back(std::string(p->name().c_str()) + (p->saved() ? "" : "(unsaved)"));
    return out;
}

// The attributes the scene writer keeps of the component's live state, name aside.
std::map<std::string, std::string> brainSavedAttributes(Component* c)
{
    // The element exists only to give the writer a parent to hang its output on. It is a local
    // that takes its children with it, so the attributes are copied out as strings before the
    // function returns.
    TiXmlElement parent("node");
    // The def is made from the component's live values, not from the XML it was loaded from. This
    // function owns it and deletes it once it is written.
    Component::Def* def = c->createDef();
    def->className = c->className();
    Component::saveDefToXml(def, &parent, nullptr, false);
    delete def;
    std::map<std::string, std::string> out;
    // If the writer adds no element, the map stays empty, which looks the same to the caller as an
    // element with nothing but a name.
    if (const TiXmlElement* e = parent.FirstChildElement())
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
            if (std::string(a->Name()) != "name")
                out[a->Name()] = a->Value();
    return out;
}

// Counts the notices whose text starts with the class name and a colon. The colon matters: without
// it "BrainState" would also count the notices of "BrainStateTransition:".
size_t brainNoticesFrom(const std::vector<std::string>& notices, const char* className)
{
    return size_t(std::count_if(notices.begin(), notices.end(), [&](const std::string& n) {
        // Searching backwards from position 0 can match only at the very start, so a class name
        // mentioned later in a notice is not counted.
        return n.rfind(std::string(className) + ":", 0) == 0;
    }));
}

} // namespace

TEST_F(BrainTest, RegistersItsPropertiesAndItsStateTree)
{
    EXPECT_EQ(brainPropertyNames("Brain"), (std::vector<std::string>{"currentState(unsaved)", "isResting(unsaved)"}));
    EXPECT_EQ(brainPropertyNames("Brain::Def"), (std::vector<std::string>{"currentState(unsaved)"}));
    EXPECT_EQ(Brain::UpdateStages, unsigned(UpdateStage::TickLogic));
    EXPECT_EQ(brainPropertyNames("BrainState"), (std::vector<std::string>{"state(unsaved)"}));
    EXPECT_EQ(brainPropertyNames("BrainStateTransition"),
              (std::vector<std::string>{"property(unsaved)", "propertyClass(unsaved)", "propertyValue(unsaved)",
                                        "target", "origin"}));
    // Only the property the class adds itself is listed here. The inherited ones stay with the
    // parent class, which the next check ties it to.
    EXPECT_EQ(brainPropertyNames("BrainStateEventTransition"), (std::vector<std::string>{"event"}));
    EXPECT_STREQ(BrainStateEventTransition::_info.parentName.c_str(), "BrainStateTransition");

    Node* n = load(R"(<node name="creature"><Brain/></node>)");
    Brain* brain = get<Brain>(n);
    // Each state with its parent, where an empty string stands for a top-level state: only
    // conscious and unconscious have no parent.
    const std::map<std::string, std::string> parents = {
        {"conscious", ""},     {"resting", "conscious"},      {"routine", "conscious"}, {"alert", "conscious"},
        {"alarm", "conscious"}, {"accomplished", "conscious"}, {"panic", "conscious"},   {"unconscious", ""}};
    // Equal sizes together with the lookup of every name below mean that the machine has these
    // eight states and no others.
    EXPECT_EQ(brain->machine()->states().size(), parents.size());
    for (const auto& [name, parent] : parents) {
        const State* s = brain->state(name.c_str());
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->parent() ? s->parent()->name().c_str() : std::string(), parent) << name;
        // This demands something of accomplished alone: no transition may lead out of it by
        // itself. For the other names the second half makes it pass.
        EXPECT_TRUE(s->transitions().size() == 0 || name != "accomplished");
    }
    EXPECT_EQ(brain->currentState(), nullptr) << "no state before the level starts";
    EXPECT_EQ(current(brain), "");
}

// The node has none of the components that the built-in transitions read. The brain must say so in
// a single notice, still start in routine, and then stay in whatever state it is put into.
TEST_F(BrainTest, WithoutItsReadersItRunsOnAfterOneReport)
{
    Node* n = level(R"(<node name="lone"><Brain/></node>)");
    Brain* brain = get<Brain>(n);
    // An assertion that stops the test, because the next line takes the first notice by index.
    ASSERT_EQ(notices.notices().size(), 1u);
    const std::string& notice = notices.notices()[0].text;
    for (const char* reader : {"WorldView", "Navigate", "Health"})
        EXPECT_NE(notice.find(reader), std::string::npos) << notice;
    EXPECT_EQ(current(brain), "routine");
    think(brain, 50);
    EXPECT_EQ(current(brain), "routine");
    // Every built-in transition is there, none fires.
    for (const char* name : {"alarm", "alert", "panic", "resting", "unconscious"}) {
        // Writing the property changes the state at once, without an update. The five updates
        // after it would show a transition that fires although its reader is absent.
        write(brain, "currentState", Symbolize(name));
        think(brain, 5);
        EXPECT_EQ(current(brain), name);
    }
    // These counts are the base for the tests that add data transitions: routine has three of its
    // own, so the first one added there gets index 3, and alert has two, so index 2.
    EXPECT_EQ(brain->state("routine")->transitions().size(), 3u);
    EXPECT_EQ(brain->state("alert")->transitions().size(), 2u);
    EXPECT_EQ(brain->state("conscious")->transitions().size(), 1u);
    // Still the notice from the level start: neither the 75 updates nor the five state changes
    // added another.
    EXPECT_EQ(notices.notices().size(), 1u);
}

TEST_F(BrainTest, ChangingStateSendsExitThenEnterThroughTheTree)
{
    Node* n = load(R"(<node name="creature"><Brain/></node>)");
    BrainHeard heard;
    // The listeners are connected between loading and starting, since the first entry into routine
    // happens during the level start and would otherwise be missed.
    heard.listen(n, kBrainStateEvents);
    start();
    startLevel();
    Brain* brain = get<Brain>(n);
    EXPECT_EQ(heard.take(), std::vector<std::string>{"enterRoutine"}) << "the first entry enters no parent";
    struct Case {
        const char* to;
        std::vector<std::string> events;
    };
    // The cases form a chain, each starting in the state the one before left, so their order
    // matters. Leaving goes from child to parent, as in exitAlarm then exitConscious. Entering
    // from outside also names the child first: enterRoutine, then enterConscious. Between a parent
    // and its own child only the child's event is sent, and an unknown name changes nothing, which
    // is why resting is entered from conscious.
    const Case cases[] = {
        {"alert", {"exitRoutine", "enterAlert"}},
        {"alarm", {"exitAlert", "enterAlarm"}},
        {"unconscious", {"exitAlarm", "exitConscious", "enterUnconscious"}},
        {"routine", {"exitUnconscious", "enterRoutine", "enterConscious"}},
        {"routine", {"exitRoutine", "enterRoutine"}},
        {"conscious", {"exitRoutine"}},
        {"nowhere", {}},
        {"resting", {"enterResting"}},
    };
    for (const Case& c : cases) {
        // Taken before the write, because afterwards the brain gives it only as its last state.
        const State* before = brain->currentState();
        write(brain, "currentState", Symbolize(c.to));
        EXPECT_EQ(heard.take(), c.events) << c.to;
        // The unknown name sends no event, so there is no last event to look at and the last state
        // is left unchecked.
        if (!c.events.empty()) {
            EXPECT_EQ(brain->lastState(), before) << c.to;
            // An exit carries the state gone to, an enter the state come from.
            const bool enter = c.events.back().rfind("enter", 0) == 0;
            // take() empties only the names, so the payloads pile up over the cases and the last
            // one belongs to the latest event. For routine to conscious that is exitRoutine, which
            // carries conscious; for conscious to resting it is enterResting, which also carries
            // conscious.
            EXPECT_EQ(heard.payloads.back(), enter ? before : brain->currentState()) << c.to;
        }
    }
}

// The states are set through the property and the flag is read through its property too, the way a
// data transition would see it. Being in the parent state conscious does not count as resting.
TEST_F(BrainTest, IsRestingOnlyInRestingItself)
{
    Brain* brain = get<Brain>(level(R"(<node name="creature"><Brain/></node>)"));
    for (const char* name :
         {"routine", "conscious", "alert", "alarm", "panic", "accomplished", "unconscious", "resting"}) {
        write(brain, "currentState", Symbolize(name));
        EXPECT_EQ(current(brain), name);
        EXPECT_EQ(read<bool>(brain, "isResting"), std::string(name) == "resting") << name;
    }
}

// Looks at the state after each of the three steps: loading applies the one from the XML,
// SceneLoaded leaves it, and LevelStarted replaces it with routine.
TEST_F(BrainTest, ADefStateHoldsUntilTheLevelStartsInRoutineAndIsNeverSaved)
{
    Node* n = load(R"(<node name="creature"><Brain currentState="alarm"/></node>)");
    Brain* brain = get<Brain>(n);
    EXPECT_EQ(current(brain), "alarm");
    start();
    EXPECT_EQ(current(brain), "alarm");
    startLevel();
    EXPECT_EQ(current(brain), "routine");
    // Panic differs both from the state in the XML and from the starting state, so an empty result
    // shows that the state is left out whatever it is.
    write(brain, "currentState", Symbolize("panic"));
    EXPECT_TRUE(brainSavedAttributes(brain).empty());
}

TEST_F(BrainTest, DataTransitionsComeAfterTheBrainsOwnInTheOrderRegistered)
{
    Node* n = load(R"(<node name="creature"><Brain/><BrainTestSwitch/>
        <BrainState state="hiding"/><BrainState state="fleeing"/>
        <BrainStateTransition name="first" propertyClass="BrainTestSwitch" property="on" origin="routine" target="hiding"/>
        <BrainStateTransition name="second" propertyClass="BrainTestSwitch" property="on" origin="routine" target="fleeing"/>
        </node>)");
    // Both targets are listened to, so that an entry into fleeing would show up in the list as
    // well.
    BrainHeard heard;
    heard.listen(n, {"exitRoutine", "exitConscious", "enterHiding", "enterFleeing"});
    start();
    startLevel();
    // Throws away what was heard during the level start, so the later check sees only the events
    // of the one transition.
    heard.take();
    Brain* brain = get<Brain>(n);
    auto* first = get<BrainStateTransition>(n, "first");
    auto* second = get<BrainStateTransition>(n, "second");
    const std::vector<Transition*>& list = brain->state("routine")->transitions();
    // Three built-in transitions plus the two from the XML. The size is asserted first because the
    // next lines index up to 4.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[3], first->transition());
    EXPECT_EQ(list[4], second->transition());
    EXPECT_EQ(brain->state("hiding")->parent(), nullptr) << "a data state is a top-level state";

    // The switch is still off, so neither condition holds and the brain must stay where it is.
    think(brain);
    EXPECT_EQ(current(brain), "routine");
    // Both conditions become true at the same moment. The list is tried in order and the first
    // that holds wins, so the brain goes to hiding and not to fleeing.
    get<BrainTestSwitch>(n)->on = true;
    think(brain);
    EXPECT_EQ(current(brain), "hiding");
    // Hiding lies outside conscious, so leaving routine for it also leaves the parent, and no
    // parent is entered on the other side.
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exitRoutine", "exitConscious", "enterHiding"}));
    EXPECT_EQ(brainNoticesFrom(notices.texts(), "BrainStateTransition"), 0u);
    EXPECT_EQ(brainNoticesFrom(notices.texts(), "BrainState"), 0u);
}

TEST_F(BrainTest, WritingOriginMovesAndWritingTargetReplacesAtTheEnd)
{
    Node* n = level(R"(<node name="creature"><Brain/><BrainTestSwitch/><BrainState state="hiding"/>
        <BrainStateTransition name="moved" propertyClass="BrainTestSwitch" property="on" origin="routine" target="hiding"/>
        <BrainStateTransition name="stays" propertyClass="BrainTestSwitch" property="other" origin="alert" target="hiding"/>
        </node>)");
    Brain* brain = get<Brain>(n);
    auto* moved = get<BrainStateTransition>(n, "moved");
    auto* stays = get<BrainStateTransition>(n, "stays");
    // References to the live lists of the two states, so the sizes and entries below show each
    // change without another lookup.
    const std::vector<Transition*>& routine = brain->state("routine")->transitions();
    const std::vector<Transition*>& alert = brain->state("alert")->transitions();
    ASSERT_EQ(routine.size(), 4u);
    ASSERT_EQ(alert.size(), 3u);

    // Takes the transition out of routine, from 4 to 3, and appends it to alert, from 3 to 4. It
    // lands behind the one already there, so moving a transition gives it the lowest priority in
    // its new state.
    write(moved, "origin", Symbolize("alert"));
    EXPECT_EQ(routine.size(), 3u);
    ASSERT_EQ(alert.size(), 4u);
    EXPECT_EQ(alert[2], stays->transition());
    EXPECT_EQ(alert[3], moved->transition());

    // The count stays at 4, as the old transition goes and a new one takes its place at the end.
    // The pointer is asked for again here, since one kept from before the write could refer to the
    // old transition.
    write(moved, "target", Symbolize("alarm"));
    ASSERT_EQ(alert.size(), 4u);
    EXPECT_EQ(alert[3], moved->transition());
    EXPECT_EQ(moved->transition()->target(), brain->state("alarm"));

    write(brain, "currentState", Symbolize("alert"));
    // The transition named "stays" reads the other property, which is still false. Only the moved
    // one can fire, and it must go to its new target alarm instead of hiding.
    get<BrainTestSwitch>(n)->on = true;
    think(brain);
    EXPECT_EQ(current(brain), "alarm");
    EXPECT_EQ(brainNoticesFrom(notices.texts(), "BrainStateTransition"), 0u);
}

TEST_F(BrainTest, SavingKeepsOnlyChangedTargetOriginAndEvent)
{
    using Attributes = std::map<std::string, std::string>;
    struct Case {
        const char* xml;
        Attributes saved;
    };
    // The attributes that name the property and its expected value are given in several cases and
    // never expected back, nor are the state names of BrainState and Brain. A transition that
    // leaves out origin, target or event saves no attribute for it.
    const Case cases[] = {
        {R"(<BrainStateTransition propertyClass="BrainTestSwitch" property="on" propertyValue="false" origin="routine" target="alert"/>)",
         {{"origin", "routine"}, {"target", "alert"}}},
        {R"(<BrainStateTransition propertyClass="BrainTestSwitch" property="on" propertyValue="false"/>)", {}},
        {R"(<BrainStateEventTransition event="ping" origin="routine" target="alarm" propertyClass="BrainTestSwitch" property="on"/>)",
         {{"event", "ping"}, {"origin", "routine"}, {"target", "alarm"}}},
        {R"(<BrainStateEventTransition origin="alert"/>)", {{"origin", "alert"}}},
        {R"(<BrainState state="hiding"/>)", {}},
        {R"(<Brain currentState="alarm"/>)", {}},
    };
    for (const Case& c : cases) {
        // The nodes are only loaded, not started, so what is saved comes straight from the
        // attributes that were read. The case's component goes last on the node, which is how it
        // is found below.
        Node* n = load(std::string(R"(<node name="saved"><Brain/><BrainTestSwitch/>)") + c.xml + "</node>");
        // The component the case is about: the last on the node.
        Component* last = n->components().back();
        // Both sides are maps, so the order in which the writer puts the attributes does not
        // matter.
        EXPECT_EQ(brainSavedAttributes(last), c.saved) << c.xml;
        // Loading reads them all.
        if (auto* t = dynamic_cast<BrainStateTransition*>(last)) {
            // The expected value is true unless the XML says false. The cast also accepts the
            // event transition, which derives from this class and so is checked for the same
            // default.
            EXPECT_EQ(t->propertyValue(), std::string(c.xml).find("propertyValue=\"false\"") == std::string::npos)
                << c.xml;
        }
    }
}

TEST_F(BrainTest, DataComponentsWhoseNamesDoNotResolveReportOnceAndNeverFire)
{
    struct Case {
        const char* attributes;
        const char* reported;
    };
    // Each case spoils one name and keeps the rest usable. The cases that read isResting expect
    // false, which is true in routine, so only the bad name can keep them from firing. In the last
    // case the class is registered, but the node has a plain Brain, and a base class object does
    // not serve for the derived class.
    const Case cases[] = {
        {R"(propertyClass="NoSuchClass" property="on" origin="routine" target="alert")", "NoSuchClass"},
        {R"(propertyClass="BrainTestSwitch" property="missing" origin="routine" target="alert")", "missing"},
        {R"(propertyClass="BrainTestSwitch" property="amount" origin="routine" target="alert")", "not a bool"},
        {R"(propertyClass="Brain" property="isResting" propertyValue="false" origin="routine" target="nowhere")",
         "nowhere"},
        {R"(propertyClass="Brain" property="isResting" propertyValue="false" origin="nowhere" target="alert")",
         "nowhere"},
        {R"(propertyClass="BrainTestDerived" property="isResting" propertyValue="false" origin="routine" target="alert")",
         "no BrainTestDerived on the node"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of one below covers this node alone.
        notices.clear();
        Node* n = level(std::string(R"(<node name="broken"><Brain/><BrainTestSwitch on="true"/><BrainStateTransition )") +
                        c.attributes + "/></node>");
        get<BrainTestSwitch>(n)->on = true;
        auto* t = get<BrainStateTransition>(n);
        EXPECT_EQ(t->transition(), nullptr) << c.attributes;
        Brain* brain = get<Brain>(n);
        think(brain, 10);
        EXPECT_EQ(current(brain), "routine") << c.attributes;
        // Exactly one notice must exist before the search below, whose result is used without a
        // check against the end of the list.
        ASSERT_EQ(brainNoticesFrom(notices.texts(), "BrainStateTransition"), 1u) << c.attributes;
        // Kept in a local so that the iterator found below points into a list that lives as long
        // as it is used.
        const std::vector<std::string> texts = notices.texts();
        const auto notice = std::find_if(texts.begin(), texts.end(), [](const std::string& s) {
            return s.rfind("BrainStateTransition:", 0) == 0;
        });
        EXPECT_NE(notice->find(c.reported), std::string::npos) << *notice;
        // Written again with the same bad names: still the one report.
        write(t, "origin", t->originStateName());
        EXPECT_EQ(brainNoticesFrom(notices.texts(), "BrainStateTransition"), 1u) << c.attributes;
        // Each case loads its own node under the same name, so this one is removed before the next
        // is made.
        NodeManager::destroy(n, false);
    }
}

// The switch stays on, so the condition holds at each update, and a target equal to the origin is
// still a full change of state. Three updates give three pairs of events. The parent is not left,
// which the list shows because the events of conscious are listened to as well.
TEST_F(BrainTest, ASameStateTransitionFiresEveryUpdateWithExitThenEnter)
{
    Node* n = load(R"(<node name="creature"><Brain/><BrainTestSwitch/>
        <BrainStateTransition propertyClass="BrainTestSwitch" property="on" origin="routine" target="routine"/></node>)");
    BrainHeard heard;
    heard.listen(n, kBrainStateEvents);
    start();
    startLevel();
    heard.take();
    Brain* brain = get<Brain>(n);
    get<BrainTestSwitch>(n)->on = true;
    think(brain, 3);
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exitRoutine", "enterRoutine", "exitRoutine", "enterRoutine",
                                                      "exitRoutine", "enterRoutine"}));
}

TEST_F(BrainTest, AnEventTransitionFiresOncePerEventWhileItsOriginIsCurrent)
{
    Node* n = level(R"(<node name="creature"><Brain/><BrainTestSwitch/>
        <BrainStateEventTransition name="plain" event="ping" origin="routine" target="alert"/>
        <BrainStateEventTransition name="guarded" event="pong" origin="alert" target="alarm"
            propertyClass="BrainTestSwitch" property="on"/></node>)");
    Brain* brain = get<Brain>(n);
    // Without an event the plain transition does not fire, although it has no property condition
    // to hold it back.
    think(brain, 3);
    EXPECT_EQ(current(brain), "routine");
    send(n, "ping");
    EXPECT_EQ(current(brain), "routine") << "events only act at the next update";
    think(brain);
    EXPECT_EQ(current(brain), "alert");

    // Sent while the origin was not current: forgotten when it is entered.
    send(n, "ping");
    // This goes from alert back to routine. If the ping sent in alert were remembered, the next
    // update would fire the plain transition and return to alert.
    write(brain, "currentState", Symbolize("routine"));
    think(brain, 2);
    EXPECT_EQ(current(brain), "routine");

    // With a condition: an event while it does not hold is spent all the same.
    write(brain, "currentState", Symbolize("alert"));
    // The switch is off, so the update uses up this event without a change of state.
    send(n, "pong");
    think(brain);
    EXPECT_EQ(current(brain), "alert");
    // The condition now holds but the event is gone, so the update must do nothing. Only the next
    // pong, arriving with the switch on, leads to alarm.
    get<BrainTestSwitch>(n)->on = true;
    think(brain);
    EXPECT_EQ(current(brain), "alert");
    send(n, "pong");
    think(brain);
    EXPECT_EQ(current(brain), "alarm");
    EXPECT_EQ(brainNoticesFrom(notices.texts(), "BrainStateEventTransition"), 0u);
}

// The data components must accept any class derived from Brain. The fixture's get() does so too,
// so the brain can be fetched here by its base class.
TEST_F(BrainTest, DataComponentsFindABrainOfADerivedClass)
{
    Node* n = level(R"(<node name="creature"><BrainTestDerived/><BrainTestSwitch/><BrainState state="hiding"/>
        <BrainStateTransition propertyClass="BrainTestSwitch" property="on" origin="routine" target="hiding"/></node>)");
    Brain* brain = get<Brain>(n);
    ASSERT_NE(brain, nullptr);
    EXPECT_STREQ(brain->className().c_str(), "BrainTestDerived");
    ASSERT_NE(brain->state("hiding"), nullptr);
    // The component must refer to the very state that the brain owns under that name, not to one
    // of its own.
    EXPECT_EQ(get<BrainState>(n)->state(), brain->state("hiding"));
    get<BrainTestSwitch>(n)->on = true;
    think(brain);
    EXPECT_EQ(current(brain), "hiding");
}

TEST_F(BrainTest, ADataStateOrderedAfterItsTransitionIsFoundAtSceneLoaded)
{
    Node* n = level(R"(<node name="creature"><Brain/><BrainTestSwitch/>
        <BrainStateTransition propertyClass="BrainTestSwitch" property="on" origin="routine" target="hiding"/>
        <BrainState state="hiding"/></node>)");
    // The transition comes before its target state on the node, so its names can be resolved only
    // once all components are there. The absence of a notice shows that it did not complain in the
    // meantime.
    EXPECT_NE(get<BrainStateTransition>(n)->transition(), nullptr);
    EXPECT_EQ(brainNoticesFrom(notices.texts(), "BrainStateTransition"), 0u);
}

TEST_F(BrainTest, RenamingADataStateReplacesItAndDropsTransitionsIntoTheOldOne)
{
    Node* n = level(R"(<node name="creature"><Brain/><BrainTestSwitch/><BrainState state="hiding"/>
        <BrainStateTransition name="into" propertyClass="BrainTestSwitch" property="on" origin="routine" target="hiding"/>
        <BrainStateTransition name="outOf" propertyClass="BrainTestSwitch" property="on" origin="hiding" target="alert"/>
        </node>)");
    Brain* brain = get<Brain>(n);
    auto* state = get<BrainState>(n);
    write(state, "state", Symbolize("lurking"));
    // The old state is gone rather than kept beside the new one, so a State pointer held across a
    // rename is no longer valid.
    EXPECT_EQ(brain->state("hiding"), nullptr);
    ASSERT_NE(brain->state("lurking"), nullptr);
    EXPECT_EQ(get<BrainStateTransition>(n, "into")->transition(), nullptr);
    // A transition that starts in the removed state is dropped too, not only those leading into
    // it.
    EXPECT_EQ(get<BrainStateTransition>(n, "outOf")->transition(), nullptr);
    // With the condition true, three updates would leave routine if a transition to the old state
    // were still in its list.
    get<BrainTestSwitch>(n)->on = true;
    think(brain, 3);
    EXPECT_EQ(current(brain), "routine");
    // The transitions follow when their names are written anew.
    write(get<BrainStateTransition>(n, "into"), "target", Symbolize("lurking"));
    think(brain);
    EXPECT_EQ(current(brain), "lurking");
}

// Whichever goes first, brain or data component, neither touches what the
// other freed (checked by the address sanitizer).
TEST_F(BrainTest, DataComponentsAndTheirBrainGoInAnyOrder)
{
    // Each kind goes first once. The node holds one of each, and the rest are then removed from
    // the front.
    const char* kinds[] = {"Brain", "BrainStateTransition", "BrainStateEventTransition", "BrainState"};
    for (const char* first : kinds) {
        Node* n = level(R"(<node name="creature"><Brain/><BrainTestSwitch/><BrainState state="hiding"/>
            <BrainStateTransition propertyClass="BrainTestSwitch" property="on" origin="routine" target="hiding"/>
            <BrainStateEventTransition event="ping" origin="routine" target="alert"/></node>)");
        Component* c = n->getComponentByType(ComponentManager::typeSafe(first), false);
        ASSERT_NE(c, nullptr) << first;
        n->removeComponent(c, true);
        // If the brain itself went first there is nothing to update, and the round goes straight
        // to removing the others.
        if (Brain* brain = get<Brain>(n)) {
            // Gives both transitions a reason to fire, so the updates really go through the lists
            // that the removed component was part of.
            get<BrainTestSwitch>(n)->on = true;
            send(n, "ping");
            think(brain, 2);
        }
        // The rest, in the node's order.
        while (!n->components().empty())
            n->removeComponent(n->components().front(), true);
        NodeManager::destroy(n, false);
    }
}

// Both transitions expect false, and in each direction one would fire while the switch is there
// and off. The first update therefore reaches hiding, and a second one with the switch still
// present would go back to routine.
TEST_F(BrainTest, AReaderRemovedWhileTheBrainRunsNoLongerHolds)
{
    Node* n = level(R"(<node name="creature"><Brain/><BrainTestSwitch/><BrainState state="hiding"/>
        <BrainStateTransition propertyClass="BrainTestSwitch" property="on" propertyValue="false" origin="routine" target="hiding"/>
        <BrainStateTransition propertyClass="BrainTestSwitch" property="on" propertyValue="false" origin="hiding" target="routine"/>
        </node>)");
    Brain* brain = get<Brain>(n);
    think(brain);
    EXPECT_EQ(current(brain), "hiding");
    n->removeComponent(get<BrainTestSwitch>(n), true);
    // A new component may take the freed slot: the handle tells it apart.
    Node* other = load(R"(<node name="other"><BrainTestSwitch/></node>)");
    ASSERT_NE(get<BrainTestSwitch>(other), nullptr);
    // If the absent property were read as false, or read from the other node's new switch, the
    // brain would be back in routine after the first of these updates.
    think(brain, 3);
    EXPECT_EQ(current(brain), "hiding") << "a gone reader's condition does not hold, even expecting false";
}

// The conditions of a property transition, resolved on a node's components.
TEST_F(BrainTest, PropertyTransitionConditionsThatDoNotResolveNeverHold)
{
    Node* n = level(R"(<node name="n"><BrainTestSwitch/></node>)");
    // Serves only as something for the transitions to point at. It is declared before them and so
    // outlives them.
    State target("target");
    struct Case {
        const char* className;
        const char* property;
        const char* problem;
    };
    // The last case names a class that exists but has no component on this node, which is a
    // different problem from an unknown class.
    const Case cases[] = {
        {"NoSuchClass", "on", "no component class NoSuchClass"},
        {"BrainTestSwitch", "nothing", "no property BrainTestSwitch.nothing"},
        {"BrainTestSwitch", "amount", "property BrainTestSwitch.amount is not a bool"},
        {"Brain", "isResting", "no Brain on the node"},
    };
    for (const Case& c : cases) {
        // All conditions: never passes. Any condition: the others still can.
        PropertyTransition all(&target, true), any(&target, false);
        std::string problem;
        // A failed add returns false and puts the reason into the string. The pointer to that
        // string can be left out, as with the second transition below.
        EXPECT_FALSE(all.addProperty(c.className, c.property, false, n, &problem)) << c.className;
        EXPECT_EQ(problem, c.problem);
        EXPECT_FALSE(any.addProperty(c.className, c.property, false, n));
        // The switch is off and false is expected, so this condition resolves and holds in both
        // transitions.
        EXPECT_TRUE(all.addProperty("BrainTestSwitch", "on", false, n));
        EXPECT_TRUE(any.addProperty("BrainTestSwitch", "on", false, n));
        // The unresolved condition counts as one that does not hold instead of being skipped. That
        // blocks the transition that needs all of them, while the one that needs any passes on the
        // second condition.
        EXPECT_FALSE(all.evaluate()) << c.className;
        EXPECT_TRUE(any.evaluate()) << c.className;
    }
    // Here class and property come as one name with a dot between them. With this single
    // unresolved condition the transition must not pass.
    PropertyTransition byName(&target);
    EXPECT_FALSE(byName.addProperty("NoSuch.property", true, n));
    EXPECT_FALSE(byName.evaluate());
}
