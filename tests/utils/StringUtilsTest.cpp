/*
 * Checks the conversion of values to text and back, and the string helpers around it. toType and
 * fromType choose the conversion at run time from a type id and an untyped address, while to and
 * from choose it from the C++ type. The reader is lenient and turns odd text into some value;
 * unreadable is the strict counterpart that says why a typed text is no value. The two
 * parameterised suites send a value through all three. While an ExactFloats object is alive,
 * floats are written with enough digits to read back the same, so where it is constructed decides
 * what a check sees.
 */
#include "core/Enum.h"
#include "core/PropertyText.h"
#include "core/PropertyTypes.h"
#include "utils/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <variant>

using namespace KRN;
namespace SU = KRN::StringUtils;

namespace {

// A value of whatever representation a type id uses.
using AnyValue = std::variant<std::monostate, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t,
                              uint64_t, float, double, std::string, V2f, V3f, V4f, M23f, M32f, M33f, M44f, V2u, V2i,
                              V3u, V3i, V2bool, V3bool, V4bool, void*, Symbol, FixedSymbol, std::vector<Symbol>,
                              std::vector<FixedSymbol>, std::vector<uint8_t>, std::vector<int32_t>,
                              std::vector<V2f>, std::vector<float>>;

// withStorageType calls the lambda with the C++ type behind the id, and the assignment makes the
// variant hold a T. If the lambda is not called, the value stays monostate.
AnyValue makeValue(int32_t typeId)
{
    AnyValue value;
    withStorageType(typeId, [&]<typename T>() { value = T{}; });
    return value;
}

// Gives the address of the object held inside the variant, not of the variant itself, because
// toType and fromType take the id's own type behind a void pointer. The address is good only as
// long as the variant lives and keeps the same alternative.
void* addressOf(AnyValue& v)
{
    return std::visit([](auto& x) -> void* { return &x; }, v);
}

// One round trip: input is read into a fresh value, and written is what that value gives back. The
// two differ where the reader is lenient or the writer has one fixed form, as with "300" and "44"
// for an I8.
struct TextCase {
    int32_t typeId;
    const char* input;
    const char* written; // null: the type has no text form
};

// GoogleTest finds this function by its name and argument type and uses it to show the parameter
// in its messages. Without it a failing case would be shown as raw bytes, in which the two
// pointers tell nothing.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << "type " << c.typeId << " from '" << c.input << "'";
}

class ValueTextForms : public ::testing::TestWithParam<TextCase> {
protected:
    // GoogleTest calls this once before the first case of an instantiation, not before each case.
    // With both instantiations in one run, preMain is therefore called twice.
    static void SetUpTestSuite() { Enum::preMain(); }
};

} // namespace

// Every value type read from text and written back with its default format.
TEST_P(ValueTextForms, ReadsAndWritesItsTextForm)
{
    const TextCase& c = GetParam();
    AnyValue value = makeValue(c.typeId);
    // Copied before the read, so that the branch for types without a text form can prove that
    // toType left the value alone.
    AnyValue untouched = value;
    SU::toType(addressOf(value), c.typeId, c.input);
    // fromType appends to the string it is given; the prefix would be lost if it assigned instead.
    std::string out = "prefix:";
    bool ok = SU::fromType(out, addressOf(value), c.typeId);
    if (!c.written) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(out, "prefix:") << "a type without text form writes nothing";
        EXPECT_TRUE(value == untouched) << "a type without text form leaves the value";
        return;
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, std::string("prefix:") + c.written) << "type " << c.typeId << " from '" << c.input << "'";
    // What is written may be typed back as it stands.
    if (hasTextForm(c.typeId))
        EXPECT_EQ(SU::unreadable(c.typeId, c.written), "") << c.written;
}

