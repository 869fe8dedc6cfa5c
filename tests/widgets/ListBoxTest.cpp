/*
 * Drives list boxes, and the tables and rows they are built on, with mouse, key and wheel input
 * sent through a canvas, and checks the selection, the events and the sizes that result. Rows are
 * added to a list's table, a think lays them out, and only then does a click at a row's place
 * reach it. A click selects and raises onRowSelected, and the handler reads the selection back
 * from the list. Deleted rows and cells are only queued and go at a later think, so pointers to
 * them must not be used after that.
 */
#include "WidgetsTestSupport.h"

#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/ScrollControl.h"

#include "input/EventSource.h"

#include <string>
#include <vector>

using namespace WidgetsTest;
using Widgets::Controls::ListBox;
using Widgets::Controls::ListBoxRow;
using Widgets::Controls::Layout::Table;
using Widgets::Controls::Layout::TableRow;

namespace {

// Counts a list box's onRowSelected and keeps the selection each one saw.
struct RowPicks : Event::Handler {
    // Runs inside the event, so it records the selection as a handler finds it at that moment. The
    // cast needs the sender to be a ListBox. Names are kept instead of pointers, so the record
    // stays usable after a row is deleted, and "-" stands for no selection.
    void Picked(Controls::Base* control)
    {
        auto* list = static_cast<ListBox*>(control);
        TableRow* row = list->GetSelectedRow();
        seen.push_back(row ? row->GetName() : "-");
    }
    std::vector<std::string> seen;
};

// Keeps the order of the list, which is the order of selecting and not the order of the rows in
// the table.
std::vector<std::string> Names(const std::list<TableRow*>& rows)
{
    std::vector<std::string> names;
    for (TableRow* row : rows)
        names.push_back(row->GetName());
    return names;
}

using Names_t = std::vector<std::string>;

// Starts each test with the rows a, b and c, none of them selected, and picks listening. The rows
// vector holds plain pointers that dangle once a test has rows deleted.
class ListBoxTest : public CanvasFixture {
protected:
    ListBoxTest()
    {
        list = new ListBox(canvas);
        list->SetBounds(10, 10, 200, 150);
        for (const char* name : {"a", "b", "c"})
            rows.push_back(list->AddItem(name, name));
        list->onRowSelected.Add(&picks, &RowPicks::Picked);
        // Gives the rows their places; before this a position taken from a row would not be where
        // a click finds it.
        canvas->DoThink();
    }

    // The press and release of the left button in the middle of a row.
    void ClickRow(TableRow* row)
    {
        // The middle is worked out in the row's own coordinates and turned into the canvas's,
        // which the mouse input uses.
        const Point at = row->LocalPosToCanvas(Point(row->Width() / 2, row->Height() / 2));
        Click(at.x, at.y);
    }
    void Press(int key, bool down) { canvas->InputKey(key, down); }

