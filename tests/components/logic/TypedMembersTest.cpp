// Every typed event property and every typed link, driven by one table of
// value types: type id, default, a sample value and its text.
#include "components/logic/LogicFixture.h"

#include "components/logic/EventPropertyBool.h"
#include "components/logic/EventPropertyTyped.h"
#include "components/logic/EventPropertyV2f.h"
#include "components/logic/LinkProperties.h"
#include "componentsystem/ComponentManager.h"

#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// One row: the setter, the link (void for none), the value type, its type
// id, the Sink field of that type, the default, a sample and the sample's
// saved text.
template <class E, class L, class T, int32_t Id>
struct Row {
    using Setter = E;
    using Link = L;
    using Value = T;
    // A compile-time constant, so that a test can branch on the row with if constexpr.
    static constexpr int32_t id = Id;
};

// Builds one row as a type. FIELD is used twice, as text for property paths and as the member that
// at() returns, so the two cannot drift apart. An argument with commas inside braces, such as an
// array sample, needs parentheses around it, because the preprocessor does not treat braces as
// grouping.
#define KRN_ROW(NAME, SETTER, LINK, T, ID, FIELD, DEFAULT, SAMPLE, TEXT)                                          \
    struct NAME : Row<SETTER, LINK, T, ID> {                                                                  \
        static constexpr const char* field = #FIELD;                                                          \
        static T& at(Sink* sink) { return sink->FIELD; }                                                     \
        static T defaults() { return DEFAULT; }                                                               \
        static T sample() { return SAMPLE; }                                                                  \
        static constexpr const char* text = TEXT;                                                             \
    };

// The integer samples do not fit a narrower type or one of the other sign: 4000000000 is past a
// signed 32-bit value, -70000 past 16 bits, 200 past a signed byte. The fractions are exact in
// binary, so the tests can compare with ==. Some rows share a C++ type and differ by id: Sym and
// Name are both Symbol with 39 and 48, U32 and Body both uint32_t with 11 and 55. The text must be
// exactly what saving writes, "-2.0" and not "-2".
KRN_ROW(F32, EventPropertyF32, LinkPropertiesF32, float, 12, f32, 0.0f, 2.5f, "2.5")
KRN_ROW(F64, EventPropertyF64, LinkPropertiesF64, double, 13, f64, 0.0, -0.125, "-0.125")
KRN_ROW(U64, EventPropertyU64, LinkPropertiesU64, uint64_t, 38, u64, 0u, 18446744073709551615ull, "18446744073709551615")
KRN_ROW(I64, EventPropertyI64, LinkPropertiesI64, int64_t, 37, i64, 0, -9000000000ll, "-9000000000")
KRN_ROW(U32, EventPropertyU32, LinkPropertiesU32, uint32_t, 11, u32, 0u, 4000000000u, "4000000000")
KRN_ROW(I32, EventPropertyI32, LinkPropertiesI32, int32_t, 10, i32, 0, -70000, "-70000")
KRN_ROW(U16, EventPropertyU16, LinkPropertiesU16, uint16_t, 9, u16, 0, 65535, "65535")
KRN_ROW(I16, EventPropertyI16, LinkPropertiesI16, int16_t, 8, i16, 0, -300, "-300")
KRN_ROW(U8, EventPropertyU8, LinkPropertiesU8, uint8_t, 7, u8, 0, 200, "200")
KRN_ROW(I8, EventPropertyI8, LinkPropertiesI8, int8_t, 6, i8, 0, -1, "-1")
KRN_ROW(Bool, EventPropertyBool, LinkPropertiesBool, bool, 1, b, false, true, "true")
KRN_ROW(Sym, EventPropertySymbol, LinkPropertiesSymbol, Symbol, 39, sym, Symbol(), Symbolize("gust"), "gust")
KRN_ROW(FixedSym, EventPropertyFixedSymbol, void, FixedSymbol, 40, fsym, FixedSymbol(), FixedSymbolize("calm"), "calm")
KRN_ROW(Name, EventPropertyName, LinkPropertiesName, Symbol, 48, label, Symbol(), Symbolize("mill"), "mill")
KRN_ROW(V2, EventPropertyV2f, LinkPropertiesV2f, V2f, 23, v2, (V2f(0.0f, 0.0f)), (V2f(1.5f, -2.0f)), "1.5 -2.0")
KRN_ROW(V3, EventPropertyV3f, LinkPropertiesV3f, V3f, 20, v3, (V3f(0.0f)), (V3f(1.0f, 2.0f, 3.5f)), "1.0 2.0 3.5")
KRN_ROW(V4, EventPropertyV4f, LinkPropertiesV4f, V4f, 24, v4, (V4f(0.0f)), (V4f(1.0f, 2.0f, 3.0f, 4.0f)), "1.0 2.0 3.0 4.0")
KRN_ROW(Color, EventPropertyColor4f, LinkPropertiesColor4f, Color4f, 16, color, (Color4f(1.0f)),
        (Color4f(0.5f, 0.25f, 0.0f, 1.0f)), "0.5 0.25 0.0 1.0")