// Some cases traced: "300" as I8 is 300 - 256 = 44, and "-1" as U8 wraps to 255. "1.23456" keeps
// three decimals as F32, while F64 keeps six. Missing components become 0 or false, so "1.5 2" as
// V3f gives "1.5 2.0 0.0". Symbol drops the blanks around "  name\t" but FixedSymbol keeps the one
// in " kept". An unknown enum label falls back, as "Dynamic" gives "static". In arrays a separator
// at the end adds no element, but a doubled one does.
INSTANTIATE_TEST_SUITE_P(
    EveryValueType, ValueTextForms,
    ::testing::Values(
        TextCase{PropertyType::None, "anything", ""}, TextCase{PropertyType::Bool, "true", "true"},
        TextCase{PropertyType::Bool, "TRUE", "false"}, TextCase{PropertyType::Bool, " true", "false"},
        TextCase{PropertyType::Bool, "1", "false"}, TextCase{PropertyType::Bool, "", "false"},
        TextCase{PropertyType::I8, "-128", "-128"}, TextCase{PropertyType::I8, "300", "44"},
        TextCase{PropertyType::I8, " 12x", "12"}, TextCase{PropertyType::U8, "-1", "255"},
        TextCase{PropertyType::I16, "-32768", "-32768"}, TextCase{PropertyType::U16, "65535", "65535"},
        TextCase{PropertyType::I32, "42", "42"}, TextCase{PropertyType::I32, "abc", "0"},
        TextCase{PropertyType::U32, "", "0"}, TextCase{PropertyType::U32, "-1", "4294967295"},
        TextCase{PropertyType::U32, "4000000000", "4000000000"},
        TextCase{PropertyType::I64, "-9223372036854775808", "-9223372036854775808"},
        TextCase{PropertyType::U64, "18446744073709551615", "18446744073709551615"},
        TextCase{PropertyType::U64, "9223372036854775808", "9223372036854775808"},
        TextCase{PropertyType::U64, "1099511627776", "1099511627776"},
        TextCase{PropertyType::U64, "4294967296", "4294967296"}, TextCase{PropertyType::F32, "1.25", "1.25"},
        TextCase{PropertyType::F32, "3", "3.0"}, TextCase{PropertyType::F32, "-0.5", "-0.5"},
        TextCase{PropertyType::F32, "1.23456", "1.235"}, TextCase{PropertyType::F32, "x", "0.0"},
        TextCase{PropertyType::F64, "2", "2.0"}, TextCase{PropertyType::F64, "0.1234567", "0.123457"},
        TextCase{PropertyType::Vec3f, "1 2.5 3", "1.0 2.5 3.0"},
        TextCase{PropertyType::Color4f, "0.5 0.25 1 1", "0.5 0.25 1.0 1.0"},
        TextCase{PropertyType::String, " two words ", " two words "},
        TextCase{PropertyType::V3f, "1.5 2", "1.5 2.0 0.0"}, TextCase{PropertyType::V2f, "4", "4.0 0.0"},
        TextCase{PropertyType::V2f, "  1.5   2", "1.5 2.0"}, TextCase{PropertyType::V4f, "1 2 3 4", "1.0 2.0 3.0 4.0"},
        TextCase{PropertyType::M23f, "1 2 3 4 5 6", nullptr}, TextCase{PropertyType::M32f, "1 2", nullptr},
        TextCase{PropertyType::M33f, "1 2", nullptr}, TextCase{PropertyType::M44f, "1 2", nullptr},
        TextCase{PropertyType::V2u, "1 -1", "1 4294967295"}, TextCase{PropertyType::V2i, "-3 4", "-3 4"},
        TextCase{PropertyType::V3u, "1 2 3", "1 2 3"}, TextCase{PropertyType::V3i, "-1 0", "-1 0 0"},
        TextCase{PropertyType::V2bool, "true false", "true false"},
        TextCase{PropertyType::V3bool, "false true", "false true false"},
        TextCase{PropertyType::V4bool, "true TRUE 1 true", "true false false true"},
        TextCase{PropertyType::Pointer, "0x1234", nullptr}, TextCase{PropertyType::Symbol, "  name\t", "name"},
        TextCase{PropertyType::FixedSymbol, " kept", " kept"},
        TextCase{PropertyType::SymbolArray, "a, b,,c", "a,b,,c"}, TextCase{PropertyType::SymbolArray, "a,", "a"},
        TextCase{PropertyType::FixedSymbolArray, " a , b", "a,b"}, TextCase{PropertyType::Callback, "x", ""},
        TextCase{PropertyType::U8Array, "1,2, 300", "1, 2, 44"}, TextCase{PropertyType::I32Array, "1,,-2", "1, 0, -2"},
        TextCase{PropertyType::V2fArray, "1 2, 3.5 4", "1.0 2.0, 3.5 4.0"},
        TextCase{PropertyType::F32Array, "1,2.5,3", "1.0, 2.5, 3.0"},
        TextCase{PropertyType::F32Array, "1, 2.5, 3", "1.0, 2.5, 3.0"}, TextCase{PropertyType::F32Array, "", ""},
        TextCase{PropertyType::Name, "n", "n"}, TextCase{PropertyType::Path, ".a:B/c", ".a:B/c"},
        TextCase{PropertyType::Material, "defaultMaterial", "defaultMaterial"},
        TextCase{PropertyType::Sound, "boom", "boom"}, TextCase{PropertyType::Angle, "90", "90.0"},
        TextCase{55, "dynamic", "dynamic"}, TextCase{55, "Dynamic", "static"}, TextCase{58, "Line", "Line"}));

// Vectors typed by hand: runs of blanks between, before and after the
// components are padding, for every vector type.
INSTANTIATE_TEST_SUITE_P(
    VectorsWithRunsOfBlanks, ValueTextForms,
    ::testing::Values(TextCase{PropertyType::V3f, "1  2  3", "1.0 2.0 3.0"},
                      TextCase{PropertyType::V3f, "  1 2   3  ", "1.0 2.0 3.0"},
                      TextCase{PropertyType::V2f, "1    2", "1.0 2.0"},
                      TextCase{PropertyType::V4f, " 1  2  3  4 ", "1.0 2.0 3.0 4.0"},
                      TextCase{PropertyType::Vec3f, "1   2   3", "1.0 2.0 3.0"},
                      TextCase{PropertyType::Color4f, "0.5  0.25  1  0.75", "0.5 0.25 1.0 0.75"},
                      TextCase{PropertyType::V2u, "7   8", "7 8"}, TextCase{PropertyType::V3u, "1  2  3 ", "1 2 3"},
                      TextCase{PropertyType::V2i, " -1    -2", "-1 -2"},
                      TextCase{PropertyType::V3i, "-1  0  5", "-1 0 5"},
                      TextCase{PropertyType::V2bool, "  false   true  ", "false true"},
                      TextCase{PropertyType::V3bool, "true  false  true", "true false true"},
                      TextCase{PropertyType::V4bool, "false  true  false  true", "false true false true"},
                      TextCase{PropertyType::V2fArray, "1   2,  3  4 ", "1.0 2.0, 3.0 4.0"},
                      TextCase{PropertyType::V3f, "1  2  ", "1.0 2.0 0.0"}));

