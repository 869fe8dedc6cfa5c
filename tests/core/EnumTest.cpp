/*
 * Checks the registry of enums, which are looked up by numeric id, and the mapping from label to
 * value and back. Both fixtures call Enum::preMain before their first test, and the tests then
 * fetch enums by id. The registry is shared by the whole process, so a test that adds an enum or
 * empties the registry restores it before it ends.
 */
#include "core/Enum.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace KRN;

namespace {

struct LabelCase {
    int32_t id;
    const char* enumName;
    const char* label;
    uint64_t value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LabelCase.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.enumName << " '" << c.label << "'"; }

class EngineEnums : public ::testing::TestWithParam<LabelCase> {
protected:
    static void SetUpTestSuite() { Enum::preMain(); }
};

class Enums : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Enum::preMain(); }
};

} // namespace

TEST_P(EngineEnums, LabelGivesValueAndValueGivesLabel)
{
    const LabelCase& c = GetParam();
    const Enum* e = Enum::get(c.id);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name().c_str(), c.enumName);
    // An unknown label also gives 0, so for the row with value 0 it is the label check below that
    // proves the entry.
    EXPECT_EQ(e->getValue(FixedSymbolize(c.label)), c.value);
    EXPECT_STREQ(e->getLabel(c.value).c_str(), c.label);
}

// The Tags rows use bits 59 and 63, so a value cut to 32 bits would fail. The shift starts from
// uint64_t because an int can't be shifted that far.
INSTANTIATE_TEST_SUITE_P(
    Registered, EngineEnums,
    ::testing::Values(LabelCase{70, "PulserKind", "position y", 2}, LabelCase{72, "Conditional", "not equal", 3},
                      LabelCase{55, "BodyType", "kinematic", 1}, LabelCase{55, "BodyType", "dynamic", 2},
                      LabelCase{57, "ForceAdaption", "inertia", 2}, LabelCase{58, "Shape", "Line", 0},
                      LabelCase{58, "Shape", "Forcegrid", 9}, LabelCase{63, "BlendFactor", "1 - src alpha", 771},
                      LabelCase{63, "BlendFactor", "src alpha saturate", 776},
                      LabelCase{59, "ControllerType", "WiiUGamePad", 5}, LabelCase{74, "JoyAxis", "Unknown9", 9},
                      LabelCase{74, "JoyAxis", "AccXZ", 42}, LabelCase{73, "JoyButton", "PS", 16},
                      LabelCase{76, "Keys", "NUM0", 48}, LabelCase{76, "Keys", "A", 97},
                      LabelCase{76, "Keys", "Z", 122}, LabelCase{76, "Keys", "F15", 296},
                      LabelCase{76, "Keys", "ANY", 9999}, LabelCase{75, "MouseButton", "XButton2", 4},
                      LabelCase{69, "Geometry", "bottom right", 8},
                      LabelCase{77, "Tags", "softcollision", uint64_t{1} << 63},
                      LabelCase{77, "Tags", "dontFlip", uint64_t{1} << 59}));

TEST_F(Enums, UnknownLabelsAndValues)
{
    const Enum* bodyType = Enum::get(55);
    ASSERT_NE(bodyType, nullptr);
    EXPECT_EQ(bodyType->getValue(FixedSymbolize("Dynamic")), 0u) << "labels match case-sensitively";
    EXPECT_EQ(bodyType->getValue(EmptySymbol), 0u);
    EXPECT_EQ(bodyType->getLabel(10), EmptySymbol);
    EXPECT_EQ(Enum::get(61), nullptr);
}

TEST_F(Enums, LabelTablesHaveTheirSizes)
{
    EXPECT_EQ(Enum::get(76)->labels().size(), 81u);
    EXPECT_EQ(Enum::get(74)->labels().size(), 26u);
    EXPECT_EQ(Enum::get(73)->labels().size(), 18u);
    Enum::preMain();
    EXPECT_EQ(Enum::get(76)->labels().size(), 81u) << "registering again adds nothing";
}

TEST_F(Enums, SecondEnumUnderATakenIdStaysUnregistered)
{
    Enum* first = Enum::get(55);
    {
        // Its destructor runs at the closing brace and must not remove the entry that belongs to
        // first.
        Enum second("NotBodyType", 55);
        EXPECT_FALSE(second.registered());
        EXPECT_EQ(Enum::get(55), first);
    }
    EXPECT_EQ(Enum::get(55), first) << "deleting the refused enum leaves the registry";
    EXPECT_EQ(Enum::getOrCreate("Tags", 77), Enum::get(77));
}

TEST_F(Enums, LaterValueOfALabelWinsAndSharedValuesGiveOneLabel)
{
    Enum* e = Enum::getOrCreate("TestFlags", 78);
    e->add("low", 1).add("also low", 1).add(EnumVal{4, FixedSymbolize("high")});
    // Moves "low" from 1 to 2, which leaves "also low" as the label of 1.
    e->add("low", 2);
    EXPECT_EQ(e->getValue(FixedSymbolize("low")), 2u);
    EXPECT_STREQ(e->getLabel(1).c_str(), "also low");
    // 5 is 4 | 1, and both of those have labels, but the lookup wants an exact value.
    EXPECT_EQ(e->getLabel(5), EmptySymbol) << "bit combinations have no label";
    delete e;
    EXPECT_EQ(Enum::get(78), nullptr) << "a deleted enum leaves the registry";
}

TEST_F(Enums, ShutDownDeletesEveryEnum)
{
    Enum::postMain();
    EXPECT_EQ(Enum::get(55), nullptr);
    EXPECT_EQ(Enum::get(77), nullptr);
    // The fixtures fill the registry once per suite, so tests that run later need it refilled
    // here.
    Enum::preMain();
    EXPECT_NE(Enum::get(55), nullptr);
}

TEST_F(Enums, UnregisteredIdIsFatalWhenAsserted)
{
    // The call runs in a child process, so its death doesn't end the test program.
    EXPECT_DEATH(Enum::getAsserted(61), "");
}
