// Property sheets: the split shared by the rows and the splitter that sets
// it, what a text property and its row report while typing and on Return,
// the sheet's height, clearing, and how rows are drawn.
#include "HandlesTestSupport.h"

#include "widgets/Controls/Label.h"
#include "widgets/Controls/Properties.h"
#include "widgets/Controls/Splitter.h"
#include "widgets/Controls/TextBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Widgets;

namespace {

class PropertiesTest : public HandlesTest::HandlesFixture {
protected:
    // The height of 10 is only a start, as the sheet takes its height from its rows once it is
    // laid out. The width of 300 stays and is what name and editor share.
    PropertiesTest()
    {
        sheet = new Controls::Properties(canvas);
        sheet->SetBounds(20, 30, 300, 10);
    }

    // A text row and its editor's text box.
    Controls::TextBox* BoxOf(Controls::PropertyRow* row)
    {
        // The cast is unchecked and holds only for rows added with a name and a text value, as all
        // rows here are. A row with another kind of property must not be passed in.
        return static_cast<Controls::Property::Text*>(row->GetProperty())->GetTextBox();
    }

    Controls::Properties* sheet;
    HandlesTest::EventLog log;
};

TEST_F(PropertiesTest, EveryAddPutsTheSplitAtTheFreshLabelsWidthEvenAfterADrag)
{
    auto* first = sheet->Add("name", "lamp");
    auto* second = sheet->Add("position", "1 2");
    EXPECT_EQ(sheet->GetSplitWidth(), 100);
    Settle();
    EXPECT_EQ(first->GetLabel()->Width(), 100);

    // The splitter is held 1 pixel in from its left and dragged 50 right.
    const Point at = sheet->GetSplitter()->LocalPosToCanvas(Point(1, 5));
    MoveTo(at.x, at.y);
    Press(true);
    MoveTo(at.x + 50, at.y);
    Press(false);
    EXPECT_EQ(sheet->GetSplitWidth(), 150);
    Settle();
    for (auto* row : {first, second})
        EXPECT_EQ(row->GetLabel()->Width(), 150);
    EXPECT_GT(BoxOf(first)->LocalPosToCanvas().x, at.x + 50) << "the editor takes what the name leaves";

    // Adding a row sets the split for the whole sheet, so the dragged 150 is lost and the older
    // rows follow the new width too.
    auto* third = sheet->Add("rotation", "0");
    EXPECT_EQ(sheet->GetSplitWidth(), 100);
    Settle();
    EXPECT_EQ(third->GetLabel()->Width(), 100);
    EXPECT_EQ(sheet->GetChildren().back(), sheet->GetSplitter()) << "the splitter stays in front of the rows";
}

TEST_F(PropertiesTest, TypingChangesThePropertyEachTimeAndReturnConfirmsTheRowOnce)
{
    auto* row = sheet->Add("x", "");
    Settle();
    log.Listen(row->GetProperty()->onChange, "property change");
    log.Listen(row->GetProperty()->onTextEntered, "property entered");
    log.Listen(row->onChange, "row change");

    const Point box = Middle(BoxOf(row));
    Click(box.x, box.y);
    ASSERT_TRUE(row->GetProperty()->IsEditing());
    // Three characters give three changes of the property, and the row stays silent. Someone
    // listening to the row therefore hears one confirmed value instead of each half-typed one.
    Type("1.5");
    EXPECT_EQ(log.entries, (std::vector<std::string>{"property change", "property change", "property change"}));
    EXPECT_EQ(row->GetProperty()->GetPropertyValue(), "1.5");

    // Emptied so that the list below holds what Return alone caused. The unordered match also
    // checks the count, so a third event, such as one from the box losing the keys, would fail it.
    log.entries.clear();
    Tap(Key::Return);
    // The row hears the entry as one more receiver of it: the two may come in either order.
    EXPECT_THAT(log.entries, testing::UnorderedElementsAre("property entered", "row change"));
    EXPECT_FALSE(row->GetProperty()->IsEditing());
}

TEST_F(PropertiesTest, SettingAValueFiresOnlyWhenAsked)
{
    struct Case {
        bool fire;
        std::vector<std::string> events;
    };
    // The value is stored in both rounds and the flag decides only about the event. Even with the
    // flag set the row reports nothing, because it waits for an entry, not for a change.
    for (const Case& c : {Case{false, {}}, Case{true, {"property change"}}}) {
        auto* row = sheet->Add("x", "old");
        HandlesTest::EventLog events;
        events.Listen(row->GetProperty()->onChange, "property change");
        events.Listen(row->onChange, "row change");
        row->GetProperty()->SetPropertyValue("new", c.fire);
        EXPECT_EQ(row->GetProperty()->GetPropertyValue(), "new");
        EXPECT_EQ(events.entries, c.events) << "fire " << c.fire;
    }
}

TEST_F(PropertiesTest, TheSheetTakesItsRowsHeightAndTheSplitterSpansIt)
{
    for (const char* name : {"a", "b", "c"})
        sheet->Add(name, "v");
    Settle();
    // Each row is 14 high, so three make 42 and a fourth makes 56.
    EXPECT_EQ(sheet->Height(), 42);
    const Rect& splitter = sheet->GetSplitter()->GetBounds();
    EXPECT_EQ(splitter.w, 3);
    EXPECT_EQ(splitter.h, 42);
    EXPECT_EQ(splitter.y, 0);

    sheet->Add("d", "v");
    Settle();
    EXPECT_EQ(sheet->Height(), 56);
    // The splitter is a child as tall as the sheet. If its height counted, the sheet could not
    // shrink again once rows are gone.
    EXPECT_EQ(sheet->GetSplitter()->Height(), 56) << "the splitter's own height never stretches the sheet";
}

TEST_F(PropertiesTest, ClearRemovesTheRowsAtTheNextThinkAndKeepsTheSplitter)
{
    for (const char* name : {"a", "b", "c"})
        sheet->Add(name, "v");
    Settle();
    Controls::SplitterBar* splitter = sheet->GetSplitter();
    // Clear only queues the rows: right after it there are still three rows and the splitter. They
    // go in the next think, so a row pointer is not to be used after Settle.
    sheet->Clear();
    EXPECT_EQ(sheet->NumChildren(), 4u) << "queued, not yet deleted";
    Settle();
    ASSERT_EQ(sheet->NumChildren(), 1u);
    EXPECT_EQ(sheet->GetChildren().front(), splitter);
    EXPECT_EQ(sheet->Height(), 0);

    sheet->Add("again", "v");
    Settle();
    EXPECT_EQ(sheet->Height(), 14);
}

TEST_F(PropertiesTest, RowsDrawTheirNameSevenPixelsInAndShowTheRowBeingEdited)
{
    auto* first = sheet->Add("a", "v");
    auto* second = sheet->Add("b", "w");
    Settle();
    for (auto* row : {first, second})
        EXPECT_EQ(row->GetLabel()->X(), 7);
    const Point box = Middle(BoxOf(second));
    Click(box.x, box.y);

    Draw();
    const auto rows = skin.Of("PropertyRow");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].control, first);
    // The label starts 7 in and is 100 wide, so its right edge, which the row passes to the skin,
    // is 107.
    EXPECT_EQ(rows[0].n, 107) << "the label's right edge";
    EXPECT_FALSE(rows[0].a);
    EXPECT_EQ(rows[1].control, second);
    EXPECT_TRUE(rows[1].a) << "its text box has the keys";
}