// A typed text the reader would take leniently (a word as 0, a missing
// number as 0, a number cut to its type) is no value of its type, and says why.
TEST(StringUtils, TypedTextsThatAreNoValueOfTheirTypeSayWhy)
{
    // An enum of the test's own for its length, under an id no other test
    // registers: what the registry holds otherwise does not matter.
    Enum kind("TypedTextKind", 9055);
    // An assertion that stops the test: without the registration the cases for id 9055 below would
    // not be tested against these two labels.
    ASSERT_TRUE(kind.registered());
    kind.add("static", 0).add("dynamic", 2);
    struct Case {
        int32_t typeId;
        const char* text;
        const char* why; // "" when the text is a value
    };
    // Many of these texts pass through the lenient reader in the suite above: "4" as V2f is filled
    // up with a zero there, yet is refused here for lack of a second number. The range is that of
    // the target type: "1e39" is too large for a float but fits a double. A fraction of zeros
    // still counts as whole, so "-5.000" is an I32. One comma may end a list, but two in a row
    // leave an empty point and are refused.
    const Case cases[] = {
        {PropertyType::Bool, "TRUE", "not true or false"},
        {PropertyType::Bool, "", "not true or false"},
        {PropertyType::Bool, " false ", ""},
        {PropertyType::I8, "300", "a number beyond its type's range"},
        {PropertyType::I8, "12x", "not a whole number"},
        {PropertyType::U8, "-1", "a number beyond its type's range"},
        {PropertyType::U8, "-0", ""},
        {PropertyType::I32, "1.5", "not a whole number"},
        {PropertyType::I32, "1e3", "not a whole number"},
        {PropertyType::I32, "-5.000", ""},
        {PropertyType::I32, "5.", ""},
        {PropertyType::I32, "", "not a whole number"},
        {PropertyType::I32, "-", "not a whole number"},
        {PropertyType::I64, "-9223372036854775809", "a number beyond its type's range"},
        {PropertyType::U64, "18446744073709551615", ""},
        {PropertyType::U64, "18446744073709551616", "a number beyond its type's range"},
        {PropertyType::F32, "x", "not a number"},
        {PropertyType::F32, "1.5 2", "not a number"},
        {PropertyType::F32, "nan", "not a finite number"},
        {PropertyType::F32, "-inf", "not a finite number"},
        {PropertyType::F32, "Infinity", "not a finite number"},
        {PropertyType::F32, "1e39", "a number beyond its type's range"},
        {PropertyType::F32, " -.5 ", ""},
        {PropertyType::F64, "1e39", ""},
        {PropertyType::F64, "1e400", "a number beyond its type's range"},
        {PropertyType::Angle, "abc", "not a number"},
        {PropertyType::V2f, "4", "not 2 numbers between blanks"},
        {PropertyType::V2f, "1,2", "not 2 numbers between blanks"},
        {PropertyType::V2f, "1 2 3", "not 2 numbers between blanks"},
        {PropertyType::V2f, "1 nan", "not a finite number"},
        {PropertyType::V2f, "", "not 2 numbers between blanks"},
        // The reader parts numbers at spaces: a tab leaves one of them.
        {PropertyType::V2f, "1\t2", "not 2 numbers between blanks"},
        {PropertyType::V2f, "\t1 2\n", ""},
        {PropertyType::Color4f, "1 0 0", "not 4 numbers between blanks"},
        {PropertyType::V3u, "1 -2 3", "a number beyond its type's range"},
        {PropertyType::V2i, "1 x", "not 2 whole numbers between blanks"},
        {PropertyType::V2bool, "true 1", "not 2 words true or false between blanks"},
        {PropertyType::V2fArray, "1 2, x", "not a list of points of 2 numbers between commas"},
        {PropertyType::V2fArray, "1 2,, 3 4", "not a list of points of 2 numbers between commas"},
        {PropertyType::V2fArray, "1 2, 3 inf", "not a finite number"},
        {PropertyType::V2fArray, "1 2, 3 4,", ""},
        {PropertyType::V2fArray, "", ""},
        {PropertyType::F32Array, "1, nan", "not a finite number"},
        {PropertyType::I32Array, "1, 2.5", "not a list of whole numbers between commas"},
        {PropertyType::U8Array, "1, 256", "a number beyond its type's range"},
        {PropertyType::Name, "a b", "not a name (letters, digits, '_', '-' and '.')"},
        {PropertyType::Name, "nan", ""},
        {PropertyType::Path, "a b", "not a path (a name with '(', ')', '/' and ':')"},
        {9055, "Dynamic", "no label of the enum TypedTextKind"},
        {9055, "dynamic", ""},
        {PropertyType::M33f, "1 2", "no value with a text"},
        {PropertyType::String, "nan, inf and all", ""},
        {PropertyType::SymbolArray, "a,,b", ""},
        {PropertyType::Callback, "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SU::unreadable(c.typeId, c.text), c.why) << "type " << c.typeId << " '" << c.text << "'";
}

TEST(StringUtils, U64RoundTripsTheWholeRange)
{
    // Values at the edges: 2^32 is the first that needs more than 32 bits, 2^63 the first that a
    // signed 64-bit integer cannot hold, and ~0 has all bits set.
    for (uint64_t v : {uint64_t{0}, uint64_t{1} << 32, uint64_t{1} << 40, uint64_t{1} << 63, ~uint64_t{0}}) {
        std::string text = SU::from(v);
        EXPECT_EQ(SU::to<uint64_t>(text.c_str()), v) << text;
    }
    EXPECT_EQ(SU::from(~uint64_t{0}), "18446744073709551615");
    // A negative text wraps around, as an unsigned conversion does.
    EXPECT_EQ(SU::to<uint64_t>("-1"), ~uint64_t{0});
    // One above the smallest value, because C++ reads the minus apart from the digits, and
    // 9223372036854775808 alone does not fit a long long.
    EXPECT_EQ(SU::to<int64_t>("-9223372036854775807"), -9223372036854775807LL);
}

// Plain decimals take a short path; every text reads to the same double as
// strtod, bit for bit, on both sides of that path's limits, but for a zero's
// sign: "-0" reads as 0, as a saved level gives it back (a value equal to its
// default is not written).
TEST(StringUtils, DecimalsReadExactlyAsTheCLibraryDoes)
{
    // Covers texts without a number, numbers followed by other characters, exponents, hexadecimal,
    // and the words for infinity and nan. 9007199254740992 is 2^53, from where a double can no
    // longer hold every whole number: the next text, one higher, has to be rounded, and must be
    // rounded as strtod does it.
    const char* texts[] = {"0", "-0", "+3", "12.75", "-12.75", ".5", "-.5", "5.", ".", "-", "- 5", "+-5", "",
                           "  \t 7.25 8", "0.1", "0.2 0.8", "1.5.3", "1..2", "3.14159265358979323846",
                           "9007199254740992", "9007199254740993", "90071992547409931", "0.1234567890123456789012",
                           "0.12345678901234567890123", "1e5", "1.5e-3", "2E+2", "1.5e", "0x1A", "0X1p3", "inf",
                           "-Infinity", "nan", "1.5f", "1.5\xc3\xa9", "000000000000000000000000001.000000",
                           "123456789012345678901234567890", "abc"};
    // Compares bit patterns, because == calls 0.0 and -0.0 equal and a nan unequal to itself.
    // memcpy is the permitted way to look at the bytes of a double as an integer.
    auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    auto check = [&](const std::string& text) {
        // Starts at a value other than zero: strtod gives 0 for a text without a number, so a read
        // that stored nothing would otherwise go unnoticed.
        double value = -1.0;
        SU::read(text.c_str(), ' ', value);
        const double expected = std::strtod(text.c_str(), nullptr);
        // Both zeros compare equal to 0.0, so this turns an expected -0.0 into 0.0 and leaves all
        // other values, nan included, as strtod gave them.
        EXPECT_EQ(bits(value), bits(expected == 0.0 ? 0.0 : expected)) << text;
    };
    for (const char* text : texts)
        check(text);
    // Seeded: random digits around the point, up to the exact limits.
    std::mt19937 random(141);
    for (int i = 0; i < 2000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        // From 0 to 17 digits before the point and 0 to 24 after it. When both are 0, the text is
        // empty or holds just a sign, a point or both, which reads as no number.
        const int whole = int(random() % 18);
        const int fraction = int(random() % 25);
        for (int d = 0; d < whole; ++d)
            text += char('0' + random() % 10);
        // Digits after the point need the point. Without such digits it is added about half of the
        // time, so that texts like "5." occur beside "5".
        if (fraction > 0 || random() % 2)
            text += '.';
        for (int d = 0; d < fraction; ++d)
            text += char('0' + random() % 10);
        check(text);
    }
}

TEST(StringUtils, AngleReadsDegreesIntoRadians)
{
    float radians = 0.0f;
    SU::toType(&radians, PropertyType::Angle, "90");
    // The float holds radians although the text is in degrees: 90 * pi / 180 is about 1.5707964.
    EXPECT_NEAR(radians, 1.5707964f, 1e-6f);
}

// Degrees to radians and back, converted in float, lost a step on every
// save from 10,000 degrees on: a written angle reads back to the same text.
TEST(StringUtils, LargeAnglesReadBackToTheirText)
{
    for (const char* text : {"10000.537", "10001.074", "123456.789", "-54321.123", "0.001", "359.999"}) {
        float radians = 0.0f;
        SU::toType(&radians, PropertyType::Angle, text);
        std::string once;
        SU::fromType(once, &radians, PropertyType::Angle);
        // Reads the written text rather than the original, so that the second pass starts from
        // what a save would have kept.
        SU::toType(&radians, PropertyType::Angle, once.c_str());
        std::string twice;
        SU::fromType(twice, &radians, PropertyType::Angle);
        // Compares the two written texts, not the first with the input, since the input may have
        // more digits than a float can keep. What must hold is that a second save changes nothing.
        EXPECT_EQ(twice, once) << text;
        // Bounds the loss of the first pass. Near 123456.789 degrees, about 2154.7 radians,
        // neighbouring floats are 2^-12 radians or some 0.014 degrees apart, so rounding to the
        // nearest one moves the angle by up to about 0.007.
        EXPECT_NEAR(std::strtod(once.c_str(), nullptr), std::strtod(text, nullptr), 0.01) << text;
    }
}

TEST(StringUtils, FloatWritingDropsZerosButKeepsOneDigit)
{
    struct Case {
        float value;
        const char* format;
        const char* text;
    };
    // Zeros are dropped only behind a decimal point and one digit stays there: "%.3f" makes 3.000
    // into "3.0". "%.0f" prints no point, so "2" stays as it is, and so does the exponent form of
    // "%.2e".
    for (const Case& c : {Case{1.25f, "%.3f", "1.25"}, Case{3.0f, "%.3f", "3.0"}, Case{-0.5f, "%.3f", "-0.5"},
                          Case{1.5f, nullptr, "1.5"}, Case{0.0f, nullptr, "0.0"}, Case{100.0f, "%.1f", "100.0"},
                          Case{2.0f, "%.0f", "2"}, Case{1.0f, "%.2e", "1.00e+00"}, Case{0.5f, "%.10f", "0.5"}})
        EXPECT_EQ(SU::from(c.value, c.format), c.text) << c.value << " " << (c.format ? c.format : "null");
    // A double has its own default of six decimals, where a float has three.
    EXPECT_EQ(SU::from(0.1234567, nullptr), "0.123457");
}

// What a file keeps is written exactly: a float takes the format's digits
// when they read back the same, else the fewest more that do; an angle's
// degrees read back to the same radians. Outside the scope the format's
// digits stand.
TEST(StringUtils, ExactFloatsReadBackAsTheSameValue)
{
    // The same value and format written twice: shown is the text without ExactFloats, exact the
    // text with it.
    struct Case {
        float value;
        const char* format;
        const char* exact;
        const char* shown;
    };
    // Computed in float as an angle would be, this gives about 0.5235988: the default three
    // decimals lose it, and seven are needed to get the same float back.
    const float thirty = 30.0f * 3.14159265f / 180.0f;
    for (const Case& c : {Case{0.1f, nullptr, "0.1", "0.1"}, Case{3.0f, nullptr, "3.0", "3.0"},
                          Case{thirty, nullptr, "0.5235988", "0.524"}, Case{12.3456789f, "%.3f", "12.345679", "12.346"},
                          Case{-1e-6f, nullptr, "-0.000001", "0.0"}, Case{0.25f, "%.0f", "0.25", "0"},
                          Case{1e-20f, nullptr, "0.00000000000000000001", "0.0"}}) {
        SCOPED_TRACE(c.exact);
        // Has to come before the object below is constructed, as that changes what from writes.
        EXPECT_EQ(SU::from(c.value, c.format), c.shown);
        // Lives to the end of the loop body, so the next case again starts with the ordinary
        // digits.
        const SU::ExactFloats exact;
        const std::string text = SU::from(c.value, c.format);
        // The format's precision is a lower bound here: "%.0f" still gives "0.25". Very small
        // values come out as plain decimals without an exponent, as 1e-20 shows.
        EXPECT_EQ(text, c.exact);
        EXPECT_EQ(float(SU::readDouble(text.c_str())), c.value);
    }
    std::mt19937 random(209);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    // This one stays alive for the rest of the test and so covers all 200 rounds.
    const SU::ExactFloats exact;
    for (int i = 0; i < 200; ++i) {
        // x spans -1000 to 1000, and y is scaled down to between -1 and 1, so one vector mixes
        // large numbers with small ones that need more decimals.
        const V2f v(any(random), any(random) * 1e-3f);
        std::string text;
        SU::fromType(text, &v, PropertyType::V2f);
        V2f back(0.0f);
        SU::toType(&back, PropertyType::V2f, text.c_str());
        // Exact equality is intended: a tolerance would hide the very loss this test is about.
        EXPECT_EQ(back, v) << text;
        const float radians = v.x * 0.01f;
        // fromType appends, so the vector's text has to go before the angle is written.
        text.clear();
        SU::fromType(text, &radians, PropertyType::Angle);
        float angle = 0.0f;
        SU::toType(&angle, PropertyType::Angle, text.c_str());
        EXPECT_EQ(angle, radians) << text;
    }
}

TEST(StringUtils, FormatsThatDoNotFitTheValueFallBackToTheDefault)
{
    EXPECT_EQ(SU::from(1.5f, "%s"), "1.5");
    // The first conversion alone would fit, but the second has no value to print, so the whole
    // format is dropped instead of being used in part.
    EXPECT_EQ(SU::from(1.5f, "%.2f %s"), "1.5");
    // This format does fit: for integers the precision is the least number of digits, hence the
    // zeros in front.
    EXPECT_EQ(SU::from(int32_t{42}, "%.5i"), "00042");
    EXPECT_EQ(SU::from(int32_t{42}, "%f"), "42");
    // Cut to 32 bits, 2^40 would print as 0, since its low 32 bits are all zero. The full value
    // has to appear even though %u names a narrower type.
    EXPECT_EQ(SU::from(uint64_t{1} << 40, "%u"), "1099511627776");
    EXPECT_EQ(SU::from(-(int64_t{1} << 40), "%.1i"), "-1099511627776");
    // Taken as a signed 32-bit number this would print as 4000000000 - 4294967296 = -294967296.
    EXPECT_EQ(SU::from(uint32_t{4000000000u}, "%i"), "4000000000");
    // A doubled percent sign takes no value, so the format still has exactly one conversion and is
    // used.
    EXPECT_EQ(SU::from(int32_t{7}, "%i%%"), "7%");
    EXPECT_EQ(SU::from(int32_t{7}, "%n"), "7");
}

TEST(StringUtils, WritesIntoBoundedBuffers)
{
    // Room for five characters and the terminating zero.
    char buffer[6];
    std::vector<float> values = {1.0f, 2.5f, 3.0f};
    // The whole text would be "1.0, 2.5, 3.0". It is cut after five characters, in the middle of
    // the list, and still ends with a zero byte.
    EXPECT_STREQ(SU::from(buffer, &values, sizeof buffer), "1.0, ");
    V2f v(1.5f, 2.0f);
    EXPECT_STREQ(SU::from(buffer, &v, sizeof buffer), "1.5 2");
    char small[8] = "ab";
    // A null piece is passed over and the ones after it are still added. "ab", "cd" and "efghij"
    // make ten characters, of which seven fit beside the terminating zero.
    EXPECT_STREQ(SU::append(small, sizeof small, {"cd", nullptr, "efghij"}), "abcdefg");
}

TEST(StringUtils, VectorsReadComponentByComponent)
{
    EXPECT_EQ(SU::to<V2f>("4"), V2f(4.0f, 0.0f));
    EXPECT_EQ(SU::to<V2f>("  1.5   2"), V2f(1.5f, 2.0f));
    // With a separator of its own the vector is split there instead of at blanks.
    EXPECT_EQ(SU::to<V3f>("1,2,3", ','), V3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(SU::to<V2bool>("true false"), V2bool(true, false));
    EXPECT_EQ(SU::to<V2bool>("false true"), V2bool(false, true));
    // Words are compared as a whole: "truest" starts with "true" but reads as false.
    EXPECT_EQ(SU::to<V2bool>("truest true"), V2bool(false, true));
    EXPECT_EQ(SU::to<V3i>(nullptr), V3i(0));
    // from writes a matrix as nine numbers in a row, although fromType gives no text for the
    // matrix types. The identity looks the same by rows and by columns, so this does not fix their
    // order.
    EXPECT_EQ(SU::from(M33f(1.0f)), "1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0");
}

TEST(StringUtils, ZerosReadWithoutTheirSign)
{
    // Different ways to reach zero: plain digits, a zero with an exponent, "-1e-400", which is too
    // small for a double and underflows, and a hexadecimal zero.
    for (const char* text : {"-0", "-0.000", "-0e5", "-1e-400", "-0x0p0"}) {
        EXPECT_FALSE(std::signbit(SU::to<float>(text))) << text;
        EXPECT_FALSE(std::signbit(SU::to<double>(text))) << text;
        // The text twice with a blank between, so that both components of a vector are held to the
        // same rule as single numbers.
        const V2f v = SU::to<V2f>((std::string(text) + " " + text).c_str());
        EXPECT_FALSE(std::signbit(v.x) || std::signbit(v.y)) << text;
    }
    // Far below the smallest normal float, about 1.2e-38, but still representable as a subnormal,
    // so it is not zero.
    EXPECT_TRUE(std::signbit(SU::to<float>("-1e-40"))) << "a number that is not zero keeps it";
}

// Else a small negative value would save as "-0.0", load as 0 and save as
// "0.0": the text of one value would change with every save.
TEST(StringUtils, ValuesThatPrintAsZeroPrintWithoutASign)
{
    EXPECT_EQ(SU::from(-0.0004f), "0.0");
    EXPECT_EQ(SU::from(-1e-30), "0.0");
    EXPECT_EQ(SU::from(-0.0f), "0.0");
    // The float nearest to 0.0005 lies slightly above it, so three decimals round it away from
    // zero to 0.001.
    EXPECT_EQ(SU::from(-0.0005f), "-0.001") << "a value that rounds away from zero keeps its sign";
    EXPECT_EQ(SU::from(-0.5f), "-0.5");
    // The sign is dropped for each component by itself: -1e-5 loses it, while the -2.0 beside it
    // keeps it. Components are parted by a blank, points by a comma and a blank.
    EXPECT_EQ(SU::from(std::vector<V2f>{{-1e-5f, -2.0f}, {0.0f, -1e-4f}}), "0.0 -2.0, 0.0 0.0");
    for (const char* text : {"-0.00001", "-0.0004 -0.0001", "-1e-9, -3"}) {
        const std::string once = SU::from(SU::to<std::vector<V2f>>(text));
        // Reading and writing the text once more must give the same text, so repeated saves stay
        // stable.
        EXPECT_EQ(SU::from(SU::to<std::vector<V2f>>(once.c_str())), once) << text;
    }
}

TEST(StringUtils, ScalarEdgeCases)
{
    EXPECT_TRUE(SU::to<bool>("true"));
    for (const char* no : {"True", "1", " true", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(SU::to<bool>(no));
    EXPECT_EQ(SU::to<uint32_t>(""), 0u);
    EXPECT_EQ(SU::to<uint32_t>(nullptr), 0u);
    EXPECT_EQ(SU::to<uint32_t>("-1"), 4294967295u);
    // Blanks in front are skipped and reading stops at the first character that is no digit.
    EXPECT_EQ(SU::to<int32_t>(" -17 apples"), -17);
}

TEST(StringUtils, ArraysAreEmptiedBeforeReading)
{
    // The old element would still be there if reading appended to the vector.
    std::vector<float> values = {9.0f};
    SU::to(&values, "1, 2");
    EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f}));
    // A null text empties the vector too, rather than leaving the old elements.
    SU::to(&values, nullptr);
    EXPECT_TRUE(values.empty());
    std::vector<Symbol> names;
    SU::to(&names, "first, second");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], Symbolize("second"));
    // The blank after the comma was not kept as part of the name, and names are written with a
    // bare comma, unlike numbers, which get a blank after it.
    EXPECT_EQ(SU::from(names), "first,second");
    EXPECT_EQ(SU::from(std::vector<Symbol>{}), "");
    // Another separator than the blank separates the elements itself.
    SU::to(&values, "1;2;3", ';');
    EXPECT_EQ(values.size(), 3u);
}