KRN_ROW(F32s, EventPropertyF32Array, LinkPropertiesF32Array, std::vector<float>, 47, f32s, {},
        (std::vector<float>{1.5f, -2.0f, 3.0f}), "1.5, -2.0, 3.0")
KRN_ROW(U8s, EventPropertyU8Array, LinkPropertiesU8Array, std::vector<uint8_t>, 44, u8s, {},
        (std::vector<uint8_t>{1, 255, 0}), "1, 255, 0")
KRN_ROW(V2s, EventPropertyV2fArray, LinkPropertiesV2fArray, std::vector<V2f>, 46, v2s, {},
        (std::vector<V2f>{V2f(1.0f, 2.0f), V2f(-3.0f, 0.5f)}), "1.0 2.0, -3.0 0.5")
KRN_ROW(Syms, EventPropertySymbolArray, LinkPropertiesSymbolArray, std::vector<Symbol>, 41, syms, {},
        (std::vector<Symbol>{Symbolize("a"), Symbolize("b")}), "a,b")
KRN_ROW(FixedSyms, EventPropertyFixedSymbolArray, LinkPropertiesFixedSymbolArray, std::vector<FixedSymbol>, 42, fsyms,
        {}, (std::vector<FixedSymbol>{FixedSymbolize("c"), FixedSymbolize("d")}), "c,d")
KRN_ROW(LayerRow, EventPropertyLayer, void, Layer::Value, 60, layer, Layer::Main, Layer::Front01, "front01")
KRN_ROW(Body, EventPropertyBodyType, LinkPropertiesBodyType, uint32_t, 55, body, 0u, 1u, "kinematic")

#undef KRN_ROW

using SetterRows = ::testing::Types<F32, F64, U64, I64, U32, I32, U16, I16, U8, I8, Bool, Sym, FixedSym, Name, V2, V3,
                                    V4, Color, F32s, U8s, V2s, Syms, FixedSyms, LayerRow, Body>;
// The rows with a link: all but fixed names and layers.
using LinkRows = ::testing::Types<F32, F64, U64, I64, U32, I32, U16, I16, U8, I8, Bool, Sym, Name, V2, V3, V4, Color,
                                  F32s, U8s, V2s, Syms, FixedSyms, Body>;

// Starts with a space so that calls can be chained after an element name. The value goes in as it
// is, so it must not contain a double quote.
std::string attribute(const char* name, const char* value)
{
    return std::string(" ") + name + "=\"" + value + "\"";
}

// The element a component saves, or null.
std::unique_ptr<TiXmlElement> saved(Component* c)
{
    // Saving appends a child to the element it is given, so a throwaway parent is needed.
    auto parent = std::make_unique<TiXmlElement>("node");
    if (!c->saveToXml(parent.get(), false) || !parent->FirstChildElement())
        return nullptr;
    // The parent owns its child and dies on return, so the caller gets a clone of its own.
    return std::unique_ptr<TiXmlElement>(static_cast<TiXmlElement*>(parent->FirstChildElement()->Clone()));
}

// The row reaches the tests as TypeParam. The base depends on it, so inherited helpers have to be
// called through this->.
template <class R>
class SetterRowTest : public LogicTest {};
TYPED_TEST_SUITE(SetterRowTest, SetterRows);

