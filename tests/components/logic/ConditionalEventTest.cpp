// Conditional events: a property read by path, compared with a constant,
// and one of two events sent at once or later.
#include "components/logic/RoutingFixture.h"

#include "components/logic/ConditionalEvent.h"
#include "componentsystem/ComponentManager.h"

#include <tinyxml.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// One row per member: the class, its value type and type id, the Sink field
// of that type, the default, "value" with its saved text, and property
// values below, equal to and above "value" (none where the type has none).
template <class C, int32_t Id>
struct CondRowBase {
    using Member = C;
    using Value = typename C::Value;
    static constexpr int32_t id = Id;
};

// FIELD serves twice: as text for the path ":Sink/<field>" and as the member that set() writes.
// set() converts to the member's own type, which can differ from Value: the body row uses the
// Box2D enum, while the Sink's field takes plain integers. The values are functions, so the
// Symbolize calls run when a test asks for them and not at program start. LO and HI are optional,
// so a row can state that no such value exists.
#define KRN_COND_ROW(NAME, MEMBER, ID, FIELD, DEFAULT, VALUE, TEXT, LO, HI)                                    \
    struct NAME : CondRowBase<MEMBER, ID> {                                                                    \
        static constexpr const char* field = #FIELD;                                                          \
        static void set(Sink* sink, Value v) { sink->FIELD = decltype(sink->FIELD)(v); }                      \
        static Value defaults() { return DEFAULT; }                                                           \
        static Value value() { return VALUE; }                                                                \
        static constexpr const char* text = TEXT;                                                             \
        static std::optional<Value> lo() { return LO; }                                                      \
        static std::optional<Value> hi() { return HI; }                                                       \
    };

// Needed for the bool row, since nothing lies below false.
constexpr std::nullopt_t kNone = std::nullopt;

// In each row "value" differs from the default, so one that was never loaded or restored shows up.
// The samples also catch a comparison in the wrong type: as signed 32 bits, 4000000000 is
// -294967296 and would fall below 7; as unsigned 8 bits, -1 is 255 and would lie above 5; as
// doubles, the two largest u64 values are equal. "B" sorts before "b" by its byte, and "ba" after
// "b" because a prefix comes first.
KRN_COND_ROW(CondBool, ConditionalEventBool, 1, b, true, false, "false", kNone, true)
KRN_COND_ROW(CondF32, ConditionalEventF32, 12, f32, 0.0f, 10.0f, "10.0", 9.5f,
             std::nextafter(10.0f, std::numeric_limits<float>::infinity()))
KRN_COND_ROW(CondF64, ConditionalEventF64, 13, f64, 0.0, -0.125, "-0.125", -0.25, std::nextafter(-0.125, 1.0))
KRN_COND_ROW(CondU64, ConditionalEventU64, 38, u64, 0u, 18446744073709551614ull, "18446744073709551614", 1u,
             18446744073709551615ull)
KRN_COND_ROW(CondI64, ConditionalEventI64, 37, i64, 0, -9000000000ll, "-9000000000", -9000000001ll, 5)
KRN_COND_ROW(CondU32, ConditionalEventU32, 11, u32, 0u, 4000000000u, "4000000000", 7u, 4000000001u)
KRN_COND_ROW(CondI32, ConditionalEventI32, 10, i32, 0, -70000, "-70000", -70001, 70000)
KRN_COND_ROW(CondU16, ConditionalEventU16, 9, u16, 0, 40000, "40000", 3, 65535)
KRN_COND_ROW(CondI16, ConditionalEventI16, 8, i16, 0, -300, "-300", -301, 300)
KRN_COND_ROW(CondU8, ConditionalEventU8, 7, u8, 0, 200, "200", 100, 250)
KRN_COND_ROW(CondI8, ConditionalEventI8, 6, i8, 0, -1, "-1", -5, 5)
KRN_COND_ROW(CondSym, ConditionalEventSymbol, 39, sym, Symbol(), Symbolize("b"), "b", Symbolize("B"), Symbolize("c"))
KRN_COND_ROW(CondFixedSym, ConditionalEventFixedSymbol, 40, fsym, FixedSymbol(), FixedSymbolize("b"), "b",
             FixedSymbolize("a"), FixedSymbolize("ba"))