    ListBox* list = nullptr;
    std::vector<TableRow*> rows;
    RowPicks picks;
};

TEST_F(ListBoxTest, SelectRowFiresNothingWhileAClickFiresOnceOnThePress)
{
    list->SelectRow(rows[1]);
    EXPECT_EQ(list->GetSelectedRow(), rows[1]);
    EXPECT_TRUE(static_cast<ListBoxRow*>(rows[1])->IsSelected());
    EXPECT_TRUE(picks.seen.empty());

    const Point at = rows[2]->LocalPosToCanvas(Point(5, 5));
    // The pointer has to be over the row before the button goes down, as the button call carries
    // no position.
    canvas->InputMouseMoved(at.x, at.y, 0, 0);
    canvas->InputMouseButton(0, true);
    EXPECT_EQ(picks.seen, Names_t{"c"}) << "at the press, with the new selection";
    canvas->InputMouseButton(0, false);
    EXPECT_EQ(picks.seen.size(), 1u) << "nothing on the release";
    EXPECT_EQ(Names(list->GetSelectedRows()), Names_t{"c"});
    EXPECT_FALSE(static_cast<ListBoxRow*>(rows[1])->IsSelected());
    EXPECT_EQ(Widgets::KeyboardFocus, list) << "the click gives the list the keys";
}

TEST_F(ListBoxTest, UpAndDownMoveFromTheNewestSelectedRowAndStopAtTheEnds)
{
    struct Step {
        int key;
        bool handled;
        const char* selected;
    };
    const Step walk[] = {{Key::Down, true, "a"}, {Key::Down, true, "b"}, {Key::Down, true, "c"},
                         {Key::Down, false, "c"}, {Key::Up, true, "b"},  {Key::Up, true, "a"},
                         {Key::Up, false, "a"}};
    size_t events = 0;
    for (const Step& step : walk) {
        // The handlers are called directly because their return value tells whether the key was
        // used; with nothing selected the first Down takes the first row.
        const bool handled = step.key == Key::Down ? list->OnKeyDown(true) : list->OnKeyUp(true);
        EXPECT_EQ(handled, step.handled) << step.selected;
        EXPECT_EQ(Names(list->GetSelectedRows()), Names_t{step.selected});
        // A refused key adds 0, so the check below also proves that no event is raised at either
        // end.
        events += step.handled;
        EXPECT_EQ(picks.seen.size(), events) << "one event per move, as a click";
    }
    EXPECT_FALSE(list->OnKeyDown(false)) << "releases are not taken";
    EXPECT_FALSE(list->OnKeyUp(false));

    list->UnselectAll();
    EXPECT_TRUE(list->OnKeyUp(true));
    EXPECT_EQ(Names(list->GetSelectedRows()), Names_t{"c"}) << "Up with no selection takes the last row";

    // Through the canvas, with the keys the click gave the list.
    ClickRow(rows[0]);
    // InputKey names no control: the press reaches the list because the click before it gave the
    // list the keyboard focus.
    Press(Key::Down, true);
    Press(Key::Down, false);
    EXPECT_EQ(Names(list->GetSelectedRows()), Names_t{"b"});
}

TEST_F(ListBoxTest, AnEmptyListTakesNoKeys)
{
    auto* empty = new ListBox(canvas);
    EXPECT_FALSE(empty->OnKeyDown(true));
    EXPECT_FALSE(empty->OnKeyUp(true));
    EXPECT_EQ(empty->GetSelectedRow(), nullptr);
}

TEST_F(ListBoxTest, WithRowsNotStayingSelectedAClickStillFiresButSelectsNothing)
{
    list->SetRowsStaySelected(false);
    ClickRow(rows[1]);
    // The handler already finds no selection, so in this mode GetSelectedRow cannot tell it which
    // row was clicked.
    EXPECT_EQ(picks.seen, Names_t{"-"});
    EXPECT_EQ(list->GetSelectedRow(), nullptr);
    EXPECT_FALSE(static_cast<ListBoxRow*>(rows[1])->IsSelected()) << "shown unselected at once";
}

TEST_F(ListBoxTest, ShiftAddsRowsWithMultiSelectAndAPlainClickReplacesThem)
{
    list->SetAllowMultiSelect(true);
    ClickRow(rows[0]);
    // The key must be held through the click and let go after it, or the later plain click would
    // add a row too instead of replacing the selection.
    Press(Key::Shift, true);
    ClickRow(rows[2]);
    Press(Key::Shift, false);
    EXPECT_EQ(Names(list->GetSelectedRows()), (Names_t{"a", "c"}));
    // The selection list grows at its end: GetSelectedRow reads the front, while the arrow keys
    // start from the back. With a and c selected the first is a, but Down looks below c and finds
    // nothing.
    EXPECT_EQ(list->GetSelectedRow(), rows[0]) << "the oldest";
    EXPECT_FALSE(list->OnKeyDown(true)) << "Down moves from the newest, c, the last row";

    ClickRow(rows[1]);
    EXPECT_EQ(Names(list->GetSelectedRows()), Names_t{"b"});
    EXPECT_FALSE(static_cast<ListBoxRow*>(rows[0])->IsSelected());
    EXPECT_FALSE(static_cast<ListBoxRow*>(rows[2])->IsSelected());

    // A selected row Shift-clicked again is listed twice.
    Press(Key::Shift, true);
    ClickRow(rows[1]);
    Press(Key::Shift, false);
    EXPECT_EQ(Names(list->GetSelectedRows()), (Names_t{"b", "b"}));

    // Without multi-select Shift changes nothing.
    list->SetAllowMultiSelect(false);
    Press(Key::Shift, true);
    ClickRow(rows[0]);
    Press(Key::Shift, false);
    EXPECT_EQ(Names(list->GetSelectedRows()), Names_t{"a"});
}

TEST_F(ListBoxTest, KeysNeitherSkipHiddenRowsNorScroll)
{
    rows[1]->Hide();
    list->SelectRow(rows[0]);
    canvas->DoThink();
    EXPECT_TRUE(list->OnKeyDown(true));
    EXPECT_EQ(Names(list->GetSelectedRows()), Names_t{"b"}) << "the hidden row is taken";
    EXPECT_FALSE(list->OnKeyDown(true)) << "a hidden newest row is not found";

    // A long list in a short box: keys move, the view stays.
    auto* tall = new ListBox(canvas);
    tall->SetBounds(300, 10, 100, 60);
    for (int i = 0; i < 20; ++i)
        tall->AddItem("row" + std::to_string(i), "row" + std::to_string(i));
    canvas->DoThink();
    Controls::Base* inner = tall->GetScrollControl()->GetInnerPanel();
    for (int i = 0; i < 10; ++i)
        tall->OnKeyDown(true);
    canvas->DoThink();
    EXPECT_EQ(tall->GetSelectedRow()->GetName(), "row9");
    EXPECT_EQ(inner->Y(), 0);

    // SelectRow scrolls to its row after the next layout; the panel moves
    // at the layout after that.
    tall->SelectRow(tall->GetTable()->GetRow(15));
    // Still 0 because SelectRow only asks for the scrolling; a scrolled panel sits at a negative
    // y, which shows after the two thinks.
    EXPECT_EQ(inner->Y(), 0);
    canvas->DoThink();
    canvas->DoThink();
    EXPECT_LT(inner->Y(), 0);
}

TEST_F(ListBoxTest, RowsShowWhiteTextUntilFirstDeselectedThenBlack)
{
    auto textColor = [](TableRow* row) { return row->GetCell(0)->GetTextControl()->TextColor(); };
    EXPECT_EQ(textColor(rows[0]), Colors::White) << "a new row keeps the label's colour";
    list->SelectRow(rows[0]);
    EXPECT_EQ(textColor(rows[0]), Colors::White);
    // Selecting another row deselects rows[0], and it is this step that paints its text black.
    list->SelectRow(rows[1]);
    EXPECT_EQ(textColor(rows[0]), Colors::Black);
    EXPECT_EQ(textColor(rows[1]), Colors::White);
}

TEST_F(ListBoxTest, SortOrdersByNameIgnoringCaseAndKeepsEqualNamesInOrder)
{
    list->Clear();
    // Lets the cleared rows really go, so that the table's children read below are just the four
    // new ones. The fixture's row pointers are dead from here on.
    canvas->DoThink();
    for (const char* name : {"cherry", "apple", "Banana", "banana"})
        list->AddItem(name, name);
    list->Sort();
    Names_t order;
    for (Controls::Base* child : list->GetTable()->GetChildren())
        order.push_back(child->GetName());
    // "Banana" and "banana" count as equal and stay in the order they were added; comparing by
    // case would put "Banana" before "apple".
    EXPECT_EQ(order, (Names_t{"apple", "Banana", "banana", "cherry"}));
}

TEST_F(ListBoxTest, AddItemPutsTheTextIntoTheLastColumnAtMost)
{
    // The table has one column, so column 4 is brought down to 0 and the row does not grow.
    TableRow* row = list->AddItem("x", "n", 4);
    EXPECT_EQ(row->GetName(), "n");
    EXPECT_EQ(row->GetColumnCount(), 1);
    EXPECT_EQ(row->GetText(0), "x");
    // FindRow goes by the text "x" and not by the row's name, "n".
    EXPECT_EQ(list->GetTable()->FindRow("x"), row);

    list->GetTable()->SetColumnCount(3);
    TableRow* wide = list->AddItem("y", "m", 1);
    EXPECT_EQ(wide->GetText(0), "");
    EXPECT_EQ(wide->GetText(1), "y");
}

TEST_F(ListBoxTest, DoubleAndRightClicksOnARow)
{
    int doubles = 0, rights = 0;
    // The handler has to derive from Event::Handler to be bound; each instance adds to the counter
    // its pointer names, so both pointers are set before any event can come.
    struct Count : Event::Handler {
        int* n;
        void Hit(Controls::Base*) { ++*n; }
    } countDoubles, countRights;
    countDoubles.n = &doubles;
    countRights.n = &rights;
    rows[1]->onDoubleClick.Add(&countDoubles, &Count::Hit);
    rows[1]->onRightClick.Add(&countRights, &Count::Hit);

    ClickRow(rows[1]);
    // The second click follows at once at the same place, so its press counts as a double click.
    // It selects and fires like the first, which makes two picks but one double.
    ClickRow(rows[1]);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(picks.seen.size(), 2u) << "the double click selects as a press";
    EXPECT_EQ(Names(list->GetSelectedRows()), Names_t{"b"});

    const Point at = rows[1]->LocalPosToCanvas(Point(5, 5));
    canvas->InputMouseMoved(at.x, at.y, 0, 0);
    canvas->InputMouseButton(1, true);
    EXPECT_EQ(rights, 0);
    canvas->InputMouseButton(1, false);
    EXPECT_EQ(rights, 1) << "on the release";
}

// Rows deleted by any means leave the selection, so nothing touches them
// later (the address sanitizer watches the freed rows).
TEST_F(ListBoxTest, ADeletedRowLeavesTheSelection)
{
    // Every way of deleting gets the same box with a and b selected, then removes b. Only Clear
    // takes a away as well, so its selection ends up empty.
    const struct {
        const char* how;
        void (*remove)(ListBox*, TableRow*);
        Names_t left;
    } cases[] = {
        {"Remove", [](ListBox* l, TableRow* r) { l->GetTable()->Remove(r); }, {"a"}},
        {"the table's Clear", [](ListBox* l, TableRow*) { l->GetTable()->Clear(); }, {}},
        {"DelayedDelete", [](ListBox*, TableRow* r) { r->DelayedDelete(); }, {"a"}},
    };
    for (const auto& c : cases) {
        auto* box = new ListBox(canvas);
        TableRow* a = box->AddItem("a", "a");
        TableRow* b = box->AddItem("b", "b");
        box->SetAllowMultiSelect(true);
        box->SelectRow(a);
        box->SelectRow(b);
        c.remove(box, b);
        // Deletes what was only queued, so a selection that still held b would now point at freed
        // memory.
        canvas->DoThink();
        EXPECT_EQ(Names(box->GetSelectedRows()), c.left) << c.how;
        // The keys and UnselectAll walk through the selection, which is where a row left behind in
        // it would be touched.
        box->OnKeyDown(true);
        box->OnKeyUp(true);
        box->UnselectAll();
        EXPECT_EQ(box->GetSelectedRow(), nullptr) << c.how;
        box->DelayedDelete();
        canvas->DoThink();
    }
}

TEST_F(ListBoxTest, QueuedRowsAreNotFound)
{
    list->GetTable()->Remove(static_cast<TableRow*>(rows[1]));
    // There has been no think since Remove, so the row still exists as a child of the table; the
    // search has to pass over rows waiting for deletion and still find c after it.
    EXPECT_EQ(list->GetTable()->FindRow("b"), nullptr);
    EXPECT_EQ(list->GetTable()->FindRow("c"), rows[2]);
    EXPECT_EQ(list->GetTable()->FindRow("z"), nullptr);
}

// Table and rows on their own.

class TableTest : public CanvasFixture {
protected:
    TableTest() { table = new Table(canvas); }
    Table* table = nullptr;
};

TEST_F(TableTest, StartsWithOneColumnOf20AndCapsTheCountAtFive)
{
    EXPECT_EQ(table->GetColumnCount(), 1);
    EXPECT_EQ(table->GetColumnWidth(0), 20);
    TableRow* row = table->AddRow();
    EXPECT_EQ(row->Height(), 22);
    EXPECT_EQ(row->GetColumnCount(), 1);
    // 7 is cut to 5, and the row that is already there gets the missing cells.
    table->SetColumnCount(7);
    EXPECT_EQ(table->GetColumnCount(), 5);
    EXPECT_EQ(row->GetColumnCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(row->GetCell(i), nullptr) << i;

    // Fewer columns queue the surplus cells for deletion.
    Controls::Base* surplus = row->GetCell(3);
    table->SetColumnCount(2);
    EXPECT_EQ(row->GetCell(2), nullptr);
    EXPECT_TRUE(surplus->IsDeleted());
    canvas->DoThink();
    EXPECT_EQ(row->NumChildren(), 2u);
}

TEST_F(TableTest, SizesColumnsToTheirWidestCellsNeverBelowTen)
{
    table->SetColumnCount(2);
    for (const char* text : {"abcd", "ab"}) {
        TableRow* row = table->AddRow();
        row->GetCell(1)->SetText(text, true);
    }
    // Column 0 holds two empty cells, 1 + 6 = 7, which is raised to 10. Column 1 takes the wider
    // of 4 * 7 + 6 = 34 and 2 * 7 + 6 = 20.
    table->DoSizeToContents();
    // An empty cell measures 1 and its padding 6; "abcd" 28 and 6.
    EXPECT_EQ(table->GetColumnWidth(0), 10);
    EXPECT_EQ(table->GetColumnWidth(1), 34);

    // From here the layout does the sizing: the think applies the widths to the cells, fits the
    // table to its rows and clears the pending flag.
    table->SetSizeToContents(true);
    table->Invalidate();
    canvas->DoThink();
    for (int i = 0; i < 2; ++i)
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(table->GetRow(i)->GetCell(column)->Width(), table->GetColumnWidth(column));
    EXPECT_FALSE(table->SizeToContentsPending());
    EXPECT_EQ(table->Width(), table->GetRow(0)->Right()) << "sized to its rows";
}

TEST_F(TableTest, ACellHoldingAControlTakesItsSize)
{
    table->SetColumnCount(2);
    TableRow* row = table->AddRow();
    auto* swatch = new Controls::Base(canvas);
    swatch->SetBounds(0, 0, 30, 18);
    // Moves the swatch from the canvas into the cell, which takes on its width. The cell also
    // accepts the mouse afterwards, with true as the last argument.
    row->SetCellContents(1, swatch, true);
    EXPECT_EQ(swatch->GetParent(), row->GetCell(1));
    EXPECT_EQ(row->GetCell(1)->Width(), 30);
    EXPECT_TRUE(row->GetCell(1)->GetMouseInputEnabled());
    // Makes the cell's text smaller than the swatch both ways, so 30 and 18 can only come from the
    // swatch.
    row->GetCell(1)->GetTextControl()->SetBounds(0, 0, 1, 10);
    row->SizeToContents();
    EXPECT_EQ(row->GetCell(1)->Width(), 30);
    EXPECT_EQ(row->Height(), 18) << "the highest cell";
}

TEST_F(TableTest, TheTableIsAsHighAsItsShownRows)
{
    TableRow* rows[3] = {table->AddRow(), table->AddRow(), table->AddRow()};
    rows[1]->Hide();
    table->QuickLayout();
    // Two shown rows of 22; the hidden one takes no room.
    EXPECT_EQ(table->Height(), 44) << "without a layout pass";
    // A wrong height on purpose, which the layout must replace.
    table->SetHeight(5);
    table->Invalidate();
    canvas->DoThink();
    EXPECT_EQ(table->Height(), 44);
    EXPECT_EQ(rows[2]->Y(), 22) << "docked under the first";
}

TEST_F(TableTest, RowsAnswerForTheirCells)
{
    table->SetColumnCount(2);
    TableRow* row = table->AddRow();
    row->GetCell(0)->SetText("left", true);
    EXPECT_EQ(row->GetText(0), "left");
    // Column 2 is the first one past the row's two, 5 is past the most a row can have and -1 lies
    // before the first; each gives an empty text.
    for (int missing : {2, 3, 5, -1})
        EXPECT_EQ(row->GetText(missing), "") << missing;

    row->SetBackgroundColor(Color(1, 2, 3, 4));
    EXPECT_EQ(row->GetCell(0)->m_backgroundColor, Color(1, 2, 3, 4));
    EXPECT_EQ(row->GetCell(1)->m_backgroundColor, Color(1, 2, 3, 4));

    EXPECT_EQ(table->GetRow(0), row);
    EXPECT_EQ(table->GetRow(1), nullptr);
    // The table now has a child at index 1, but one that is not a TableRow, so GetRow must check
    // the type as well as the index.
    new Controls::Base(table);
    EXPECT_EQ(table->GetRow(1), nullptr) << "a child that is no row";
}

} // namespace

namespace {

TEST_F(TableTest, AColumnWidthSetReachesTheCellsAtTheNextLayout)
{
    table->SetColumnCount(2);
    TableRow* row = table->AddRow();
    table->SetColumnWidth(1, 55);
    // Index 5 is past the last possible column, 4, and must leave the other widths alone.
    table->SetColumnWidth(5, 70);
    EXPECT_EQ(table->GetColumnWidth(1), 55);
    EXPECT_EQ(row->GetCell(1)->Width(), 100) << "a label's own width until the layout";
    canvas->DoThink();
    EXPECT_EQ(row->GetCell(1)->Width(), 55);
    EXPECT_EQ(row->GetCell(0)->Width(), 20);
}

// A list of another kind of table, as a subclass makes it.
struct OwnTableList : ListBox {
    using ListBox::ListBox;
    using ListBox::SetTable;
};

TEST_F(ListBoxTest, ATableOfASubclassReplacesThePlainOne)
{
    auto* own = new OwnTableList(canvas);
    TableRow* old = own->AddItem("old", "old");
    own->SelectRow(old);
    // The new table is made under the list's scroll control before it is handed over. SetTable
    // then drops the old table with its rows, so the pointer old must not be used after it.
    auto* table = new Table(own->GetScrollControl());
    own->SetTable(table);
    EXPECT_EQ(own->GetTable(), table);
    EXPECT_EQ(own->GetSelectedRow(), nullptr) << "the old rows went with their table";
    TableRow* row = own->AddItem("new", "new");
    EXPECT_EQ(row->GetParent(), table);
    EXPECT_TRUE(own->OnKeyDown(true));
    EXPECT_EQ(own->GetSelectedRow(), row);
}

} // namespace

// A notch of the window's wheel, as the platform sends it on: the list under
// the pointer moves by about one row each way.
TEST_F(ListBoxTest, OneWheelNotchFromTheWindowMovesTheListAboutOneRow)
{
    for (int i = 0; i < 50; ++i)
        rows.push_back(list->AddItem("row" + std::to_string(i)));
    canvas->DoThink();
    // The first think lays out the new rows and the second lets the scroll control settle, so that
    // the positions measured below do not shift by themselves.
    canvas->DoThink();
    const int rowHeight = rows[0]->Height();
    ASSERT_GT(rowHeight, 0);
    // The wheel goes to what is under the pointer. The pointer stays put while the rows move below
    // it, so both notches reach the list.
    const Point over = rows[1]->LocalPosToCanvas(Point(5, 5));
    canvas->InputMouseMoved(over.x, over.y, 0, 0);
    const int top = rows[0]->LocalPosToCanvas(Point()).y;

    // Down comes first because the list starts at its top, where a notch up would have nothing to
    // scroll to.
    for (const float notch : {-1.0f, 1.0f}) {
        SCOPED_TRACE(notch);
        const int before = rows[0]->LocalPosToCanvas(Point()).y;
        EXPECT_TRUE(canvas->InputMouseWheel(KRN::Internal::EventSource::wheelDelta(notch)));
        canvas->DoThink();
        const int moved = rows[0]->LocalPosToCanvas(Point()).y - before;
        // Half a row to two rows is accepted: for rows of 22 pixels, a move of 11 to 44.
        EXPECT_GE(std::abs(moved), rowHeight / 2);
        EXPECT_LE(std::abs(moved), 2 * rowHeight);
        EXPECT_EQ(moved > 0, notch > 0) << "a notch up shows the rows above";
    }
    // The two notches must cancel out exactly, not just within that range.
    EXPECT_EQ(rows[0]->LocalPosToCanvas(Point()).y, top);
}