// A separator at the very end adds no element: an empty last name is
// written with a second one, so it reads back.
TEST(StringUtils, NameArraysWithAnEmptyLastElementReadBack)
{
    // Includes a single empty name, which has to stay distinct from an array without elements,
    // whose text is "".
    const std::vector<std::vector<const char*>> cases = {{"a", ""}, {""}, {"", ""}, {"a", "", "b"}, {"a"}};
    for (const auto& names : cases) {
        std::vector<Symbol> symbols;
        // The same names are tried with both symbol types, as each array type is read and written
        // in its own right.
        std::vector<FixedSymbol> fixed;
        for (const char* n : names) {
            symbols.push_back(Symbolize(n));
            fixed.push_back(FixedSymbolize(n));
        }
        std::vector<Symbol> readSymbols;
        SU::to(&readSymbols, SU::from(symbols).c_str());
        EXPECT_EQ(readSymbols, symbols) << SU::from(symbols);
        std::vector<FixedSymbol> readFixed;
        SU::to(&readFixed, SU::from(fixed).c_str());
        EXPECT_EQ(readFixed, fixed) << SU::from(fixed);
    }
    // Pins the text itself. Read back, "a,," gives "a", then an empty name up to the second comma,
    // and that last comma adds nothing: two elements again.
    EXPECT_EQ(SU::from(std::vector<Symbol>{Symbolize("a"), EmptySymbol}), "a,,");
}

