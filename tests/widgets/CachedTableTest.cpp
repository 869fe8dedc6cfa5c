// Cached tables, the cached list box and the finder box: filtering by
// letters in order, the limit, the keys kept beside the rows, rows deleted
// behind the table's back, and the finder's keys over its result list.
#include "WidgetsTestSupport.h"

#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/FinderTextBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/ScrollControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Widgets;
using Controls::Layout::CachedTable;
using Controls::Layout::TableRow;

namespace {

// Counts how often the table reports a finished layout. It derives from Event::Handler so that its
// method can be added to the event, and a fresh one per case starts again at 0.
struct FilterLayouts : Event::Handler {
    void Laid(Controls::Base*) { ++count; }
    int count = 0;
};

class CachedTableTest : public WidgetsTest::CanvasFixture {
protected:
    // The order of the four names matters: rows[0] to rows[3] are picked by index in the tests,
    // and the expected lists follow the order of adding, not the alphabet. The mixed case shows
    // that matching ignores it.
    CachedTableTest()
    {
        table = new CachedTable(canvas);
        for (const char* name : {"Metal", "meteor", "Tile", "apple"})
            rows.push_back(AddNamed(name));
    }
    // The name must be set before AddRow, because the table takes its search key from the name at
    // that moment. A row named afterwards could not be found by that name.
    TableRow* AddNamed(const std::string& name)
    {
        auto* row = new TableRow(table);
        row->SetName(name);
        return table->AddRow(row);
    }
    // Collects the names the rows carry now, not the keys stored beside them, so a row keyed
    // "metal" comes out as "Metal". The argument 0 asks for all visible rows.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> names;
        for (const CachedTable::Entry& e : table->GetVisibleRows(0))
            names.push_back(e.second->GetName());
        return names;
    }

    CachedTable* table;
    std::vector<TableRow*> rows;
};

TEST_F(CachedTableTest, FilterShowsRowsWithTheLettersInOrder)
{
    struct Case {
        const char* text;
        int limit;
        std::vector<std::string> shown;
        int result;
    };
    // A limit of 0 means no limit. "tl" finds Metal and Tile, where a t comes before an l, while
    // "lt" finds nothing: Metal and Tile have their l after the t, meteor has no l and apple no t.
    // "e" with limit 2 stops at Metal and meteor, hiding two rows that also match. Empty text and
    // "filter" show all four rows even with limit 1.
    const Case cases[] = {
        {"mtl", 0, {"Metal"}, 1},
        {"MTL", 0, {"Metal"}, 1},
        {"tl", 0, {"Metal", "Tile"}, 2},
        {"e", 2, {"Metal", "meteor"}, 2},
        {"e", 0, {"Metal", "meteor", "Tile", "apple"}, 4},
        // A doubled letter may match one letter of the key.
        {"aa", 0, {"Metal", "apple"}, 2},
        {"lt", 0, {}, 0},
        {"", 1, {"Metal", "meteor", "Tile", "apple"}, 4},
        {"filter", 1, {"Metal", "meteor", "Tile", "apple"}, 4},
        // Only the exact word shows all; otherwise it is letters like any.
        {"Filter", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " limit " + std::to_string(c.limit));
        FilterLayouts laid;
        table->onLayouted.Add(&laid, &FilterLayouts::Laid);
        EXPECT_EQ(table->Filter(c.text, c.limit), c.result);
        EXPECT_EQ(Shown(), c.shown);
        // One Filter call lays the table out exactly once, without waiting for a think, even when
        // no row is left. Rows are 22 high, so two shown rows give 44 and none gives 0.
        EXPECT_EQ(laid.count, 1);
        // Laid out at once: as high as its shown rows.
        EXPECT_EQ(table->Height(), 22 * int(c.shown.size()));
        table->onLayouted.RemoveHandler(&laid);
    }
}

TEST_F(CachedTableTest, VisibleRowsInOrderUpToN)
{
    // An entry pairs the lower-case key with its row, hence "metal" beside the row named "Metal".
    // A count of 2 cuts the list after two rows; -1, like 0, gives all four.
    table->Filter("e", 0);
    const auto two = table->GetVisibleRows(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], CachedTable::Entry("metal", rows[0]));
    EXPECT_EQ(two[1], CachedTable::Entry("meteor", rows[1]));
    EXPECT_EQ(table->GetVisibleRows(-1).size(), 4u);
}

TEST_F(CachedTableTest, KeysAreTakenWhenRowsAreAdded)
{
    // Renamed later, the row is still found by its first name.
    rows[2]->SetName("Zebra");
    // Still two rows: Metal, and the renamed row through its old key "tile". "zb" finds nothing,
    // since the new name "Zebra" did not reach the cache.
    EXPECT_EQ(table->Filter("tl", 0), 2);
    EXPECT_EQ(table->Filter("zb", 0), 0);

    // Rows are the caller's to make.
    const size_t children = table->NumChildren();
    EXPECT_EQ(table->AddRow(), nullptr);
    EXPECT_EQ(table->NumChildren(), children);
    EXPECT_EQ(table->GetCache().size(), 4u);
}

