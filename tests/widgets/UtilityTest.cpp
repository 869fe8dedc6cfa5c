// Value types, predefined colours and the text helpers.
#include "widgets/Colors.h"
#include "widgets/Structures.h"
#include "widgets/Utility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Widgets;
namespace To = Widgets::Utility::Strings::To;

TEST(WidgetsValues, MarginTakesTopBottomLeftRightInThatOrder)
{
    // Four different values make swapped arguments show. The sides come in pairs, top and bottom
    // first, not clockwise round the box.
    const Margin margin(1, 2, 3, 4);
    EXPECT_EQ(margin.top, 1);
    EXPECT_EQ(margin.bottom, 2);
    EXPECT_EQ(margin.left, 3);
    EXPECT_EQ(margin.right, 4);
}

TEST(WidgetsValues, ColorIsFourBytesAndOpaqueWhiteByDefault)
{
    // Checked at compile time: four one-byte channels with no padding and no virtual table
    // pointer.
    static_assert(sizeof(Color) == 4);
    EXPECT_EQ(Color(), Color(255, 255, 255, 255));
    EXPECT_EQ(Color(1, 2, 3), Color(1, 2, 3, 255));
}

TEST(WidgetsValues, ScalingAColorTruncatesAllFourChannels)
{
    // 255 * 0.5 is 127.5 and is cut to 127, where rounding would give 128. Alpha is scaled along
    // with the colour, so a scaled opaque colour turns translucent.
    EXPECT_EQ(Colors::White * 0.5f, Color(127, 127, 127, 127));
    EXPECT_EQ(Color(10, 20, 30, 40) * 0.25f, Color(2, 5, 7, 10));
    // Out of a byte's range the channel stops at its end.
    EXPECT_EQ(Color(200, 100, 0, 255) * 2.0f, Color(255, 200, 0, 255));
}

TEST(WidgetsValues, PredefinedColorsAreMutedAndTheLastTwoTranslucent)
{
    EXPECT_EQ(Colors::Red, Color(188, 0, 0, 255));
    EXPECT_EQ(Colors::Transparent, Color(0, 0, 0, 0));
    EXPECT_EQ(Colors::ToolkitPink, Color(255, 65, 199, 255));
    EXPECT_EQ(Colors::DarkGrey, Color(108, 92, 75, 255));
    EXPECT_EQ(Colors::DarkOrangeA, Color(171, 82, 0, 100));
    EXPECT_EQ(Colors::GreyA, Color(200, 200, 200, 100));
}

TEST(WidgetsValues, TextObjectHoldsTextFromAStringOrACString)
{
    EXPECT_EQ(TextObject("defaultSkin").Get(), "defaultSkin");
    EXPECT_EQ(TextObject(String("editorFont")), TextObject("editorFont"));
    // A null C string has to read as empty text. The cast gives the null pointer the C-string
    // type.
    EXPECT_EQ(TextObject(static_cast<const char*>(nullptr)).Get(), "");
}

TEST(WidgetsUtility, SplitKeepsEmptyPiecesAndTheLastOne)
{
    struct Case {
        const char* text;
        const char* separator;
        bool leave;
        std::vector<String> pieces;
    };
    // With leave set, the separator stays at the front of the piece after it, so "a,b,c" gives
    // "a", ",b" and ",c". Without it the separators are dropped, and one at the end of the text
    // yields a last empty piece.
    const Case cases[] = {
        {"a  b", " ", false, {"a", "", "b"}},
        {"", " ", false, {""}},
        {"word", " ", false, {"word"}},
        {"a, b, ", ", ", false, {"a", "b", ""}},
        {"a,b,c", ",", true, {"a", ",b", ",c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list starts with an entry, so a Split that cleared its output instead of appending
        // would fail.
        std::vector<String> out{"kept"};
        Utility::Strings::Split(c.text, c.separator, out, c.leave);
        std::vector<String> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected);
    }
}

TEST(WidgetsUtility, BoolGoesByTheFirstByte)
{
    for (const char* yes : {"yes", "2", "true", "T", "x"})
        EXPECT_TRUE(To::Bool(yes)) << yes;
    // Empty text, '0' and either case of 'f' or 'n' in front mean false; the rest of the word is
    // not looked at.
    for (const char* no : {"no", "f", "0", "", "N", "False"})
        EXPECT_FALSE(To::Bool(no)) << no;
}

TEST(WidgetsUtility, NumbersFromTextAreZeroWhenEmpty)
{
    EXPECT_EQ(To::Int(""), 0);
    // Reading stops at the first character that is not part of the number.
    EXPECT_EQ(To::Int("42px"), 42);
    EXPECT_EQ(To::Int("-7"), -7);
    EXPECT_FLOAT_EQ(To::Float(""), 0.0f);
    EXPECT_FLOAT_EQ(To::Float("1.5"), 1.5f);
}

TEST(WidgetsUtility, FloatsNeedExactlyTheCountOfSingleBlankPieces)
{
    // The nines are markers that show which elements were written.
    float out[3] = {9, 9, 9};
    // Two blanks make three pieces, "1", "" and "2", so a count of 2 is refused and the output
    // stays untouched.
    EXPECT_FALSE(To::Floats("1  2", out, 2));
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[1], 9);

    ASSERT_TRUE(To::Floats("1.5 -2", out, 2));
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], -2.0f);
    EXPECT_EQ(out[2], 9);

    // The empty piece between two blanks counts, and reads as 0.
    ASSERT_TRUE(To::Floats("1  2", out, 3));
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 2.0f);
}

TEST(WidgetsUtility, FormatIsCutToItsBufferOf4096WideCharactersWithTheTerminator)
{
    EXPECT_EQ(Utility::Format(L"%d-%ls", 7, L"ab"), L"7-ab");
    // 5000 characters do not fit the buffer; 4095 are left once the terminator has its place.
    const std::wstring longText(5000, L'x');
    EXPECT_EQ(Utility::Format(L"%ls", longText.c_str()), std::wstring(4095, L'x'));
}

TEST(WidgetsUtility, UnicodeToStringNarrowsAndBlanksWhatHasNoNarrowForm)
{
    EXPECT_EQ(Utility::UnicodeToString(L""), "");
    EXPECT_EQ(Utility::UnicodeToString(L"a1 Z"), "a1 Z");
    // The one character is replaced by one blank, so the text keeps its length.
    EXPECT_EQ(Utility::UnicodeToString(L"a\u263Ab"), "a b");
}
