// Stack boxes: rows of one pill with a remove button, laid out as they are
// added, removed through their buttons, and a box whose children never
// count more than 200 pixels high.
#include "widgets/HandlesTestSupport.h"

#include "ui/korred/widget-extensions/Controls/Pill.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "widgets/Controls/ImageButton.h"

#include <gtest/gtest.h>

using namespace Widgets;

namespace {

// Each test starts from an empty box, 180 wide and already settled once, so checks made straight
// after AddItem measure real widths.
class StackBoxTest : public HandlesTest::HandlesFixture {
protected:
    StackBoxTest()
    {
        box = new Controls::StackBox(canvas);
        box->SetPos(50, 40);
        box->SetWidth(180);
        // Laid out once, so the table has the box's width.
        Settle();
    }

    // The removed rows' names, read while onRowRemoved runs.
    struct Removals : Event::Handler {
        // A null row is recorded as "(null)", so a handler called without a row shows up as a
        // failed comparison instead of a crash.
        void Removed(Controls::Base* row) { names.push_back(row ? row->GetName() : "(null)"); }
        std::vector<String> names;
    };

    Controls::StackBox* box;
};

TEST_F(StackBoxTest, AnItemGoesIntoTheOnlyColumnWhateverColumnIsAsked)
{
    Controls::Layout::Table* table = box->GetTable();
    ASSERT_GT(table->Width(), 100);
    // Column 3 is asked for, yet the pill is read back from cell 0.
    auto* row = dynamic_cast<Controls::StackableView*>(box->AddItem("Lamp", "lamp", 3));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetName(), "lamp");
    auto* pill = dynamic_cast<Controls::Pill*>(row->GetCell(0));
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->GetText(), "Lamp");
    EXPECT_EQ(table->GetColumnWidth(0), table->Width() - 25);
    // No Settle has run since AddItem, so the height of one row, 22, must come from AddItem
    // itself.
    EXPECT_EQ(table->Height(), 22) << "laid out at once";
    EXPECT_EQ(box->Height(), table->Height());

    // The remove button sits inside the pill, at its right, with icon 2.
    Controls::ImageButton* remove = row->GetRemoveButton();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->GetParent(), pill);
    EXPECT_EQ(remove->GetIcon(), 2);
    EXPECT_EQ(remove->GetDock(), 772);
}

TEST_F(StackBoxTest, TheRemoveButtonTellsTheRowStillNamedAndShrinksTheTableAtOnce)
{
    box->AddItem("Lamp", "lamp");
    box->AddItem("Mill", "mill");
    Settle();
    Controls::Layout::Table* table = box->GetTable();
    ASSERT_EQ(table->Height(), 44);
    auto* row = static_cast<Controls::StackableView*>(table->FindRow("Lamp"));
    ASSERT_NE(row, nullptr);
    Removals removals;
    box->onRowRemoved.Add(&removals, &Removals::Removed);

    // The button's middle is only meaningful after the Settle above has placed the row and its
    // pill.
    const Point button = Middle(row->GetRemoveButton());
    Click(button.x, button.y);
    EXPECT_EQ(removals.names, (std::vector<String>{"lamp"}));
    EXPECT_EQ(table->Height(), 22) << "one row lower before any think";
    // The row's removal has two steps: the height drops from 44 to 22 at once, while the child
    // stays in the table until Settle runs. Code that counts children in between still sees both.
    EXPECT_EQ(table->NumChildren(), 2u) << "queued, not yet deleted";
    Settle();
    ASSERT_EQ(table->NumChildren(), 1u);
    EXPECT_EQ(table->GetRow(0)->GetName(), "mill");
}

TEST_F(StackBoxTest, AClickOnAPillSelectsItsRowThroughTheList)
{
    box->AddItem("Lamp", "lamp");
    auto* mill = box->AddItem("Mill", "mill");
    Settle();
    HandlesTest::EventLog log;
    log.Listen(box->onRowSelected, "selected");
    const Point pill = Middle(mill->GetCell(0));
    // The remove button sits at the pill's right, so the click goes 20 pixels left of the middle
    // to land on the pill itself.
    Click(pill.x - 20, pill.y);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"selected"}));
    EXPECT_EQ(box->GetSelectedRow(), mill);
}

TEST_F(StackBoxTest, ChildrenCountAtMost200High)
{
    // Twelve rows of 22 make 264 pixels, enough to pass the limit of 200.
    for (int i = 0; i < 12; ++i)
        box->AddItem("row " + std::to_string(i), "r" + std::to_string(i));
    EXPECT_EQ(box->GetTable()->Height(), 12 * 22);
    EXPECT_EQ(box->Height(), 12 * 22) << "the box itself takes the whole table";
    const Point size = box->ChildrenSize();
    // Only the size reported by ChildrenSize is cut, from 264 to 200; the table and the box keep
    // their full height, and the width is not cut.
    EXPECT_EQ(size.y, 200);
    EXPECT_EQ(size.x, box->GetTable()->Width());
}

} // namespace