// Two moments are told apart here. The cache loses a removed row at once, so Filter already counts
// 3, while the row itself stays a child until the next think deletes it. That is why each check of
// NumChildren comes after DoThink.
TEST_F(CachedTableTest, RemoveAndClearKeepTheCacheWithTheRows)
{
    table->Remove(rows[0]);
    EXPECT_EQ(table->Filter("", 0), 3);
    canvas->DoThink();
    EXPECT_EQ(table->NumChildren(), 3u);

    // A row the cache does not know is deleted all the same.
    auto* stranger = new TableRow(table);
    table->Remove(stranger);
    canvas->DoThink();
    EXPECT_EQ(table->NumChildren(), 3u);

    table->Clear();
    EXPECT_EQ(table->Filter("", 0), 0);
    canvas->DoThink();
    EXPECT_EQ(table->NumChildren(), 0u);
}

TEST_F(CachedTableTest, RowDeletedByItsOwnerLeavesTheCache)
{
    // One row goes by a plain delete and one through the delayed queue; both must drop out of the
    // cache as they die. An entry left behind would hold a dangling pointer, which Shown() would
    // then read. Metal and Tile remain, and both contain an e.
    delete rows[1];
    rows[3]->DelayedDelete();
    canvas->DoThink();
    EXPECT_EQ(table->Filter("e", 0), 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Metal", "Tile"}));
    EXPECT_EQ(table->GetCache().size(), 2u);
}

class CachedListBoxTest : public WidgetsTest::CanvasFixture {
protected:
    CachedListBoxTest()
    {
        list = new Controls::CachedListBox(canvas);
        list->SetBounds(10, 10, 120, 100);
        // Each item gets a text and a different name. Every third name starts with "pick", from
        // pick0 to pick27, which makes ten. Filtering goes by the name: no text contains "pick",
        // yet that filter finds them.
        for (int i = 0; i < 30; ++i)
            list->AddItem("row" + std::to_string(i), i % 3 ? "other" + std::to_string(i) : "pick" + std::to_string(i));
        canvas->DoThink();
        canvas->DoThink();
    }
    Controls::CachedListBox* list;
};

TEST_F(CachedListBoxTest, ItsTableIsCachedAndItsKeysWalkIt)
{
    EXPECT_EQ(list->GetTable(), list->GetCachedTable());
    EXPECT_EQ(list->GetCachedTable()->GetCache().size(), 30u);
    // With nothing selected yet, Down picks the first row.
    EXPECT_TRUE(list->OnKeyDown(true));
    ASSERT_NE(list->GetSelectedRow(), nullptr);
    EXPECT_EQ(list->GetSelectedRow()->GetName(), "pick0");
}

TEST_F(CachedListBoxTest, FilterScrollsToTheTopAndUpdatesTheBars)
{
    Controls::ScrollControl* scroll = list->GetScrollControl();
    // Scrolling down first gives the inner panel a negative Y, so that the later 0 proves the
    // filter moved it back. The third visible row is then pick6, after pick0 and pick3.
    scroll->ScrollToBottom();
    canvas->DoThink();
    ASSERT_LT(scroll->GetInnerPanel()->Y(), 0);
    ASSERT_TRUE(scroll->GetVScroll()->Visible());

    EXPECT_EQ(list->Filter("pick", 0), 10);
    canvas->DoThink();
    EXPECT_EQ(scroll->GetInnerPanel()->Y(), 0);
    EXPECT_EQ(list->GetVisibleRows(3).size(), 3u);
    EXPECT_EQ(list->GetVisibleRows(3)[2].first, "pick6");

    EXPECT_EQ(list->Filter("pick27", 0), 1);
    canvas->DoThink();
    // One row fits: no bar needed.
    EXPECT_FALSE(scroll->GetVScroll()->Visible());
}

struct FinderEvents : Event::Handler {
    void Returned(Controls::Base*) { ++returned; }
    void Picked(Controls::Base*) { ++picked; }
    void Hidden(Controls::Base*) { ++hidden; }
    int returned = 0;
    int picked = 0;
    int hidden = 0;
};

class FinderTextBoxTest : public WidgetsTest::CanvasFixture {
protected:
    // The handlers are added last, after the text and focus are set and a think has run, so the
    // counters hold nothing from the setup.
    FinderTextBoxTest()
    {
        finder = new Controls::FinderTextBox(canvas);
        finder->SetBounds(100, 100, 120, 20);
        popUp = new Controls::PopUpWindow(canvas);
        popUp->SetSize(200, 150);
        popUp->SetTarget(finder, Pos::Top);
        list = new Controls::CachedListBox(popUp);
        list->Dock(Pos::Fill);
        for (const char* name : {"Metal", "meteor", "Tile"})
            list->AddItem(name, name);
        finder->resultList = list;
        finder->resultPopUp = popUp;
        finder->SetText("me");
        finder->Focus();
        canvas->DoThink();

        finder->onReturnPressed.Add(&events, &FinderEvents::Returned);
        list->onRowSelected.Add(&events, &FinderEvents::Picked);
        popUp->onHidden.Add(&events, &FinderEvents::Hidden);
    }
    // Sends a press and a release through the canvas, so the key goes where the keyboard focus is.
    // The finder must therefore have the focus before a tap.
    void Tap(int key)
    {
        canvas->InputKey(key, true);
        canvas->InputKey(key, false);
    }
    std::string Selected()
    {
        TableRow* row = list->GetSelectedRow();
        return row ? row->GetName() : "";
    }

    Controls::FinderTextBox* finder;
    Controls::PopUpWindow* popUp;
    Controls::CachedListBox* list;
    FinderEvents events;
};

TEST_F(FinderTextBoxTest, ArrowsMoveTheResultListUnlessTheBoxTakesThem)
{
    struct Step {
        int key;
        bool shift;
        bool handled;
        const char* selected;
    };
    const Step steps[] = {
        {Key::Down, false, true, "Metal"}, {Key::Down, false, true, "meteor"}, {Key::Up, false, true, "Metal"},
        // With Shift the text's selection moves instead.
        {Key::Down, true, false, "Metal"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.key) + (s.shift ? " with shift" : ""));
        // The steps call the box's key methods directly, past the canvas, so the Shift state is
        // written by hand. It outlives the test and is set back below, or later tests would see
        // Shift held.
        Input::KeyData.KeyState[Key::Shift] = s.shift;
        EXPECT_EQ(s.key == Key::Down ? finder->OnKeyDown(true) : finder->OnKeyUp(true), s.handled);
        EXPECT_EQ(Selected(), s.selected);
    }
    // The shifted Down reached the text: the selection runs from 0 to 2, all of "me".
    EXPECT_EQ(finder->GetCursorPos(), 2u);
    EXPECT_EQ(finder->GetCursorEnd(), 0u);
    Input::KeyData.KeyState[Key::Shift] = false;
    // Releases belong to the box.
    EXPECT_FALSE(finder->OnKeyDown(false));
    EXPECT_EQ(Selected(), "Metal");
}