KRN_COND_ROW(CondBody, ConditionalEventBodyType, 55, body, b2_staticBody, b2_kinematicBody, "kinematic",
             b2_staticBody, b2_dynamicBody)

#undef KRN_COND_ROW

using CondRows = ::testing::Types<CondBool, CondF32, CondF64, CondU64, CondI64, CondU32, CondI32, CondU16, CondI16,
                                  CondU8, CondI8, CondSym, CondFixedSym, CondBody>;

// Starts with a space so that pieces can be joined one after another. The value is not escaped, so
// it must not hold quotes or markup.
std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }

// A node "n" with a Sink and a conditional event of class C that reads the
// Sink's field and sends "yes" or "no".
template <class R>
Node* loadConditional(const std::string& extra)
{
    // The extra attributes are appended as raw text, so they must begin with a space, as those
    // from attr() do, and must not repeat one that is already set here.
    const std::string xml = std::string("<node name=\"n\"><Sink/><") + R::Member::ClassName + " name=\"c\" event=\"go\"" +
                            attr("path", std::string(":Sink/") + R::field) +
                            " sendEvent=\"yes\" sendNegativeEvent=\"no\"" + extra + "/></node>";
    TiXmlDocument document;
    document.Parse(xml.c_str());
    // The ASSERT macros need a function that returns void, so a parse failure is only recorded
    // here, together with the XML that caused it.
    EXPECT_FALSE(document.Error()) << xml;
    return NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
}

// The fixture itself does not use the row; the test bodies read it as TypeParam. Their base class
// then depends on a template parameter, which is why inherited members are reached through this->.
template <class R>
class CondRowTest : public RoutingTest {};
TYPED_TEST_SUITE(CondRowTest, CondRows);

TYPED_TEST(CondRowTest, RegistersItsValueUnderConditionalEventWithTheTypeIdAndDefault)
{
    using C = typename TypeParam::Member;
    using T = typename TypeParam::Value;
    const FixedSymbol name = FixedSymbolize(C::ClassName);
    const ComponentInfo* info = ComponentManager::getInfoSafe(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->parentName, FixedSymbolize("ConditionalEvent"));
    EXPECT_FALSE(ComponentManager::isAbstract(info->type));
    EXPECT_EQ(C::UpdateStages, 0u);
    // Covers the class's own properties only; the inherited ones are looked up by name at the end.
    EXPECT_EQ(this->propertyNames(C::ClassName), std::vector<std::string>{"value"});
    // The first property works on the component and the second on its Def. Both are registered
    // under the same name and have to agree on the type.
    PropertyBase* live = ComponentManager::getComponentProperty(name, "value");
    PropertyBase* def = ComponentManager::getComponentDefProperty(name, "value");
    ASSERT_TRUE(live && def);
    for (const PropertyBase* p : {live, def}) {
        EXPECT_EQ(p->typeId(), TypeParam::id);
        EXPECT_EQ(p->description(), "");
    }
    EXPECT_TRUE(def->saved());
    std::unique_ptr<Component::Def> defaults(ComponentManager::createDef(name, nullptr));
    // Starts at something other than the default, so a getValue() that wrote nothing would fail
    // the check.
    T value = TypeParam::value();
    def->getValue(defaults.get(), &value);
    EXPECT_EQ(value, TypeParam::defaults());
    // Every inherited property is there too.
    for (const char* inherited : {"path", "sendNegativeEvent", "condition", "sendEvent", "delay", "cancelEvent",
                                  "event", "deactivateable"})
        EXPECT_NE(ComponentManager::getComponentDefProperty(name, inherited), nullptr) << inherited;
}