TEST(StringUtils, TokensAndPositions)
{
    const char* path = "data/textures/a/textures/b.png";
    // The folder name occurs at 4 and at 15; the later one counts, and the position is that of its
    // leading slash.
    EXPECT_EQ(SU::lastSubstringPosition(path, "/textures/"), 15);
    EXPECT_EQ(SU::lastSubstringPosition(path, "/sounds/"), -1);
    EXPECT_EQ(SU::lastSubstringPosition("ab", "abc"), -1);
    // The result points at the separator itself, not behind it, so a caller has to step over it to
    // reach the next token.
    EXPECT_STREQ(SU::scanNextToken("a:b:c", ':'), ":b:c");
    EXPECT_STREQ(SU::scanNextToken("abc", ':'), "");
    EXPECT_STREQ(SU::scanLastToken("a:b:c", ':'), ":c");
    // A missing separator gives null here, whereas scanNextToken gives the empty end of the text.
    // Callers of this one need a null check before using the result.
    EXPECT_EQ(SU::scanLastToken("abc", ':'), nullptr);
    EXPECT_TRUE(SU::hasToken("a.b", '.'));
    // The zero that ends the text does not count as a token in it, although a plain strchr would
    // find it.
    EXPECT_FALSE(SU::hasToken("ab", '\0'));
    EXPECT_TRUE(SU::startsWith("levels/x", "levels/"));
    EXPECT_FALSE(SU::startsWith(nullptr, "a"));
    EXPECT_TRUE(SU::equals("a", "a"));
    EXPECT_FALSE(SU::equals("a", nullptr));
    EXPECT_TRUE(SU::contains("a needle here", "needle"));
    EXPECT_FALSE(SU::contains(nullptr, "needle"));
    EXPECT_TRUE(SU::contains(std::vector<Symbol>{Symbolize("x")}, Symbolize("x")));
}

