// The target path every event property and link shares, and the three
// setters that act without a typed value.
#include "components/logic/LogicFixture.h"

#include "components/logic/EventProperty.h"
#include "components/logic/EventPropertyCallback.h"
#include "components/logic/EventPropertyTransfer.h"
#include "components/logic/EventPropertyTyped.h"
#include "componentsystem/ComponentManager.h"

#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

using EventPropertyBaseTest = LogicTest;

// The base type can be looked up but is abstract, while the three setters under it are concrete.
// Each of them is asked for "path" by its own type name, so the path property has to be reachable
// from the derived type as well as from the base.
TEST_F(EventPropertyBaseTest, RegistersAnAbstractBaseUnderOnEventWithItsPath)
{
    const u32 base = ComponentManager::typeSafe("EventPropertyBase");
    ASSERT_NE(base, ComponentManager::unregisteredType);
    EXPECT_TRUE(ComponentManager::isAbstract(base));
    EXPECT_EQ(ComponentManager::getInfoSafe(base)->parentName, FixedSymbolize("OnEvent"));
    for (const char* name : {"EventProperty", "EventPropertyCallback", "EventPropertyTransfer"}) {
        SCOPED_TRACE(name);
        const u32 type = ComponentManager::typeSafe(name);
        ASSERT_NE(type, ComponentManager::unregisteredType);
        EXPECT_FALSE(ComponentManager::isAbstract(type));
        EXPECT_EQ(ComponentManager::getInfoSafe(type)->parentName, FixedSymbolize("EventPropertyBase"));
        PropertyBase* path = ComponentManager::getComponentProperty(FixedSymbolize(name), "path");
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->typeId(), PropertyType::Path);
    }
    EXPECT_EQ(ComponentManager::getComponentProperty(FixedSymbolize("EventProperty"), "value")->typeId(),
              PropertyType::String);
    EXPECT_EQ(ComponentManager::getComponentProperty(FixedSymbolize("EventPropertyTransfer"), "sourcePath")->typeId(),
              PropertyType::Path);
}

TEST_F(EventPropertyBaseTest, AnEmptyOrMissingPathChangesNothingAndSaysNothing)
{
    // The cases fail at different depths: no path at all, a property Sink does not have, a
    // component the node does not have, a node that does not exist, and a child below such a node.
    // Each must end as a null target without a notice, because content may name things that are
    // not there.
    for (const char* path : {"", ":Sink/nothing", ":Missing/f32", ".ghost:Sink/f32", "ghost.child/position"}) {
        SCOPED_TRACE(path);
        const std::string xml = std::string(R"(<node name="n"><Sink/><EventPropertyF32 event="go" value="2.5" path=")") +
                                path + R"("/></node>)";
        Node* n = load(xml.c_str());
        start();
        Sink* sink = get<Sink>(n);
        fire(n, "go");
        // The event and the direct trigger are both run, so neither way in may write or report
        // when the target is null.
        get<EventPropertyF32>(n)->trigger();
        EXPECT_EQ(sink->f32, 0.0f);
        EXPECT_EQ(get<EventPropertyF32>(n)->target(), nullptr);
        EXPECT_TRUE(notifications().empty());
        // Each round loads a node with the same name, so the old one goes first. The notices are
        // not cleared between rounds, so the empty check also covers the earlier paths.
        NodeManager::destroy(n, false);
    }
}

TEST_F(EventPropertyBaseTest, APathWrittenBeforeSceneLoadedIsStoredAndResolvedThen)
{
    Node* n = load(R"(<node name="n"><Sink/><EventPropertyF32 event="go" value="2.5"/></node>)");
    EventPropertyF32* setter = get<EventPropertyF32>(n);
    // Before start() a written path is kept as a symbol and not looked up, although the Sink it
    // names already exists. The trigger below therefore finds a null target and leaves f32 at 0,
    // and start() then resolves the stored path without a second write.
    setText(setter, "path", ":Sink/f32");
    EXPECT_EQ(setter->path(), Symbolize(":Sink/f32"));
    EXPECT_EQ(setter->target(), nullptr) << "only stored";
    setter->trigger();
    EXPECT_EQ(get<Sink>(n)->f32, 0.0f);

    start();
    ASSERT_NE(setter->target(), nullptr);
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->f32, 2.5f);
}