TYPED_TEST(CondRowTest, TheDefCarriesValueConditionAndPathOutAndBack)
{
    using C = typename TypeParam::Member;
    Node* n = loadConditional<TypeParam>(attr("value", TypeParam::text) + " condition=\"less than\" delay=\"2\"");
    C* c = this->template get<C>(n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value, TypeParam::value());
    EXPECT_EQ(c->condition(), Conditionals::LessThan);

    // The Def is taken while the component holds the loaded values. Value, condition and path are
    // then overwritten, so what is read back for them can only have come from fromDef().
    std::unique_ptr<Component::Def> def(c->createDef());
    c->value = TypeParam::defaults();
    c->setCondition(Conditionals::Equal);
    c->setPath(Symbol());
    c->fromDef(def.get(), false);
    EXPECT_EQ(c->value, TypeParam::value());
    EXPECT_EQ(c->condition(), Conditionals::LessThan);
    EXPECT_EQ(c->path(), Symbolize((std::string(":Sink/") + TypeParam::field).c_str()));
    EXPECT_EQ(c->sendNegativeEvent(), Symbolize("no"));

    auto parent = std::make_unique<TiXmlElement>("node");
    ASSERT_TRUE(c->saveToXml(parent.get(), false));
    const TiXmlElement* e = parent->FirstChildElement();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Attribute("value"), nullptr);
    // The saved text has to match the loaded text to the letter, so the float 10 is written as
    // "10.0" and a body type by its label.
    EXPECT_STREQ(e->Attribute("value"), TypeParam::text);
    ASSERT_NE(e->Attribute("condition"), nullptr);
    EXPECT_STREQ(e->Attribute("condition"), "less than");
    EXPECT_STREQ(e->Attribute("sendNegativeEvent"), "no");
}

// Below, equal to and above "value", under each condition, by the events sent.
TYPED_TEST(CondRowTest, EachConditionHoldsExactlyWhereTheOrderSays)
{
    using C = typename TypeParam::Member;
    using T = typename TypeParam::Value;
    struct Case {
        const char* label;
        int below, equal, above; // 1: holds
    };
    const Case cases[] = {
        {"equal", 0, 1, 0},
        {"more than", 0, 0, 1},
        {"less than", 1, 0, 0},
        {"not equal", 1, 0, 1},
    };
    Node* n = loadConditional<TypeParam>(attr("value", TypeParam::text));
    this->start();
    C* c = this->template get<C>(n);
    Sink* sink = this->template get<Sink>(n);
    Heard& yes = this->listen(n, "yes");
    Heard& no = this->listen(n, "no");
    for (const Case& k : cases) {
        this->setText(c, "condition", k.label);
        const std::pair<std::optional<T>, int> samples[] = {
            {TypeParam::lo(), k.below}, {TypeParam::value(), k.equal}, {TypeParam::hi(), k.above}};
        // Counts skipped samples too, because the trace is built before the check for a missing
        // one. So 0, 1 and 2 mean below, equal and above in the bool row as well.
        int place = 0;
        for (const auto& [sample, holds] : samples) {
            SCOPED_TRACE(std::string(k.label) + " sample " + std::to_string(place++));
            if (!sample)
                continue;
            TypeParam::set(sink, *sample);
            // The listeners add up over all the conditions, so differences are compared. The
            // counts are read before evaluate(), so an evaluate() that sent something would show
            // as well.
            const size_t yesBefore = yes.count(), noBefore = no.count();
            EXPECT_EQ(c->evaluate(), holds == 1);
            this->fire(n, "go");
            // One emission sends exactly one of the two names: with 200 against 200, "more than"
            // gives one "no" and no "yes".
            EXPECT_EQ(yes.count() - yesBefore, size_t(holds));
            EXPECT_EQ(no.count() - noBefore, size_t(1 - holds));
        }
    }
    // A condition beyond the enum compares as "not equal".
    c->setCondition(Conditionals::Enum(7));
    TypeParam::set(sink, TypeParam::value());
    EXPECT_FALSE(c->evaluate());
    if (TypeParam::hi()) {
        TypeParam::set(sink, *TypeParam::hi());
        EXPECT_TRUE(c->evaluate());
    }
    // A warning here would mean that a path had not resolved to a property of the row's type.
    EXPECT_TRUE(this->notifications().empty());
}

