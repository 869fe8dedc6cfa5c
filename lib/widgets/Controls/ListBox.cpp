/*
 * Keeps a list of selected rows, oldest first, in step with the rows' own selected look. A mouse
 * press on a row and the arrow keys both end in the row's onRowSelected, which OnRowSelected
 * handles before firing the box's own event. SelectRow goes round those events and leaves a scroll
 * request that PostLayout carries out. Since the list holds plain pointers, a handler on each
 * listed row's onDeleted takes the row out.
 */
#include "widgets/Controls/ListBox.h"

#include "widgets/Colors.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ScrollControl.h"
#include "widgets/InputHandler.h"
#include "widgets/Skin.h"

#include <algorithm>
#include <strings.h>

namespace Widgets::Controls {

// ListBoxRow

ListBoxRow::ListBoxRow(Base* parent) : TableRow(parent)
{
    SetMouseInputEnabled(true);
    // No cells yet: new rows keep the labels' own text colour.
    SetSelected(false);
}

void ListBoxRow::Render(Skin::Base* skin) { skin->DrawListBoxLine(this, m_selected); }

void ListBoxRow::OnMouseClickLeft(int, int, bool down)
{
    if (!down)
        return;
    // The row marks itself first; the box's handler then has the last word and may unselect it
    // again.
    SetSelected(true);
    onRowSelected.Call(this);
}

void ListBoxRow::SetSelected(bool selected)
{
    m_selected = selected;
    for (int i = 0; i < MaxColumns; ++i)
        if (Label* cell = GetCell(i))
            cell->SetTextColor(selected ? Colors::White : Colors::Black);
}

// ListBox

ListBox::ListBox(Base* parent) : Base(parent)
{
    m_scrollControl = new ScrollControl(this);
    m_scrollControl->Dock(Pos::Fill);
    m_scrollControl->SetScroll(true, true);
    m_scrollControl->SetAutoHideBars(true);
    m_scrollControl->SetMargin(Margin(1, 1, 1, 1));
    SetInnerPanel(m_scrollControl);

    m_table = new Layout::Table(m_scrollControl);
    m_table->Dock(Pos::Top);
    m_table->SetColumnCount(1);

    SetKeyboardInputEnabled(true);
    SetTabable(true);
}

ListBox::~ListBox()
{
    // The rows go with the children after this body: none may call back in.
    m_selection.clear();
    CleanLinks();
}

void ListBox::SetTable(Layout::Table* table)
{
    if (!table || table == m_table)
        return;
    // Must come before the delete: it calls into the selected rows, which belong to the old table.
    // The new table is taken as it is, so its docking and columns are the caller's work.
    UnselectAll();
    delete m_table;
    m_table = table;
}

Layout::TableRow* ListBox::AddItem(const String& label, const String& name, int column)
{
    auto* row = new ListBoxRow(this);
    row->SetName(name);
    m_table->AddRow(row);
    // Clamped to the existing columns: column 5 of a three-column table becomes 2, and a negative
    // column becomes 0.
    const int cell = std::max(0, std::min(column, m_table->GetColumnCount() - 1));
    if (Label* text = row->GetCell(cell))
        text->SetText(label, true);
    // Clicks and keys reach the selection through this handler.
    row->onRowSelected.Add(this, &ListBox::OnRowSelected);
    m_table->SetSizeToContents(true);
    m_table->Invalidate();
    return row;
}

void ListBox::Clear()
{
    // Done while the rows still exist, since it calls SetSelected on them.
    UnselectAll();
    m_table->Clear();
}

void ListBox::SizeToContents()
{
    m_table->SetSizeToContents(true);
    m_table->Invalidate();
}

void ListBox::Sort()
{
    // Reorders the table's own child list. The rows themselves stay where they are in memory, so
    // the selection remains valid.
    m_table->GetChildren().sort(
        [](Base* a, Base* b) { return strcasecmp(a->GetName().c_str(), b->GetName().c_str()) < 0; });
    m_table->Invalidate();
}

Layout::TableRow* ListBox::GetSelectedRow() { return m_selection.empty() ? nullptr : m_selection.front(); }

void ListBox::UnselectAll()
{
    for (Layout::TableRow* row : m_selection)
        row->SetSelected(false);
    m_selection.clear();
}

void ListBox::AddToSelection(Layout::TableRow* row)
{
    // Once per row however often it is listed.
    row->onDeleted.RemoveHandler(this);
    row->onDeleted.Add(this, &ListBox::OnRowDeleted);
    m_selection.push_back(row);
}

void ListBox::OnRowDeleted(Base* control)
{
    // Removes every entry of the row, as a row picked twice with Shift can be listed twice.
    m_selection.remove_if([control](Layout::TableRow* row) { return row == control; });
}

void ListBox::SelectRow(Layout::TableRow* row)
{
    // Without multi-select a null row therefore just clears the selection.
    if (!m_multiSelect)
        UnselectAll();
    if (row)
        row->SetSelected(true);
    if (m_rowsStaySelected && row)
        AddToSelection(row);
    // Row positions may still change in the coming layout, so the scroll waits for PostLayout.
    m_scrollToSelection = true;
    Invalidate();
}

void ListBox::OnRowSelected(Base* control)
{
    auto* row = dynamic_cast<Layout::TableRow*>(control);
    if (!row)
        return;
    // Comes before the row is selected, because the row may itself be in the old selection and
    // would be switched off. With multi-select, a click on A and a Shift-click on B leave A, B; a
    // plain click on B then leaves B alone.
    if (!m_multiSelect || !Input::IsShiftDown())
        UnselectAll();
    if (m_rowsStaySelected) {
        AddToSelection(row);
        row->SetSelected(true);
    } else {
        row->SetSelected(false);
    }
    onRowSelected.Call(this);
}

void ListBox::Pick(Base* control)
{
    auto* row = dynamic_cast<Layout::TableRow*>(control);
    if (!row)
        return;
    row->SetSelected(true);
    // Takes the same path as a click, so Shift counts here too: with multi-select, Shift and an
    // arrow key extend the selection.
    row->onRowSelected.Call(row);
}

void ListBox::SelectFirstRow()
{
    Base::List& rows = m_table->GetChildren();
    if (!rows.empty())
        Pick(rows.front());
}

void ListBox::ScrollToSelection()
{
    if (m_selection.empty() || !m_selection.front())
        return;
    m_scrollControl->SetVScroll(float(m_selection.front()->Y()));
}

// Returns whether a row was picked. With nothing selected, a step down picks the first row and a
// step up the last. There is no wrapping: with rows A, B, C and C newest, a step down returns
// false and changes nothing.
bool ListBox::StepSelection(int step)
{
    Base::List& rows = m_table->GetChildren();
    if (m_selection.empty()) {
        if (rows.empty())
            return false;
        if (step > 0)
            SelectFirstRow();
        else
            Pick(rows.back());
        return true;
    }
    Layout::TableRow* newest = m_selection.back();
    const auto at = std::find(rows.begin(), rows.end(), newest);
    // The newest row may lie outside this table, as SelectRow takes any row; then there is no
    // neighbour to step to.
    if (at == rows.end() || newest->Hidden())
        return false;
    if (step > 0) {
        const auto next = std::next(at);
        if (next == rows.end())
            return false;
        Pick(*next);
    } else {
        if (at == rows.begin())
            return false;
        Pick(*std::prev(at));
    }
    return true;
}

// The names mean the Down and Up arrow keys; the argument tells press from release, and a release
// is reported as not handled.
bool ListBox::OnKeyDown(bool down) { return down && StepSelection(1); }

bool ListBox::OnKeyUp(bool down) { return down && StepSelection(-1); }

void ListBox::Render(Skin::Base* skin) { skin->DrawListBox(this); }

void ListBox::PostLayout(Skin::Base*)
{
    if (!m_scrollToSelection)
        return;
    ScrollToSelection();
    m_scrollToSelection = false;
}

void ListBox::OnChildBoundsChanged(Rect, Base*)
{
    // Also called while the scroll control is being made.
    if (m_scrollControl)
        m_scrollControl->UpdateScrollBars();
}

} // namespace Widgets::Controls
