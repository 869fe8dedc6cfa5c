// Labels and their text: placement by alignment and padding, sizing to the
// text, character positions, drawing, the font of a label built without a
// skin, and the tooltip label a text makes.
#include "WidgetsTestSupport.h"

#include "widgets/Controls/Label.h"
#include "widgets/Font.h"

#include <gtest/gtest.h>

using namespace Widgets;

namespace {

// Counts the change notifications a label gets.
struct CountingLabel : Controls::Label {
    using Controls::Label::Label;
    // The count is the only effect here, so a SetText that raises no event leaves it as it was.
    void OnTextChanged() override { ++changes; }
    int changes = 0;
};

// The expected numbers rest on the fixture's renderer, which takes a fixed width per byte and a
// fixed text height. A test that needs other sizes sets them before the text is measured.
class LabelTest : public WidgetsTest::CanvasFixture {
protected:
    // Two thinks: the first sizes the text, the second places it.
    void Settle()
    {
        // Right, bottom and centred places are worked out from the text's size, so after a single
        // think the text could still stand where its old size put it.
        canvas->DoThink();
        canvas->DoThink();
    }
};

TEST_F(LabelTest, AlignmentAndPaddingPlaceTheText)
{
    // The padding below is top 1, bottom 4, left 2, right 3, and "abc" is 30 by 10 in a label of
    // 100 by 20. Right gives 100 - 30 - 3 = 67 and Bottom 20 - 10 - 4 = 6. Centring halves the
    // free space, adds the near padding and takes off the far one: 2 + 70 / 2 - 3 = 34 and 1 + 10
    // / 2 - 4 = 2. CenterH wins over Right, and Bottom over CenterV.
    struct Case {
        int alignment;
        int pixelsPerByte;
        const char* text;
        Point expected;
    } cases[] = {
        {Pos::Left | Pos::Top, 10, "abc", Point(2, 1)},
        {Pos::Right, 10, "abc", Point(67, 1)},
        {Pos::CenterH, 10, "abc", Point(34, 1)},
        {Pos::CenterV, 10, "abc", Point(2, 2)},
        {Pos::Bottom, 10, "abc", Point(2, 6)},
        {Pos::Right | Pos::CenterH, 10, "abc", Point(34, 1)},
        {Pos::CenterV | Pos::Bottom, 10, "abc", Point(2, 6)},
        // 2 + 69 / 2 - 3 = 33.5, truncated.
        {Pos::CenterH, 31, "a", Point(33, 1)},
    };
    renderer.textHeight = 10;
    for (const Case& c : cases) {
        renderer.pixelsPerByte = c.pixelsPerByte;
        auto* label = new Controls::Label(canvas);
        label->SetBounds(0, 0, 100, 20);
        label->SetTextPadding(Margin(1, 4, 2, 3));
        label->SetAlignment(c.alignment);
        label->SetText(c.text);
        Settle();
        EXPECT_EQ(Point(label->TextX(), label->TextY()), c.expected) << "alignment " << c.alignment;
        EXPECT_EQ(label->TextWidth(), c.pixelsPerByte * int(strlen(c.text)));
        // Without this the labels of earlier cases would stay under the canvas and be laid out
        // again with the new one.
        delete label;
    }
}

// The width is 30 for the text, 2 + 3 for the text padding and 1 + 1 for the padding, 37 in all;
// the height is 10 + 1 + 4 + 1 + 1 = 17. The text starts at the sum of both near paddings, 1 + 2
// across and 1 + 1 down. All of it holds right after SizeToContents, without a think.
TEST_F(LabelTest, SizeToContentsAddsBothPaddingsAndAnEmptyTextIsOneFontSizeHigh)
{
    renderer.pixelsPerByte = 10;
    renderer.textHeight = 10;
    auto* label = new Controls::Label(canvas);
    label->SetPadding(Padding(1, 1, 1, 1));
    label->SetTextPadding(Margin(1, 4, 2, 3));
    label->SetText("abc");
    label->SizeToContents();
    EXPECT_EQ(label->GetBounds(), Rect(0, 0, 37, 17));
    EXPECT_EQ(Point(label->TextX(), label->TextY()), Point(3, 2));

    auto* empty = new Controls::Label(canvas);
    empty->SizeToContents();
    EXPECT_EQ(empty->GetBounds(), Rect(0, 0, 1, 10));
}

TEST_F(LabelTest, OnlyANewTextChangesAnythingAndOnlyWithEventsIsItAnnounced)
{
    auto* label = new CountingLabel(canvas);
    label->SetText("abc");
    EXPECT_EQ(label->changes, 1);
    // Rendering clears the redraw flag, so the checks below see only what the next SetText causes.
    canvas->RenderCanvas();
    ASSERT_FALSE(canvas->NeedsRedraw());

    label->SetText("abc");
    EXPECT_EQ(label->changes, 1);
    EXPECT_FALSE(canvas->NeedsRedraw());
    EXPECT_FALSE(label->GetTextControl()->NeedsLayout());

    // With false the text changes and a redraw is asked for, but OnTextChanged is not called, so
    // code that waits for the event misses this change.
    label->SetText("abd", false);
    EXPECT_EQ(label->GetText(), "abd");
    EXPECT_EQ(label->changes, 1);
    EXPECT_TRUE(canvas->NeedsRedraw());
    EXPECT_EQ(label->TextLength(), 3);
}

// Position 0 gives (1, 0) where the prefix rule would give (0, 2). A position past the end counts
// as the end: 9 in a text of 3 bytes gives 3 * 7 = 21.
TEST_F(LabelTest, CharacterPositionsArePrefixWidthsExceptTheFirst)
{
    auto* label = new Controls::Label(canvas);
    label->SetText("abc");
    ControlsInternal::Text* text = label->GetTextControl();
    // 7 pixels a byte, 12 high, font size 10: a prefix starts 2 pixels down.
    const struct {
        size_t position;
        Point expected;
    } cases[] = {{0, Point(1, 0)}, {1, Point(7, 2)}, {2, Point(14, 2)}, {3, Point(21, 2)}, {9, Point(21, 2)}};
    for (const auto& c : cases)
        EXPECT_EQ(text->GetCharacterPosition(c.position), c.expected) << "position " << c.position;

    // In the label's coordinates, the text's place added.
    label->SetTextPadding(Margin(1, 0, 2, 0));
    // The label adds the text's place, which is (2, 1) only once it is laid out: (14, 2) becomes
    // (16, 3) and (1, 0) becomes (3, 1).
    Settle();
    EXPECT_EQ(label->GetCharacterPosition(2), Point(16, 3));
    EXPECT_EQ(label->GetCharacterPosition(0), Point(3, 1));
}

TEST_F(LabelTest, TheClosestCharacterTakesTheLaterOfTwoEqualDistances)
{
    auto* label = new Controls::Label(canvas);
    label->SetText("abc");
    ControlsInternal::Text* text = label->GetTextControl();
    // At 7 pixels a byte the positions lie at 1, 7, 14 and 21. From 10 the distances to 7 and 14
    // are 3 and 4, from 11 they are 4 and 3. A point beyond either end gets the nearest end, but
    // 5000 - 21 = 4979 is over the limit, and the answer falls back to 0.
    const struct {
        int pixelsPerByte;
        Point point;
        size_t expected;
    } cases[] = {
        {7, Point(10, 2), 1},
        {7, Point(11, 2), 2},
        // Between 6 and 12, 3 from each.
        {6, Point(9, 2), 2},
        {7, Point(-3, 0), 0},
        {7, Point(40, 30), 3},
        // Every position further than 4096 away.
        {7, Point(5000, 2), 0},
    };
    for (const auto& c : cases) {
        // The text is not set again for the new width, because the prefixes are measured when
        // GetClosestCharacter is called.
        renderer.pixelsPerByte = c.pixelsPerByte;
        EXPECT_EQ(text->GetClosestCharacter(c.point), c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST_F(LabelTest, TheTextDrawsInItsColourAtItsPlaceAndTheBackgroundOnlyWhenAsked)
{
    auto* label = new Controls::Label(canvas);
    label->SetPos(50, 40);
    label->SetTextPadding(Margin(1, 0, 2, 0));
    label->SetText("hi");
    label->SetTextColor(Color(50, 60, 70, 255));
    label->m_backgroundColor = Color(9, 8, 7, 255);
    // One render is enough, as it lays the label out too and a text at the top left needs no size
    // to be placed: 50 + 2 and 40 + 1.
    canvas->RenderCanvas();

    ASSERT_EQ(renderer.texts.size(), 1u);
    EXPECT_EQ(renderer.texts[0].text, "hi");
    EXPECT_EQ(renderer.texts[0].pos, Point(52, 41));
    EXPECT_EQ(renderer.texts[0].color, Color(50, 60, 70, 255));
    EXPECT_EQ(renderer.texts[0].font, skin.GetDefaultFont());
    ASSERT_EQ(renderer.rects.size(), 1u);
    EXPECT_EQ(renderer.rects[0], Rect(50, 40, 100, 10));

    label->SetShouldDrawBackground(false);
    label->SetText("");
    // The renderer's lists keep growing from render to render, so they are emptied to show the
    // second one alone.
    renderer.rects.clear();
    renderer.texts.clear();
    canvas->RenderCanvas();
    EXPECT_TRUE(renderer.rects.empty());
    EXPECT_TRUE(renderer.texts.empty());
}

TEST_F(LabelTest, ALabelBuiltWithoutASkinTakesTheSkinsFontWhenLaidOutUnderOne)
{
    auto* label = new Controls::Label(nullptr);
    label->SetText("abc");
    EXPECT_EQ(label->GetFont(), nullptr);
    // No font: nothing is measured and the size stays.
    label->SizeToContents();
    EXPECT_TRUE(renderer.measured.empty());
    // This 10 is the size the text control starts with, not a measurement; under the canvas it
    // becomes 3 * 7 = 21.
    EXPECT_EQ(label->TextWidth(), 10);

    label->SetParent(canvas);
    canvas->RenderCanvas();
    EXPECT_EQ(label->GetFont(), skin.GetDefaultFont());
    EXPECT_EQ(label->TextWidth(), 21);
    ASSERT_EQ(renderer.texts.size(), 1u);
    EXPECT_EQ(renderer.texts[0].text, "abc");
}

TEST_F(LabelTest, ATextWithoutAFontNeitherMeasuresNorDraws)
{
    auto* label = new Controls::Label(canvas);
    label->SetText("abc");
    label->SetFont(nullptr);
    ControlsInternal::Text* text = label->GetTextControl();
    // Called directly and not through the canvas, since a layout under a skin gives a label
    // without a font the skin's one.
    text->Render(&skin);
    text->RefreshSize();
    EXPECT_TRUE(renderer.texts.empty());
    // This also shows that SetText, which ran while there was still a font, leaves the measuring
    // for later.
    EXPECT_TRUE(renderer.measured.empty());
    EXPECT_EQ(text->GetBounds(), Rect(0, 0, 10, 10));
}

TEST_F(LabelTest, ATooltipTextNamesTheFirstAcceleratorAddedBeforeIt)
{
    auto* before = new Controls::Base(canvas);
    // "Ctrl + s" is added first, yet the tooltip names "Ctrl + a": the order of adding does not
    // decide which one is shown.
    before->AddAccelerator("Ctrl + s");
    before->AddAccelerator("Ctrl + a");
    before->SetToolTip("Save");
    auto* tip = dynamic_cast<Controls::Label*>(before->GetToolTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetText(), "Save (Ctrl + a)");
    EXPECT_EQ(tip->GetParent(), before);
    EXPECT_TRUE(tip->Hidden());
    // Sized to its text: 15 bytes of 7 pixels.
    EXPECT_EQ(tip->GetBounds(), Rect(0, 0, 105, 12));

    auto* after = new Controls::Base(canvas);
    // The tooltip's text is put together when SetToolTip runs, so an accelerator added afterwards
    // does not appear in it.
    after->SetToolTip("Save");
    after->AddAccelerator("Ctrl + s");
    auto* plain = dynamic_cast<Controls::Label*>(after->GetToolTip());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetText(), "Save");
}

} // namespace