using ConditionalTest = RoutingTest;

TEST_F(ConditionalTest, BaseRegistersAbstractOnTheDelayedSenderWithItsThreeProperties)
{
    const ComponentInfo* info = ComponentManager::getInfoSafe(FixedSymbolize("ConditionalEvent"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(ComponentManager::isAbstract(info->type));
    EXPECT_EQ(info->parentName, FixedSymbolize("DelayedEventSender"));
    const std::vector<std::string> names{"path", "sendNegativeEvent", "condition"};
    EXPECT_EQ(propertyNames("ConditionalEvent"), names);
    EXPECT_EQ(propertyNames("ConditionalEvent::Def"), names);
    const int32_t ids[] = {PropertyType::Path, PropertyType::Symbol, 72};
    for (size_t i = 0; i < names.size(); ++i) {
        PropertyBase* def = ComponentManager::getComponentDefProperty(FixedSymbolize("ConditionalEvent"),
                                                                      names[i].c_str());
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->typeId(), ids[i]) << names[i];
        EXPECT_TRUE(def->saved());
    }
    // A label the enum does not define reads as "equal".
    Node* n = load(R"(<node name="n"><ConditionalEventU8 condition="roughly"/></node>)");
    EXPECT_EQ(get<ConditionalEventU8>(n)->condition(), Conditionals::Equal);
}

TEST_F(ConditionalTest, FloatsCompareExactlyAndANaNHoldsOnlyForNotEqual)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <ConditionalEventF32 event="go" path=":Sink/f32" value="10" sendEvent="yes" sendNegativeEvent="no"/></node>)");
    start();
    auto* c = get<ConditionalEventF32>(n);
    Sink* sink = get<Sink>(n);
    // In IEEE arithmetic a NaN is neither less than, greater than nor equal to anything; only !=
    // is true. "Not equal" can therefore not be built from "less or more".
    sink->f32 = std::numeric_limits<float>::quiet_NaN();
    for (auto cond : {Conditionals::Equal, Conditionals::MoreThan, Conditionals::LessThan, Conditionals::NotEqual}) {
        c->setCondition(cond);
        EXPECT_EQ(c->evaluate(), cond == Conditionals::NotEqual) << cond;
    }
    c->setCondition(Conditionals::Equal);
    // This is the largest float below 10, a single representable step away.
    sink->f32 = std::nextafter(10.0f, 0.0f);
    EXPECT_FALSE(c->evaluate()) << "no tolerance";
}

TEST_F(ConditionalTest, DefaultBoolHoldsWhileTrueAndFalseMoreThanHoldsExactlyWhenTrue)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <ConditionalEventBool name="plain" event="go" path=":Sink/b" sendEvent="yes" sendNegativeEvent="no"/>
        <ConditionalEventBool name="more" event="go" path=":Sink/b" value="false" condition="more than"/></node>)");
    start();
    auto* plain = get<ConditionalEventBool>(n, "plain");
    auto* more = get<ConditionalEventBool>(n, "more");
    EXPECT_TRUE(plain->value);
    EXPECT_EQ(plain->condition(), Conditionals::Equal);
    Sink* sink = get<Sink>(n);
    // With the default value true, "equal" returns the property itself. With value false, "more
    // than" asks true > false, which holds, or false > false, which does not, so both components
    // give the same answers.
    for (bool b : {true, false}) {
        sink->b = b;
        EXPECT_EQ(plain->evaluate(), b);
        EXPECT_EQ(more->evaluate(), b);
    }
}