TEST_F(EventPropertyBaseTest, APathWrittenAfterSceneLoadedResolvesAtOnce)
{
    Node* n = load(R"(<node name="n"><Sink name="a"/><Sink name="b"/>
        <EventPropertyF32 event="go" value="2.5" path=":Sink(a)/f32"/></node>)");
    start();
    EventPropertyF32* setter = get<EventPropertyF32>(n);
    // After start() the write itself has to replace the resolved target. Two sinks on one node,
    // told apart by the name in brackets, show that the old one gets nothing.
    setText(setter, "path", ":Sink(b)/f32");
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n, "a")->f32, 0.0f);
    EXPECT_EQ(get<Sink>(n, "b")->f32, 2.5f);

    // A new path that names nothing makes later firings do nothing.
    setText(setter, "path", ":Sink(c)/f32");
    // The value changes from 2.5 to 4 so that a write through the old target would show. With 2.5
    // kept, sink b would look the same whether the stale target had been dropped or not.
    setter->value = 4.0f;
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n, "b")->f32, 2.5f);
}

TEST_F(EventPropertyBaseTest, ATargetSpawnedLaterStaysUnresolvedUntilThePathIsWrittenAgain)
{
    Node* n = load(R"(<node name="n"><EventPropertyF32 event="go" value="2.5" path=".later:Sink/f32"/></node>)");
    start();
    // This node appears after start() has tried the path, and firing does not try again. That
    // keeps a firing cheap in lookups, but content that spawns targets late has to write the path
    // once more.
    Node* later = load(R"(<node name="later"><Sink/></node>)");
    EventPropertyF32* setter = get<EventPropertyF32>(n);
    fire(n, "go");
    EXPECT_EQ(get<Sink>(later)->f32, 0.0f);
    // The same symbol is written back, so the setter must resolve even when the path is unchanged.
    // An early return on an equal path would leave the target null and break this.
    setter->setPath(setter->path());
    fire(n, "go");
    EXPECT_EQ(get<Sink>(later)->f32, 2.5f);
}

TEST_F(EventPropertyBaseTest, TheOwnerNodeTurnsDynamicEvenWithAnEmptyPath)
{
    // The component overrides the node's dynamic="false" just by being there, with no path given.
    // The plain node with a Sink is the control: it keeps the attribute, so the change comes from
    // the event property.
    Node* n = load(R"(<node name="n" dynamic="false"><EventPropertyCallback/></node>)");
    EXPECT_TRUE(n->dynamic());
    Node* plain = load(R"(<node name="plain" dynamic="false"><Sink/></node>)");
    EXPECT_FALSE(plain->dynamic());
}

TEST_F(EventPropertyBaseTest, TriggerWritesWhileInactiveAndUnsubscribed)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyF32 event="go" value="2.5" path=":Sink/f32" deactivateable="true" active="false"/></node>)");
    start();
    // Being deactivateable and inactive, the setter is not subscribed, so the event writes
    // nothing. The trigger callback below skips the subscription and writes 2.5 all the same.
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->f32, 0.0f);
    EventPropertyF32* setter = get<EventPropertyF32>(n);
    setter->getProperty("trigger")->call(setter);
    EXPECT_EQ(get<Sink>(n)->f32, 2.5f);
}

TEST_F(EventPropertyBaseTest, ADestroyedTargetIsNeverWritten)
{
    // One setter aims at a component's property and the other at a property of the node itself, so
    // both kinds of owner are checked for having died.
    Node* n = load(R"(<node name="n"><EventPropertyF32 event="go" value="2.5" path=".target:Sink/f32"/>
        <EventPropertyV2f event="go" value="1 2" path=".target/position"/></node>)");
    Node* target = load(R"(<node name="target"><Sink/></node>)");
    start();
    Sink* old = get<Sink>(target);
    NodeManager::destroy(target, false);
    // The freed slots are taken again by a new node with a new sink.
    Node* again = load(R"(<node name="again"><Sink/></node>)");
    Sink* fresh = get<Sink>(again);
    // These two conditions make the test mean something: the new node and sink must sit at the
    // very addresses of the destroyed ones. A setter that kept bare pointers would then write into
    // the new objects, and the checks below would catch it.
    ASSERT_EQ(again, target);
    ASSERT_EQ(fresh, old);
    fire(n, "go");
    EXPECT_EQ(old->f32, 0.0f);
    EXPECT_EQ(fresh->f32, 0.0f);
    EXPECT_EQ(again->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(get<EventPropertyF32>(n)->target(), nullptr);
}

TEST_F(EventPropertyBaseTest, ATypedSetterAimedAtAnotherTypeIsRefusedWithOneNote)
{
    // An F32 setter is aimed at a V2f, so the types do not match and nothing may be written. The
    // two firings must not add notices of their own: the count stays at one.
    Node* n = load(R"(<node name="n"><Sink/><EventPropertyF32 event="go" value="2.5" path=":Sink/v2"/></node>)");
    start();
    fire(n, "go");
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->v2, V2f(0.0f, 0.0f));
    ASSERT_EQ(noticeMark(), 1u);
    EXPECT_EQ(notifications()[0].level, WarnLevel::Warning);
    EXPECT_EQ(notifications()[0].node(), n);
    const std::string& text = notifications()[0].text;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with the setter's type name. The path must appear too, so that whoever reads
    // the notice can find the faulty content.
    EXPECT_EQ(text.rfind("EventPropertyF32: ", 0), 0u) << text;
    EXPECT_NE(text.find(":Sink/v2"), std::string::npos) << text;
}

