// Behaviours that change other components for a state: property overrides,
// owning the intruder, setting it by name or spawner, and cycling a
// behaviour's target.
#include "components/ai/BrainFixture.h"

#include "components/ai/AdaptBehaviour.h"
#include "components/ai/IntruderBehaviour.h"
#include "components/ai/OverridePropertyBehaviour.h"
#include "components/ai/OverwriteIntruderBehaviour.h"
#include "components/ai/TargetSetter.h"
#include "components/ai/WorldView.h"
#include "core/PropertyReference.h"

#include <algorithm>

using namespace KRN;
using namespace KRN::Test;

namespace KRN::Test {

// An intruder behaviour with a name target, as the game's have.
class AdaptTestBehaviour : public IntruderBehaviour {
    // The tests need a component with a writable target for AdaptBehaviour to cycle. This one has
    // nothing else, so any change of the field comes from there.
    KRN_COMPONENT(AdaptTestBehaviour, IntruderBehaviour, 0)
public:
    static void declareProperties(ComponentProperties<AdaptTestBehaviour>& p)
    {
        // The property makes the field reachable by the name "target". Its default is the empty
        // name.
        p.member<PropertyType::Name>("target", &AdaptTestBehaviour::target, Symbol());
    }
    Symbol target;
};
// Registration is what lets the scene XML in these tests create the class by its tag.
KRN_REGISTER_COMPONENT(AdaptTestBehaviour)

} // namespace KRN::Test

namespace {

// Most tests load a node with a Brain, enter the state "alarm" and then "routine", and compare
// another component before, during and after. Leaving a state has no call of its own; it happens
// by entering a different one.
class PropertyBehavioursTest : public BrainTest {
protected:
    void SetUp() override
    {
        BrainTest::SetUp();
        Singleton<PropertyReferenceManager>::instance()->init();
    }
    void TearDown() override
    {
        // The base goes first, so the property reference manager still exists while the fixture
        // below takes its components down.
        BrainTest::TearDown();
        Singleton<PropertyReferenceManager>::destroyInstance();
    }
    static void enter(Node* n, const char* state) { get<Brain>(n)->setCurrentStateName(Symbolize(state)); }
};

} // namespace

TEST_F(PropertyBehavioursTest, AlarmNarrowsTheCurrentRangeAndTheResetBringsTheSavedOneBack)
{
    // The path names visibleRange, but the component offers a paired property for temporary
    // changes, and the behaviour picks that one. The saved range of 20 is therefore untouched
    // while the current one drops to 5.
    Node* n = level(R"(<node name="fox"><Brain/><WorldView visibleRange="20"/>
        <OverridePropertyBehaviour state="alarm" path=":WorldView/visibleRange" value="5"/></node>)");
    auto* view = get<WorldView>(n);
    auto* override = get<OverridePropertyBehaviour>(n);
    ASSERT_NE(override->target(), nullptr);
    EXPECT_STREQ(override->target()->property->name().c_str(), "overrideVisibleRange");
    ASSERT_NE(override->reset(), nullptr);
    enter(n, "alarm");
    EXPECT_EQ(view->visibleRange(), 5.0f);
    EXPECT_EQ(view->savedVisibleRange(), 20.0f);
    EXPECT_FALSE(override->active()) << "it never switches itself on";
    // The saved range changes during the state, and the current one is put back to 5. On leaving,
    // 30 must appear: 20 would mean that an old value had been remembered, and 5 that nothing was
    // reset.
    view->setSavedVisibleRange(30.0f);
    view->setVisibleRange(5.0f);
    enter(n, "routine");
    EXPECT_EQ(view->visibleRange(), 30.0f) << "the reset callback, not a remembered value";
}

TEST_F(PropertyBehavioursTest, APropertyWithoutThePairGetsItsSceneLoadedValueBack)
{
    Node* n = level(R"(<node name="fox"><Brain/><WorldView unsuspiciousDelay="1.5"/>
        <OverridePropertyBehaviour state="alarm" path=":WorldView/unsuspiciousDelay" value="3"/></node>)");
    auto* view = get<WorldView>(n);
    // Without a paired property the behaviour needs a value of its own to return to, and it keeps
    // that as text taken when the scene was loaded.
    EXPECT_EQ(get<OverridePropertyBehaviour>(n)->savedText(), "1.5");
    // The 7 is lost on purpose of the rule tested here: the state sets 3, and leaving it returns
    // to the loaded 1.5, not to the value found on entry.
    view->unsuspiciousDelay = 7.0f; // changed after SceneLoaded, before the state
    enter(n, "alarm");
    EXPECT_EQ(view->unsuspiciousDelay, 3.0f);
    enter(n, "routine");
    EXPECT_EQ(view->unsuspiciousDelay, 1.5f);
}