TEST_F(ConditionalTest, SymbolsOrderByBytesAndBodyTypesSigned)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <ConditionalEventSymbol path=":Sink/sym" value="b"/>
        <ConditionalEventBodyType path=":Sink/body" value="kinematic" condition="more than"/></node>)");
    start();
    auto* sym = get<ConditionalEventSymbol>(n);
    auto* body = get<ConditionalEventBodyType>(n);
    Sink* sink = get<Sink>(n);
    struct Case {
        const char* text;
        Conditionals::Enum holds;
    };
    // As bytes, B is 66, a is 97, b is 98 and c is 99, so the capital sorts before the lower-case
    // letters.
    for (const Case& k : {Case{"a", Conditionals::LessThan}, Case{"c", Conditionals::MoreThan},
                          Case{"B", Conditionals::LessThan}, Case{"b", Conditionals::Equal}}) {
        sink->sym = Symbolize(k.text);
        for (auto cond : {Conditionals::Equal, Conditionals::MoreThan, Conditionals::LessThan}) {
            sym->setCondition(cond);
            EXPECT_EQ(sym->evaluate(), cond == k.holds) << k.text << " " << cond;
        }
    }
    // Box2D numbers static 0, kinematic 1 and dynamic 2, so only dynamic is more than kinematic.
    for (uint32_t t : {0u, 1u, 2u}) {
        sink->body = t;
        EXPECT_EQ(body->evaluate(), t == 2u) << t;
    }
}

TEST_F(ConditionalTest, DelayZeroSendsInsideTheCallAndADelayedPositiveMovesItsSingleSend)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <ConditionalEventBool name="now" event="now" path=":Sink/b" sendEvent="yes" sendNegativeEvent="no"/>
        <ConditionalEventBool name="later" event="later" path=":Sink/b" sendEvent="late" delay="1"/></node>)");
    start();
    auto* now = get<ConditionalEventBool>(n, "now");
    Heard& yes = listen(n, "yes");
    Heard& no = listen(n, "no");
    Heard& late = listen(n, "late");
    Sink* sink = get<Sink>(n);
    sink->b = true;
    fire(n, "now");
    EXPECT_EQ(yes.count(), 1u) << "before onEvent returned";
    // The payload is the conditional component itself, so a listener can tell which one sent the
    // event.
    EXPECT_EQ(yes.payloads[0], now);
    sink->b = false;
    // trigger() makes the same comparison without an event and reads the property afresh, so the
    // changed b turns the answer.
    now->trigger();
    EXPECT_EQ(no.count(), 1u);
    EXPECT_EQ(no.payloads[0], now);
    EXPECT_EQ(tasksScheduled(), 0u);

    sink->b = true;
    // This send is due at 1.0; the second event moves it to 1.5 instead of adding another. The
    // frames run on to 3.0, so an extra send would be heard.
    fire(n, "later"); // at 0
    frame(0.5);
    fire(n, "later"); // at 0.5
    for (int i = 0; i < 5; ++i)
        frame(0.5);
    EXPECT_EQ(late.times, std::vector<double>{1.5});
    EXPECT_EQ(late.payloads, std::vector<void*>{get<ConditionalEventBool>(n, "later")});
}