TEST_F(EventPropertyBaseTest, NamesAndSymbolsShareOneStorage)
{
    // A Symbol setter writes label and a Name setter writes sym. Both go through without a notice,
    // unlike the F32 setter aimed at a V2f.
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertySymbol event="go" value="alpha" path=":Sink/label"/>
        <EventPropertyName event="go" value="beta" path=":Sink/sym"/></node>)");
    start();
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->label, Symbolize("alpha"));
    EXPECT_EQ(get<Sink>(n)->sym, Symbolize("beta"));
    EXPECT_TRUE(notifications().empty());
}

// ---- EventProperty: text through the target's own parser

TEST_F(EventPropertyBaseTest, TextValuesGoThroughTheTargetsParser)
{
    struct Case {
        const char* property;
        const char* value;
        const char* expected; // the target's text afterwards
    };
    // Parsing is lenient: "7 apples" gives 7 and an empty text gives 0 for an integer. The
    // expected column is what the target prints afterwards, not what went in, so "3 4" comes back
    // as "3.0 4.0".
    const Case cases[] = {
        {"i32", "42", "42"},        {"i32", "7 apples", "7"},   {"i32", "", "0"},     {"f32", "1.25", "1.25"},
        {"b", "true", "true"},      {"sym", "hello", "hello"},  {"sym", "", ""},      {"v2", "3 4", "3.0 4.0"},
        {"layer", "main", "main"},  {"body", "kinematic", "kinematic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " <- '" + c.value + "'");
        const std::string xml = std::string(R"(<node name="n"><Sink/><EventProperty event="go" path=":Sink/)") +
                                c.property + R"(" value=")" + c.value + R"("/></node>)";
        Node* n = load(xml.c_str());
        start();
        Sink* sink = get<Sink>(n);
        // The fields start with other values so that the empty texts prove a write. Without the 9,
        // a result of 0 could also mean that nothing had been written.
        sink->i32 = 9;
        sink->sym = Symbolize("old");
        fire(n, "go");
        EXPECT_EQ(sink->getProperty(c.property)->toString(sink), c.expected);
        NodeManager::destroy(n, false);
    }
}

TEST_F(EventPropertyBaseTest, TextAimedAtACallbackChangesNothing)
{
    // Text aimed at a callback neither calls it nor counts as a poke; calling is left to
    // EventPropertyCallback.
    Node* n = load(R"(<node name="n"><Sink/><EventProperty event="go" path=":Sink/poke" value="1"/></node>)");
    start();
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->pokes, 0);
}

// ---- EventPropertyCallback

TEST_F(EventPropertyBaseTest, CallbackCallsTheTargetCallbackAndNothingElse)
{
    // Both setters hear the same event. The one aimed at poke calls it once per firing, so two
    // firings give 2, while the one aimed at a plain float must leave its 3.0 alone.
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyCallback name="poke" event="go" path=":Sink/poke"/>
        <EventPropertyCallback name="field" event="go" path=":Sink/f32"/></node>)");
    start();
    get<Sink>(n)->f32 = 3.0f;
    fire(n, "go");
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->pokes, 2);
    EXPECT_EQ(get<Sink>(n)->f32, 3.0f);
}

// ---- EventPropertyTransfer: a copy by text

TEST_F(EventPropertyBaseTest, TransferConvertsByText)
{
    // The source is printed and the target parses that text, so the types need not match. The
    // float 1.5 becomes 1 because the integer parser stops at the point, the flag arrives as the
    // symbol "true", and a layer survives the round trip by name.
    Node* n = load(R"(<node name="n"><Sink name="from"/><Sink name="to"/>
        <EventPropertyTransfer name="number" event="go" sourcePath=":Sink(from)/f32" path=":Sink(to)/i32"/>
        <EventPropertyTransfer name="flag" event="go" sourcePath=":Sink(from)/b" path=":Sink(to)/sym"/>
        <EventPropertyTransfer name="label" event="go" sourcePath=":Sink(from)/layer" path=":Sink(to)/layer"/>
    </node>)");
    start();
    Sink* from = get<Sink>(n, "from");
    Sink* to = get<Sink>(n, "to");
    from->f32 = 1.5f;
    from->b = true;
    from->layer = Layer::Main;
    fire(n, "go");
    EXPECT_EQ(to->i32, 1);
    EXPECT_EQ(to->sym, Symbolize("true"));
    EXPECT_EQ(to->layer, Layer::Main);
}