TEST_F(PropertyBehavioursTest, PathsThatResolveToNothingChangeNothingAndNoPathWithoutSlashIsGuessed)
{
    struct Case {
        const char* path;
        size_t notices;
    };
    // The first three paths have the right form but name a missing component or property, which
    // passes silently. Only the path without a slash is reported.
    const Case cases[] = {
        {":Nope/unsuspiciousDelay", 0u},
        {":WorldView/Foo", 0u},
        {":WorldView/9x", 0u},
        {"unsuspiciousDelay", 1u}, // no "/": reported once, however often it is set
    };
    for (const Case& c : cases) {
        notices.clear();
        Node* n = level(std::string(R"(<node name="fox"><Brain/><WorldView unsuspiciousDelay="1"/>
            <OverridePropertyBehaviour state="alarm" value="3" path=")") + c.path + R"("/></node>)");
        auto* override = get<OverridePropertyBehaviour>(n);
        // Setting the same path again after loading shows that the report is not repeated.
        override->setPath(Symbolize(c.path));
        EXPECT_EQ(override->target(), nullptr) << c.path;
        enter(n, "alarm");
        enter(n, "routine");
        EXPECT_EQ(get<WorldView>(n)->unsuspiciousDelay, 1.0f) << c.path;
        const std::vector<std::string> texts = notices.texts();
        // Only notices that begin with the class name are counted, so those from other components
        // do not disturb the result.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t) { return t.find("OverridePropertyBehaviour") == 0; }),
                  c.notices)
            << c.path;
        // The next case loads another node named "fox", so this one has to go first.
        NodeManager::destroy(n, false);
    }
}