TYPED_TEST(SetterRowTest, RegistersItsValueWithTheTypeIdAndDefault)
{
    using Setter = typename TypeParam::Setter;
    using T = typename TypeParam::Value;
    const FixedSymbol name = FixedSymbolize(Setter::ClassName);
    const ComponentInfo* info = ComponentManager::getInfoSafe(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->parentName, FixedSymbolize("EventPropertyBase"));
    EXPECT_FALSE(ComponentManager::isAbstract(info->type));
    // Either no component has an update stage or none of the entries is this type: a setter acts
    // when its event fires, not once per frame.
    EXPECT_TRUE(ComponentManager::stageMap().empty() || [&] {
        for (const auto& [stage, update] : ComponentManager::stageMap())
            if (update.type == info->type)
                return false;
        return true;
    }()) << "no update stage";

    // The value is registered twice, on the live component and on its Def, and both must carry the
    // row's type id. The Def's copy is the one that gets saved.
    PropertyBase* live = ComponentManager::getComponentProperty(name, "value");
    PropertyBase* def = ComponentManager::getComponentDefProperty(name, "value");
    ASSERT_TRUE(live && def);
    EXPECT_EQ(live->typeId(), TypeParam::id);
    EXPECT_EQ(def->typeId(), TypeParam::id);
    EXPECT_TRUE(def->saved());
    // The property belongs to the setter's own class, not to EventPropertyBase.
    EXPECT_EQ(live->className(), name);

    std::unique_ptr<Component::Def> defaults(ComponentManager::createDef(name, nullptr));
    T value{};
    // The default exists in two places, in a fresh Def and in the property's registration. They
    // are read separately because they have to agree.
    def->getValue(defaults.get(), &value);
    EXPECT_EQ(value, TypeParam::defaults());
    T registered{};
    def->defaultValue(&registered);
    EXPECT_EQ(registered, TypeParam::defaults());
}

TYPED_TEST(SetterRowTest, SavesItsValueOnlyWhenItDiffersFromTheDefault)
{
    using Setter = typename TypeParam::Setter;
    // Two setters of one class, told apart by name: one is given the sample text, the other no
    // value.
    const std::string xml = std::string("<node name=\"n\"><") + Setter::ClassName + " name=\"set\"" +
                            attribute("value", TypeParam::text) + "/><" + Setter::ClassName +
                            " name=\"plain\"/></node>";
    Node* n = this->load(xml.c_str());
    Setter* set = this->template get<Setter>(n, "set");
    Setter* plain = this->template get<Setter>(n, "plain");
    ASSERT_TRUE(set && plain);
    EXPECT_EQ(set->value, TypeParam::sample());
    EXPECT_EQ(plain->value, TypeParam::defaults());

    auto element = saved(set);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->Attribute("value"), nullptr);
    // Text to value and back must give the same characters.
    EXPECT_STREQ(element->Attribute("value"), TypeParam::text);
    element = saved(plain);
    // A setter at its default still saves its element; just the attribute is left out.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Attribute("value"), nullptr);
}

TYPED_TEST(SetterRowTest, FiringWritesTheValueIntoATargetOfItsType)
{
    using Setter = typename TypeParam::Setter;
    // Both setters write to the same Sink field: "go" brings the sample, "reset" comes from a
    // setter without a value.
    const std::string xml = std::string("<node name=\"n\"><Sink/><") + Setter::ClassName + " name=\"set\" event=\"go\"" +
                            attribute("value", TypeParam::text) +
                            attribute("path", (std::string(":Sink/") + TypeParam::field).c_str()) + "/><" +
                            Setter::ClassName + " name=\"plain\" event=\"reset\"" +
                            attribute("path", (std::string(":Sink/") + TypeParam::field).c_str()) + "/></node>";
    Node* n = this->load(xml.c_str());
    this->start();
    Sink* sink = this->template get<Sink>(n);
    // The field must start out different, or the match after firing would prove nothing.
    ASSERT_NE(TypeParam::at(sink), TypeParam::sample());
    this->fire(n, "go");
    EXPECT_EQ(TypeParam::at(sink), TypeParam::sample());
    this->fire(n, "go"); // again, onto the same value
    EXPECT_EQ(TypeParam::at(sink), TypeParam::sample());
    if constexpr (TypeParam::id == PropertyType::I8) {
        // The raw byte is looked at as well: -1 in a signed byte is 0xFF.
        uint8_t byte = 0;
        std::memcpy(&byte, &sink->i8, 1);
        EXPECT_EQ(byte, 0xFF);
    }
    // Without a "value" the default goes in: white, layer "main", "static",
    // an empty array that empties the target.
    this->fire(n, "reset");
    // The field held the sample until now, so the default was really written and not skipped as if
    // there were nothing to set.
    EXPECT_EQ(TypeParam::at(sink), TypeParam::defaults());
    EXPECT_TRUE(this->notifications().empty());
}

TYPED_TEST(SetterRowTest, ATargetOfAnotherTypeIsRefusedWithOneNote)
{
    using Setter = typename TypeParam::Setter;
    // The text field has none of the types in the table, so this one path is a wrong target for
    // each row.
    const std::string xml = std::string("<node name=\"n\"><Sink/><") + Setter::ClassName +
                            " event=\"go\" path=\":Sink/text\"" + attribute("value", TypeParam::text) +
                            "/></node>";
    Node* n = this->load(xml.c_str());
    this->start();
    this->template get<Sink>(n)->text = "kept";
    this->fire(n, "go");
    // A second attempt, made directly and not through the event. It is refused as well but adds no
    // second note.
    this->template get<Setter>(n)->trigger();
    EXPECT_EQ(this->template get<Sink>(n)->text, "kept");
    ASSERT_EQ(this->noticeMark(), 1u);
    EXPECT_NE(this->notifications()[0].text.find(":Sink/text"), std::string::npos);
}