TEST_F(FinderTextBoxTest, ReturnFiresTheFirstRowWhenOneIsSelected)
{
    // Two Downs select the second row, yet Return fires the event of row 0. The counter is reset
    // in between so that the arrows' own selections are not counted. Return also hides the pop-up,
    // clears the selection and keeps the box's own return event from firing.
    finder->OnKeyDown(true);
    finder->OnKeyDown(true);
    ASSERT_EQ(Selected(), "meteor");
    events.picked = 0;
    TableRow* first = list->GetCachedTable()->GetRow(0);
    FinderEvents firstRow;
    first->onRowSelected.Add(&firstRow, &FinderEvents::Picked);

    Tap(Key::Return);
    EXPECT_EQ(firstRow.picked, 1);
    EXPECT_EQ(events.picked, 1);
    EXPECT_TRUE(popUp->Hidden());
    EXPECT_EQ(list->GetSelectedRow(), nullptr);
    EXPECT_EQ(events.returned, 0);
}

TEST_F(FinderTextBoxTest, ReturnOrEscapeWithoutSelectionOnlyHide)
{
    for (int key : {Key::Return, Key::Escape}) {
        SCOPED_TRACE(key);
        // The round before hid the pop-up, so each key starts with it shown, its counter at 0 and
        // the finder focused again.
        popUp->Show();
        events.hidden = 0;
        finder->Focus();
        Tap(key);
        EXPECT_TRUE(popUp->Hidden());
        EXPECT_GE(events.hidden, 1);
        EXPECT_EQ(events.picked, 0);
        EXPECT_EQ(events.returned, 0);
        EXPECT_EQ(list->GetSelectedRow(), nullptr);
    }
}

TEST_F(FinderTextBoxTest, WithoutListOrPopUpTheKeysAreTheBoxs)
{
    // Without the two pointers the arrows are reported as unhandled, and Return and Escape leave
    // the list and the pop-up, which still exist, as they were.
    finder->resultList = nullptr;
    finder->resultPopUp = nullptr;
    EXPECT_FALSE(finder->OnKeyDown(true));
    EXPECT_FALSE(finder->OnKeyUp(true));
    Tap(Key::Return);
    finder->Focus();
    Tap(Key::Escape);
    EXPECT_EQ(list->GetSelectedRow(), nullptr);
    EXPECT_FALSE(popUp->Hidden());
    EXPECT_EQ(events.returned, 0);
    EXPECT_EQ(finder->GetText(), "me");
}

} // namespace