TEST_F(ConditionalTest, DelayedNegativesEachSendAndCancelStopsOnlyTheLatest)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <ConditionalEventBool event="go" path=":Sink/b" sendEvent="yes" sendNegativeEvent="no" delay="1"
            cancelEvent="halt"/></node>)");
    start();
    Heard& yes = listen(n, "yes");
    Heard& no = listen(n, "no");
    Sink* sink = get<Sink>(n);
    fire(n, "halt"); // nothing pending: no effect
    sink->b = false;
    fire(n, "go"); // at 0
    frame(0.5);
    fire(n, "go"); // at 0.5
    // Two negatives are pending, due at 1.0 and 1.5, and only the later one is withdrawn.
    fire(n, "halt");
    for (int i = 0; i < 6; ++i)
        frame(0.5);
    EXPECT_EQ(no.times, std::vector<double>{1.0});

    // A positive result leaves a pending negative alone, and the other way round.
    the<GameClock>()->setCurrentTime(10.0);
    // Positives and negatives are tracked apart. After the three events two negatives and one
    // positive are pending, all due at 11, and each of them is sent.
    fire(n, "go"); // negative at 10
    sink->b = true;
    fire(n, "go"); // positive at 10
    sink->b = false;
    fire(n, "go"); // negative again
    for (int i = 0; i < 4; ++i)
        frame(0.5);
    EXPECT_EQ(no.times, (std::vector<double>{1.0, 11.0, 11.0}));
    EXPECT_EQ(yes.times, std::vector<double>{11.0});
}

TEST_F(ConditionalTest, ANameChangedWhilePendingSendsTheNewPositiveAndTheOldNegative)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <ConditionalEventBool event="go" path=":Sink/b" sendEvent="yes" sendNegativeEvent="no" delay="1"/></node>)");
    start();
    auto* c = get<ConditionalEventBool>(n);
    Heard& yes = listen(n, "yes");
    Heard& renamed = listen(n, "renamed");
    Heard& no = listen(n, "no");
    Heard& no2 = listen(n, "no2");
    Sink* sink = get<Sink>(n);
    sink->b = true;
    fire(n, "go");
    sink->b = false;
    fire(n, "go");
    // Both sends are pending now. The positive looks up its name when it is due, so "renamed" goes
    // out; the negative carries the name it was scheduled with, so it is still "no".
    setText(c, "sendEvent", "renamed");
    setText(c, "sendNegativeEvent", "no2");
    frame(1.0);
    EXPECT_EQ(yes.count(), 0u);
    EXPECT_EQ(renamed.count(), 1u);
    EXPECT_EQ(no.count(), 1u);
    EXPECT_EQ(no2.count(), 0u);

    sink->b = true;
    fire(n, "go");
    // The same late lookup applies: the send is due at 2.0, and by then there is no name to send.
    setText(c, "sendEvent", "");
    frame(1.0);
    EXPECT_EQ(renamed.count(), 1u) << "emptied: nothing";
    EXPECT_EQ(yes.count(), 0u);
}

TEST_F(ConditionalTest, NoPropertyWarnsOnEveryEventAndSendsNothing)
{
    struct Case {
        const char* className;
        const char* path; // null: no attribute
        const char* why;
    };
    // Three kinds of failure must end the same way: a path that is absent or leads nowhere, a
    // property of another type, even one as near as f64 to f32, and a property that cannot be
    // read.
    const Case cases[] = {
        {"ConditionalEventF32", nullptr, "no path"},
        {"ConditionalEventF32", "", "empty path"},
        {"ConditionalEventF32", ":Missing/value", "no such component"},
        {"ConditionalEventF32", "nowhere:Sink/f32", "no such node"},
        {"ConditionalEventF32", ":Sink/v2", "a V2f"},
        {"ConditionalEventF32", ":Sink/f64", "an f64"},
        {"ConditionalEventFixedSymbol", ":Sink/sym", "a Symbol for a fixed name"},
        {"ConditionalEventBodyType", ":Sink/layer", "another enum"},
        {"ConditionalEventF32", ":Sink/hidden", "write-only"},
    };
    start();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        notices.clear();
        const std::string xml = std::string(R"(<node name="n"><Sink/><)") + k.className +
                                R"( name="c" event="go" sendEvent="yes" sendNegativeEvent="no")" +
                                (k.path ? attr("path", k.path) : std::string()) + "/></node>";
        Node* n = load(xml.c_str());
        // Looked up by the abstract base, since the concrete class changes between the rows.
        auto* c = static_cast<ConditionalEvent*>(n->getComponentByType(ConditionalEvent::_info.type, true, Symbol()));
        Heard& yes = listen(n, "yes");
        Heard& no = listen(n, "no");
        EXPECT_EQ(c->reference(), nullptr);
        fire(n, "go");
        c->trigger();
        EXPECT_EQ(yes.count() + no.count(), 0u);
        // One warning comes from the event and one from trigger(), as the failure is reported each
        // time and not just once. It is an ASSERT because the lines below index the first entry.
        ASSERT_EQ(noticeMark(), 2u);
        EXPECT_EQ(notifications()[0].level, WarnLevel::Warning);
        EXPECT_EQ(notifications()[0].node(), n);
        EXPECT_EQ(notifications()[0].text,
                  std::string(k.className) + ": ConditionalEvent n:c cant find its property");
        NodeManager::destroy(n, false);
    }
}