// These tests name the row's Link and its members, which would not compile for a row whose link is
// void. Such rows have to stay out of LinkRows.
template <class R>
class LinkRowTest : public LogicTest {};
TYPED_TEST_SUITE(LinkRowTest, LinkRows);

TYPED_TEST(LinkRowTest, RegistersUnderLinkPropertiesForFrameLogic)
{
    using Link = typename TypeParam::Link;
    const FixedSymbol name = FixedSymbolize(Link::ClassName);
    const ComponentInfo* info = ComponentManager::getInfoSafe(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->parentName, FixedSymbolize("LinkProperties"));
    EXPECT_FALSE(ComponentManager::isAbstract(info->type));
    // An exact match: the link runs in the FrameLogic stage and in no other.
    EXPECT_EQ(Link::UpdateStages, unsigned(UpdateStage::FrameLogic));
    EXPECT_EQ(Link::ValueType, TypeParam::id);
    EXPECT_NE(ComponentManager::getComponentProperty(name, "sourcePath"), nullptr);
    EXPECT_NE(ComponentManager::getComponentProperty(name, "syncOnUpdate"), nullptr);
    // A link holds no value of its own; it reads one from sourcePath when it copies.
    EXPECT_EQ(ComponentManager::getComponentProperty(name, "value"), nullptr);
}

TYPED_TEST(LinkRowTest, CopiesTheSourceIntoTheTargetAndAnEmptyValueToo)
{
    using Link = typename TypeParam::Link;
    // The name in parentheses picks one of the two Sinks on the node, so source and target are the
    // same field of two components.
    const std::string path = std::string(":Sink(to)/") + TypeParam::field;
    const std::string source = std::string(":Sink(from)/") + TypeParam::field;
    const std::string xml = std::string("<node name=\"n\"><Sink name=\"from\"/><Sink name=\"to\"/><") + Link::ClassName +
                            " event=\"go\"" + attribute("path", path.c_str()) +
                            attribute("sourcePath", source.c_str()) + "/></node>";
    Node* n = this->load(xml.c_str());
    this->start();
    Sink* from = this->template get<Sink>(n, "from");
    Sink* to = this->template get<Sink>(n, "to");
    // Set after the start, so the target can only get the sample from a later copy.
    TypeParam::at(from) = TypeParam::sample();
    EXPECT_NE(TypeParam::at(to), TypeParam::sample()) << "nothing copied at load";
    this->fire(n, "go");
    EXPECT_EQ(TypeParam::at(to), TypeParam::sample());
    // A zero, an empty symbol or an empty array is a value like any other and must overwrite the
    // sample, not count as nothing to copy.
    TypeParam::at(from) = typename TypeParam::Value{};
    this->fire(n, "go");
    EXPECT_EQ(TypeParam::at(to), typename TypeParam::Value{});
    EXPECT_TRUE(this->notifications().empty());
}

TYPED_TEST(LinkRowTest, ASourceOrTargetOfAnotherTypeIsRefusedWithOneNoteEach)
{
    using Link = typename TypeParam::Link;
    // Two links hear the same event. One has a good source and the text field as target, the other
    // the text field as source and a good target.
    const std::string field = std::string(":Sink/") + TypeParam::field;
    const std::string xml = std::string("<node name=\"n\"><Sink/><") + Link::ClassName +
                            " name=\"badTarget\" event=\"go\" path=\":Sink/text\"" +
                            attribute("sourcePath", field.c_str()) + "/><" + Link::ClassName +
                            " name=\"badSource\" event=\"go\" sourcePath=\":Sink/text\"" +
                            attribute("path", field.c_str()) + "/></node>";
    Node* n = this->load(xml.c_str());
    this->start();
    Sink* sink = this->template get<Sink>(n);
    sink->text = "kept";
    // Both ends hold known values before firing, so a write in either direction would show.
    TypeParam::at(sink) = TypeParam::sample();
    this->fire(n, "go");
    EXPECT_EQ(sink->text, "kept");
    EXPECT_EQ(TypeParam::at(sink), TypeParam::sample());
    // One note per link: a refusal by the first does not keep the second from being tried and
    // reported.
    EXPECT_EQ(this->noticeMark(), 2u);
}

} // namespace