// The property stands for its text box when the pointer comes, not when it goes.
TEST_F(PropertiesTest, OnlyTheTextBoxsHoverEnterIsForwarded)
{
    auto* row = sheet->Add("x", "v");
    Settle();
    log.Listen(row->GetProperty()->onHoverEnter, "enter");
    log.Listen(row->GetProperty()->onHoverLeave, "leave");
    const Point box = Middle(BoxOf(row));
    MoveTo(box.x, box.y);
    EXPECT_TRUE(row->GetProperty()->IsHovered());
    // This point lies outside the sheet, which ends at x 320. The property stops counting as
    // hovered although it fires no leave event, so code that needs to know should ask IsHovered
    // instead of waiting for the event.
    MoveTo(700, 500);
    EXPECT_FALSE(row->GetProperty()->IsHovered());
    EXPECT_EQ(log.entries, (std::vector<std::string>{"enter"}));
}

// A value set on a laid-out row leaves the editor right of the name.
TEST_F(PropertiesTest, SettingAValueKeepsTheEditorBesideTheName)
{
    auto* row = sheet->Add("x", "v");
    Settle();
    Controls::Property::Base* property = row->GetProperty();
    const Rect before = property->GetBounds();
    ASSERT_EQ(before.x, row->GetLabel()->Right());
    property->SetPropertyValue("another", false);
    // Compared without a Settle in between, so it is the setter itself that must not move the
    // editor; a later layout could otherwise put it back and hide the jump.
    EXPECT_EQ(property->GetBounds(), before);
}

} // namespace