TEST_F(EventPropertyBaseTest, TransferWithoutATargetNeverReadsTheSource)
{
    // The counted property reads f32 through a getter that adds to reads. With the target missing,
    // that getter must not run, since reading may have side effects.
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyTransfer name="lost" event="go" sourcePath=":Sink/counted" path=":Sink/missing"/>
        <EventPropertyTransfer name="found" event="check" sourcePath=":Sink/counted" path=":Sink/text"/></node>)");
    start();
    Sink* sink = get<Sink>(n);
    sink->f32 = 2.0f;
    fire(n, "go");
    get<EventPropertyTransfer>(n, "lost")->trigger();
    EXPECT_EQ(sink->reads, 0);
    // The counter counts: a resolved pair reads once.
    fire(n, "check");
    EXPECT_EQ(sink->reads, 1);
    EXPECT_EQ(sink->text, "2.0");
}

TEST_F(EventPropertyBaseTest, TransferFromACallbackOrAnEmptyNameWritesTheEmptyText)
{
    Node* n = load(R"(<node name="n"><Sink name="from"/><Sink name="to"/>
        <EventPropertyTransfer name="callback" event="a" sourcePath=":Sink(from)/poke" path=":Sink(to)/sym"/>
        <EventPropertyTransfer name="empty" event="b" sourcePath=":Sink(from)/sym" path=":Sink(to)/text"/>
    </node>)");
    start();
    Sink* to = get<Sink>(n, "to");
    // Both targets hold "old" first, so an empty result shows that the empty text was really
    // written and not that the transfer was skipped.
    to->sym = Symbolize("old");
    to->text = "old";
    fire(n, "a");
    EXPECT_TRUE(to->sym.empty());
    EXPECT_EQ(get<Sink>(n, "from")->pokes, 0) << "reading a callback does not call it";
    fire(n, "b");
    EXPECT_EQ(to->text, "");
}

TEST_F(EventPropertyBaseTest, TransferCopiesALongTextWhole)
{
    Node* n = load(R"(<node name="n"><Sink name="from"/><Sink name="to"/>
        <EventPropertyTransfer event="go" sourcePath=":Sink(from)/text" path=":Sink(to)/text"/></node>)");
    start();
    std::string text(20000, 'x');
    // A different letter at each 97th place makes a cut, shifted or repeated piece visible, which
    // a run of equal characters would hide. Index 0 gets 'a', and index 97 gets 't' because 97 %
    // 26 is 19.
    for (size_t i = 0; i < text.size(); i += 97)
        text[i] = char('a' + i % 26);
    get<Sink>(n, "from")->text = text;
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n, "to")->text, text);
}

TEST_F(EventPropertyBaseTest, TransferResolvesTheTargetBeforeTheSourceAndRewritesBoth)
{
    Node* n = load(R"(<node name="n"><Sink name="a"/><Sink name="b"/><Sink name="c"/>
        <EventPropertyTransfer event="go" sourcePath=":Sink(a)/i32" path=":Sink(b)/i32"/></node>)");
    start();
    get<Sink>(n, "a")->i32 = 5;
    get<Sink>(n, "c")->i32 = 6;
    EventPropertyTransfer* transfer = get<EventPropertyTransfer>(n);
    // The source moves from a to c after start(), so b must receive 6 and not 5.
    setText(transfer, "sourcePath", ":Sink(c)/i32");
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n, "b")->i32, 6);
    transfer->setSourcePath(Symbolize(":Sink(d)/i32"));
    // b is reset so that a copy from the former source would show as 6. A source path that names
    // nothing has to drop the old source, not keep it.
    get<Sink>(n, "b")->i32 = 0;
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n, "b")->i32, 0);
}

TEST_F(EventPropertyBaseTest, ADestroyedTransferSourceIsNeverRead)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyTransfer event="go" sourcePath=".source:Sink/text" path=":Sink/text"/></node>)");
    Node* source = load(R"(<node name="source"><Sink/></node>)");
    start();
    Sink* old = get<Sink>(source);
    NodeManager::destroy(source, false);
    Node* other = load(R"(<node name="other"><Sink/></node>)");
    // The new sink must take the freed slot, or a stale source pointer would go unnoticed. Through
    // such a pointer "other" would replace "mine".
    ASSERT_EQ(get<Sink>(other), old);
    get<Sink>(other)->text = "other";
    get<Sink>(n)->text = "mine";
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->text, "mine");
}

} // namespace