TEST(StringUtils, Trimming)
{
    // The cast selects the overload for constant text. It strips dashes from the ends although
    // isWordCharacter below accepts '-', so the two do not follow the same rule.
    EXPECT_EQ(SU::trim(static_cast<const char*>("--word!!")), "word");
    // Letters beyond ASCII are letters; their blanks and punctuation are not.
    EXPECT_EQ(SU::trim(static_cast<const char*>("\"Caf\xc3\xa9\"")), "Caf\xc3\xa9");
    EXPECT_EQ(SU::trim(static_cast<const char*>("\"Arr\xc3\xaat\xc3\xa9\" ")), "Arr\xc3\xaat\xc3\xa9");
    EXPECT_EQ(SU::trim(static_cast<const char*>("\xc3\x89t\xc3\xa9")), "\xc3\x89t\xc3\xa9");
    // Several punctuation characters of two and three bytes stand at both ends. Each has to go as
    // a whole, since a byte left over would make the result invalid UTF-8.
    EXPECT_EQ(SU::trim(static_cast<const char*>("\xc2\xab\xe2\x80\x9cWort\xe2\x80\xa6\xe2\x80\x9d\xc2\xbb")),
              "Wort");
    EXPECT_EQ(SU::trim(static_cast<const char*>("\"\xe6\x97\xa5\xe6\x9c\xac\"")), "\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(SU::trim(static_cast<const char*>("  -- !! ")), "");
    // Null gives an empty string, the same as a text with nothing left after trimming.
    EXPECT_EQ(SU::trim(static_cast<const char*>(nullptr)), "");
    char text[] = " \t padded \n ";
    // A char array takes another overload, whose result is a C string and is therefore compared by
    // its characters.
    EXPECT_STREQ(SU::trim(text), "padded");
    EXPECT_STREQ(SU::ltrim("  left "), "left ");
    EXPECT_TRUE(SU::isWordCharacter('_'));
    EXPECT_TRUE(SU::isWordCharacter('-'));
    EXPECT_FALSE(SU::isWordCharacter('.'));
}

TEST(StringUtils, SplitDropsEmptyPieces)
{
    // The last argument asks for each piece to be trimmed, which takes the blanks off " a " and
    // the tab off "b\t". The empty piece between the two commas is dropped with or without it.
    EXPECT_EQ(SU::splitString(" a ,, b\t,c", ",", true), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SU::splitString(" a ,, b\t,c", ",", false), (std::vector<std::string>{" a ", " b\t", "c"}));
    // The second argument is a set of characters, each of which separates; as one string, "; "
    // would not occur in this text at all.
    EXPECT_EQ(SU::splitString("a;b c", "; ", false), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(SU::splitString(",,", ",", true).empty());
}

TEST(StringUtils, DecodesUtf8)
{
    struct Case {
        const char* bytes;
        uint32_t code;
        unsigned length;
    };
    // The bits of a sequence are joined: E2 82 AC gives 2 * 4096 + 2 * 64 + 0x2C = 0x20AC. C1 81
    // would give 0x41, but that fits one byte, so the longer form is invalid. A lone continuation
    // byte, a lead byte for five bytes and a sequence cut off by the end of the text are invalid
    // as well. Invalid input has length 1, so a caller that steps by the length moves on by one
    // byte.
    for (const Case& c : {Case{"A", 0x41, 1}, Case{"\xC3\xA9", 0xE9, 2}, Case{"\xE2\x82\xAC", 0x20AC, 3},
                          Case{"\xF0\x9F\x90\xA6", 0x1F426, 4}, Case{"\xC1\x81", SU::InvalidCodePoint, 1},
                          Case{"\xC0\x80", SU::InvalidCodePoint, 1}, Case{"\x80", SU::InvalidCodePoint, 1},
                          Case{"\xF8\x88\x80\x80\x80", SU::InvalidCodePoint, 1},
                          Case{"\xE2\x82", SU::InvalidCodePoint, 1}}) {
        // A value no case expects, so a decoder that forgets to set the length is noticed.
        unsigned length = 99;
        EXPECT_EQ(SU::decodeUTF8Char(c.bytes, length), c.code) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
    // Both bytes of the two-byte letter are removed, with nothing put in their place.
    EXPECT_EQ(SU::stripNonASCII("caf\xC3\xA9!"), "caf!");
}

TEST(StringUtils, ComparitorPutsNullFirstThenBytes)
{
    SU::Comparitor less;
    EXPECT_TRUE(less(nullptr, ""));
    // Equal keys must compare as not less, null included: ordered containers rely on this to
    // recognise the same key.
    EXPECT_FALSE(less(nullptr, nullptr));
    EXPECT_FALSE(less("a", nullptr));
    // Bytes are compared, so capitals come first: 'N' is 0x4E and 'n' is 0x6E.
    EXPECT_TRUE(less("Node", "node"));
    EXPECT_FALSE(less("b", "a"));
}

// In the default ("C") locale every ASCII character survives the round trip;
// a wide character beyond it does not narrow and becomes a blank.
TEST(StringUtils, WideningAndNarrowingFollowTheDefaultLocale)
{
    const std::string path = "/home/user/.local/share/Tarnvale/";
    EXPECT_EQ(StringUtils::StringToUnicode(path), std::wstring(L"/home/user/.local/share/Tarnvale/"));
    EXPECT_EQ(StringUtils::UnicodeToString(StringUtils::StringToUnicode(path)), path);
    // The three blanks are the letter that does not narrow, the blank that was there, and the
    // symbol after it.
    EXPECT_EQ(StringUtils::UnicodeToString(L"caf\u00e9 \u2603!"), "caf   !");
    EXPECT_EQ(StringUtils::UnicodeToString(L""), "");
}
