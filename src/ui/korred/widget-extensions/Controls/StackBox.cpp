/*
 * Builds a list whose rows are pills with a remove button. A press on the pill or the button is
 * raised again by the row as its own event, and StackBox listens to both: one selects, the other
 * removes. AddItem makes the row, connects it and fits column and box to the result.
 */
#include "ui/korred/widget-extensions/Controls/StackBox.h"

#include "ui/korred/widget-extensions/Controls/Pill.h"
#include "widgets/Controls/ImageButton.h"

#include <algorithm>

namespace Widgets::Controls {

// StackableView

StackableView::StackableView(Base* parent) : ListBoxRow(parent) { SetMargin(Margin(0, 0, 0, 0)); }

StackableView::~StackableView() = default;

Label* StackableView::CreateCell()
{
    auto* pill = new Pill(this);
    // The pill fills the row and takes the mouse itself, so its press has to be passed on for the
    // row to be selected.
    pill->onPress.Add(this, &StackableView::OnRowToSelect);
    pill->Dock(Pos::Fill);
    m_removeButton = new ImageButton(pill);
    m_removeButton->SetIcon(2);
    m_removeButton->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    m_removeButton->SetMargin(Margin(0, 2, 0, 0));
    m_removeButton->onPress.Add(this, &StackableView::OnRowToRemove);
    return pill;
}

// Listeners get the row and not the pill that was pressed; StackBox relies on this when it removes
// the control it is given.
void StackableView::OnRowToSelect(Base*) { onRowSelected.Call(this); }

void StackableView::OnRowToRemove(Base*) { onRowToRemove.Call(this); }

// StackBox

StackBox::StackBox(Base* parent) : ListBox(parent)
{
    SetPadding(Padding(0, 0, 0, 0));
    SetMargin(Margin(0, 0, 0, 0));
    SetSize(200, 700);
}

StackBox::~StackBox() = default;

Layout::TableRow* StackBox::AddItem(const String& label, const String& name, int column)
{
    Layout::Table* table = GetTable();
    auto* row = new StackableView(this);
    table->AddRow(row);
    // Brings the column into range: with one column, both 3 and -2 become 0. A table without
    // columns also gives 0, and the check for a null cell covers that case.
    const int used = std::max(0, column < table->GetColumnCount() ? column : table->GetColumnCount() - 1);
    if (Label* cell = row->GetCell(used))
        cell->SetText(label, true);
    row->SetName(name);
    row->onRowSelected.Add(this, &StackBox::OnRowSelected);
    row->onRowToRemove.Add(this, &StackBox::OnRowToRemove);

    // The layout must be current before the width and height are read below.
    table->QuickLayout();
    const int width = table->Width() - 25;
    // A table 200 wide gives a column of 175. Comparing first avoids another layout when the width
    // already fits.
    if (table->GetColumnWidth(used) != width) {
        table->SetColumnWidth(used, width);
        table->Invalidate();
    }
    SetHeight(table->Height());
    Invalidate();
    return row;
}

void StackBox::OnRowToRemove(Base* control)
{
    onRowRemoved.Call(control);
    // A control that is no table row gives null, and nothing is removed.
    if (auto* row = dynamic_cast<Layout::TableRow*>(control))
        GetTable()->Remove(row);
    GetTable()->QuickLayout();
    Invalidate();
}

Point StackBox::ChildrenSize()
{
    const Layout::Table* table = GetTable();
    // Rows 350 high are reported as 200, an empty table as 0.
    return Point(table->Width(), std::clamp(table->Height(), m_minChildrenHeight, m_maxChildrenHeight));
}

} // namespace Widgets::Controls