TEST_F(PropertyBehavioursTest, OnlyALowerCaseFirstLetterIsCapitalised)
{
    struct Case {
        const char* path;
        const char* overrideName;
    };
    // The prefix goes in after the last slash, as "a/b:X/_y" shows, where an earlier slash belongs
    // to the node path. A capital, a digit or an underscore stays as it is, an empty property name
    // leaves the bare prefix, and a path without a slash gives an empty result.
    const Case cases[] = {
        {":Navigate/targetReachedDistance", ":Navigate/overrideTargetReachedDistance"},
        {":X/Foo", ":X/overrideFoo"},
        {":X/9x", ":X/override9x"},
        {"a/b:X/_y", "a/b:X/override_y"},
        {":X/", ":X/override"},
        {"noSlash", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverridePropertyBehaviour::pairedName(c.path, "override"), c.overrideName) << c.path;
}

TEST_F(PropertyBehavioursTest, ATargetDestroyedDuringTheStateIsNotWrittenOnExit)
{
    Node* donor = level(R"(<node name="donor"><WorldView unsuspiciousDelay="1"/></node>)");
    Node* n = level(R"(<node name="fox"><Brain/>
        <OverridePropertyBehaviour state="alarm" path="donor:WorldView/unsuspiciousDelay" value="3"/></node>)");
    enter(n, "alarm");
    EXPECT_EQ(get<WorldView>(donor)->unsuspiciousDelay, 3.0f);
    // The donor disappears while the state still holds its property at 3, so leaving has a value
    // to put back but no component to receive it.
    NodeManager::destroy(donor, false);
    // Something else takes the freed slots.
    Node* other = level(R"(<node name="other"><WorldView unsuspiciousDelay="9"/></node>)");
    // A reference that checked only the slot could write 1 into the new node's WorldView. The
    // value must stay 9.
    enter(n, "routine");
    EXPECT_EQ(get<OverridePropertyBehaviour>(n)->target(), nullptr);
    EXPECT_EQ(get<WorldView>(other)->unsuspiciousDelay, 9.0f);
}

TEST_F(PropertyBehavioursTest, OwningTheIntruderKeepsOrImposesItForTheStateOnly)
{
    Node* a = level(R"(<node name="a"/>)");
    Node* b = level(R"(<node name="b"/>)");
    struct Case {
        const char* attributes;
        Node* during;
        const char* name;
    };
    // The cases keep the intruder found on entry, impose a name that has no node, and impose an
    // existing node. In the second, null is the imposed result, and it is held as firmly as a real
    // node.
    const Case cases[] = {
        {R"(useCurrent="true")", a, "a"},
        {R"(useCurrent="false" intruder="ghost")", nullptr, "ghost"},
        {R"(useCurrent="false" intruder="b")", b, "b"},
    };
    for (const Case& c : cases) {
        Node* n = level(std::string(R"(<node name="fox"><Brain/><WorldView/><OverwriteIntruderBehaviour state="alarm" )") +
                        c.attributes + "/></node>");
        auto* view = get<WorldView>(n);
        auto* owner = get<OverwriteIntruderBehaviour>(n);
        // The null second argument means that the caller claims no ownership, which is how an
        // ordinary change of intruder arrives.
        view->setIntruder(a, nullptr);
        enter(n, "alarm");
        EXPECT_TRUE(owner->active());
        EXPECT_EQ(view->intruder(), c.during) << c.attributes;
        // The node offered always differs from the one expected: b when a is held, otherwise a. If
        // the view accepted it, the next check would fail.
        view->setIntruder(c.during == a ? b : a, nullptr); // the observer sees another
        EXPECT_EQ(view->intruder(), c.during) << c.attributes;
        // The name is kept even when no node answers to it, so "ghost" can still be read.
        EXPECT_STREQ(read<Symbol>(owner, "intruder").c_str(), c.name);
        // Leaving gives up ownership but not the intruder. The view keeps the last one until
        // someone sets another, as the call with b then does.
        enter(n, "routine");
        EXPECT_EQ(view->intruder(), c.during) << "leaving does not restore the old intruder";
        EXPECT_EQ(view->intruderOwner(), nullptr);
        view->setIntruder(b, nullptr);
        EXPECT_EQ(view->intruder(), b);
        NodeManager::destroy(n, false);
    }
}

TEST_F(PropertyBehavioursTest, TargetSetterMakesTheNamedNodeOrItsSpawnerTheIntruder)
{
    Node* a = level(R"(<node name="a"/>)");
    // The hopper sits below another node, so its own name differs from its full path, and the
    // check further down can tell which of them was stored.
    Node* hopper = level(R"(<node name="yard"><node name="hopper"/></node>)")->getChild(Symbolize("hopper"), false);
    struct Case {
        bool useSpawner;
        Node* afterSpawn;
    };
    for (const Case& c : {Case{true, hopper}, Case{false, a}}) {
        Node* n = level(std::string(R"(<node name="fox"><WorldView/><TargetSetter target="a" useSpawner=")") +
                        (c.useSpawner ? "true" : "false") + "\"/></node>");
        auto* view = get<WorldView>(n);
        EXPECT_EQ(view->intruder(), a);
        // The event's payload is the spawner. With useSpawner it replaces the loaded target a;
        // without it the event changes nothing.
        send(n, "spawned", hopper);
        EXPECT_EQ(view->intruder(), c.afterSpawn);
        if (c.useSpawner) {
            EXPECT_STREQ(read<Symbol>(get<TargetSetter>(n), "target").c_str(), "hopper") << "its own name";
        }
        // A name that matches no node clears the intruder instead of leaving the previous one in
        // place.
        write(get<TargetSetter>(n), "target", Symbolize("nobody"));
        EXPECT_EQ(view->intruder(), nullptr);
        NodeManager::destroy(n, false);
    }
}

TEST_F(PropertyBehavioursTest, AdaptCyclesTheTargetFromItsCurrentOneAndIgnoresEventsWhileOff)
{
    struct Case {
        const char* targets;
        const char* current;
        std::vector<std::string> after;
    };
    // From b the list "a b c" goes on to c and wraps to a. A list of one always gives that one,
    // even if the current target is another. The double space makes no empty entry, and the
    // unknown x counts as a, so b comes next.
    const Case cases[] = {
        {"a b c", "b", {"c", "a", "b"}},
        {"player", "b", {"player", "player"}},
        {"a  b", "x", {"b", "a"}}, // not in the list: counts as the first
    };
    for (const Case& c : cases) {
        Node* n = level(std::string(R"(<node name="fox"><AdaptTestBehaviour/><AdaptBehaviour targets=")") + c.targets +
                        "\"/></node>");
        auto* target = get<AdaptTestBehaviour>(n);
        target->target = Symbolize(c.current);
        for (const std::string& expected : c.after) {
            // Each event moves one step from whatever the target holds at that moment, not from a
            // stored position.
            send(n, "adaptBehaviour");
            EXPECT_EQ(target->target.c_str(), expected) << c.targets;
        }
        NodeManager::destroy(n, false);
    }
    Node* n = level(R"(<node name="fox"><AdaptTestBehaviour/><AdaptBehaviour targets="a b c" event="next"/></node>)");
    auto* target = get<AdaptTestBehaviour>(n);
    target->target = Symbolize("a");
    // The event sent while inactive is dropped, not saved up: after reactivation one event moves
    // from a to b, not to c.
    get<AdaptBehaviour>(n)->setActive(false);
    send(n, "next");
    EXPECT_STREQ(target->target.c_str(), "a");
    get<AdaptBehaviour>(n)->setActive(true);
    send(n, "next");
    EXPECT_STREQ(target->target.c_str(), "b");
}