TEST_F(ConditionalTest, NamesShareOneStorageWithSymbols)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <ConditionalEventSymbol event="go" path=":Sink/label" value="mill" sendEvent="yes"/></node>)");
    start();
    // A label can be read by a Symbol conditional, whereas sym read by a fixed-symbol conditional
    // counts as no property in the test above.
    get<Sink>(n)->label = Symbolize("mill");
    Heard& yes = listen(n, "yes");
    fire(n, "go");
    EXPECT_EQ(yes.count(), 1u);
    EXPECT_TRUE(notifications().empty());
}

TEST_F(ConditionalTest, APathSetLaterComparesTheNewPropertyAndAnEmptyOneKeepsTheOld)
{
    Node* n = load(R"(<node name="n"><Sink name="a"/><Sink name="b"/>
        <ConditionalEventF32 event="go" path=":Sink(a)/f32" value="1" sendEvent="yes" sendNegativeEvent="no"/></node>)");
    start();
    auto* c = get<ConditionalEventF32>(n);
    get<Sink>(n, "a")->f32 = 1.0f;
    Heard& yes = listen(n, "yes");
    Heard& no = listen(n, "no");
    // The reference moves at once to the Sink that still holds 0, so the answer is "no"; the first
    // Sink would have given "yes".
    setText(c, "path", ":Sink(b)/f32");
    fire(n, "go");
    EXPECT_EQ(no.count(), 1u) << "b holds 0";
    // path() turns empty, but the resolved reference is kept. The two fields are then swapped, so
    // the first Sink would give "no" and only the second gives "yes".
    c->setPath(Symbol());
    EXPECT_EQ(c->path(), Symbol());
    get<Sink>(n, "a")->f32 = 0.0f;
    get<Sink>(n, "b")->f32 = 1.0f;
    fire(n, "go");
    EXPECT_EQ(yes.count(), 1u) << "still b";
    // A resolving path ends the warnings of an unresolved one.
    c->setPath(Symbolize(":Sink(c)/f32"));
    // Unlike an empty path, one that fails to resolve does drop the old reference: the second Sink
    // still holds 1, yet the event brings a warning and no "yes".
    fire(n, "go");
    EXPECT_EQ(noticeMark(), 1u);
    get<Sink>(n, "a")->f32 = 1.0f;
    c->setPath(Symbolize(":Sink(a)/f32"));
    fire(n, "go");
    EXPECT_EQ(noticeMark(), 1u);
    EXPECT_EQ(yes.count(), 2u);
}

TEST_F(ConditionalTest, ATargetDestroyedMeanwhileCountsAsNoProperty)
{
    struct Case {
        const char* why;
        bool wholeNode;
    };
    start();
    for (const Case& k : {Case{"node destroyed", true}, Case{"component freed", false}}) {
        SCOPED_TRACE(k.why);
        notices.clear();
        Node* target = load(R"(<node name="target"><Sink/></node>)");
        Node* n = load(R"(<node name="n">
            <ConditionalEventBool event="go" path=".target:Sink/b" value="false" sendEvent="yes"/></node>)");
        auto* c = get<ConditionalEventBool>(n);
        // The path has to resolve first, or the failure after the removal would prove nothing.
        ASSERT_NE(c->reference(), nullptr);
        Heard& yes = listen(n, "yes");
        fire(n, "go");
        EXPECT_EQ(yes.count(), 1u);
        // In the second case the node lives on and only its Sink is freed, so checking that the
        // node still exists would not be enough.
        if (k.wholeNode)
            NodeManager::destroy(target, false);
        else
            target->removeComponent(get<Sink>(target), true);
        // Slots are reused at once: the next Sink may take the freed one.
        Node* other = load(R"(<node name="other"><Sink/></node>)");
        // A new Sink has b false, which matches the wanted value. A reference kept as a bare
        // address could read it from the reused slot and send a second "yes", so the count must
        // stay at 1 and a warning must come instead.
        fire(n, "go");
        EXPECT_EQ(yes.count(), 1u);
        EXPECT_EQ(noticeMark(), 1u);
        EXPECT_EQ(c->reference(), nullptr);
        NodeManager::destroy(other, false);
        NodeManager::destroy(n, false);
        // The whole-node case has already destroyed the target, so it must not be destroyed again.
        if (!k.wholeNode)
            NodeManager::destroy(target, false);
    }
}

TEST_F(ConditionalTest, APathGivenBeforeSceneLoadedLandsInTheSavedDef)
{
    Node* n = load(R"(<node name="n"><Sink/><ConditionalEventU32 name="late" event="go" sendEvent="yes"/>
        <ConditionalEventU32 name="given" path=":Sink/i32"/></node>)");
    auto* late = get<ConditionalEventU32>(n, "late");
    auto* given = get<ConditionalEventU32>(n, "given");
    ASSERT_NE(late->def(), nullptr);
    // One path is set through the property and one through the setter. The first component had
    // none, so its Def takes the new path; the second one's Def already held ":Sink/i32" and keeps
    // it, although the component itself was given another.
    setText(late, "path", ":Sink/u32");
    given->setPath(Symbolize(":Sink/u32"));
    start();
    EXPECT_EQ(static_cast<ConditionalEvent::Def*>(late->def())->path, Symbolize(":Sink/u32"));
    EXPECT_EQ(static_cast<ConditionalEvent::Def*>(given->def())->path, Symbolize(":Sink/i32"))
        << "a saved path stays";
    auto parent = std::make_unique<TiXmlElement>("node");
    ASSERT_TRUE(late->saveToXml(parent.get(), false));
    ASSERT_NE(parent->FirstChildElement(), nullptr);
    EXPECT_STREQ(parent->FirstChildElement()->Attribute("path"), ":Sink/u32");
    Heard& yes = listen(n, "yes");
    fire(n, "go");
    EXPECT_EQ(yes.count(), 1u) << "u32 0 equals 0";
}

TEST_F(ConditionalTest, ARemovedConditionalLeavesNoPendingNegative)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <ConditionalEventBool event="go" path=":Sink/b" sendNegativeEvent="no" delay="1"/></node>)");
    start();
    Heard& no = listen(n, "no");
    // Each emission carries the component, which is gone when they are due.
    for (int i = 0; i < 3; ++i)
        fire(n, "go");
    // Negatives are not merged, so three events leave three tasks. Removal has to cancel all of
    // them, not just the latest as cancelEvent does.
    EXPECT_EQ(tasksScheduled(), 3u);
    n->removeComponent(get<ConditionalEventBool>(n), true);
    EXPECT_EQ(tasksScheduled(), 0u);
    // This runs well past the due time of 1.0, so a task left behind would send here with a
    // payload that no longer exists.
    runTo(3.0);
    EXPECT_EQ(no.count(), 0u);
}

} // namespace
