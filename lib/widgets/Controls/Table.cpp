/*
 * Lays out rows of cells whose column widths are held by the table, not by the rows. The rows are
 * plain children of the table, so each pass walks the children and picks the rows out with a
 * dynamic_cast. Layout pushes the shared widths into the cells and adds up the height. When sizing
 * to contents is pending, Layout first measures the cells with DoSizeToContents, and PostLayout
 * then fits the table around its rows and clears the request.
 */
#include "widgets/Controls/Table.h"

#include "widgets/Controls/Label.h"

#include <algorithm>
#include <vector>

namespace Widgets::Controls::Layout {

// TableRow

TableRow::TableRow(Base* parent) : Base(parent) {}

Label* TableRow::CreateCell()
{
    auto* cell = new Label(this);
    cell->SetPadding(Padding(3, 3, 3, 3));
    cell->Dock(Pos::Left);
    return cell;
}

void TableRow::SetColumnCount(int count)
{
    if (count == m_columnCount)
        return;
    // A count out of range is cut to fit: 9 gives five cells and -1 gives none.
    count = std::clamp(count, 0, MaxColumns);
    for (int i = 0; i < MaxColumns; ++i) {
        if (i < count) {
            // Cells already there are kept, so a row that grows keeps its contents.
            if (!m_columns[i])
                m_columns[i] = CreateCell();
        } else if (m_columns[i]) {
            m_columns[i]->DelayedDelete();
            // The slot is emptied at once, so GetCell stops handing out a cell that is only
            // waiting to be deleted.
            m_columns[i] = nullptr;
        }
    }
    m_columnCount = count;
}

Label* TableRow::GetCell(int column) const
{
    return column >= 0 && column < MaxColumns ? m_columns[column] : nullptr;
}

void TableRow::SizeToContents()
{
    int height = 0;
    for (Label* cell : m_columns) {
        if (!cell)
            continue;
        // A text cell holds only its text; anything more is a control put in it.
        if (cell->NumChildren() < 2)
            cell->SizeToContents();
        else
            cell->SizeToChildren(true, true);
        height = std::max(height, cell->Height());
    }
    SetHeight(height);
}

void TableRow::SetBackgroundColor(const Color& color)
{
    // Only the cells that exist now are coloured; a cell made later by SetColumnCount does not get
    // the colour.
    for (Label* cell : m_columns)
        if (cell)
            cell->m_backgroundColor = color;
}

String TableRow::GetText(int column)
{
    Label* cell = GetCell(column);
    return cell ? cell->GetText() : String();
}

void TableRow::SetCellContents(int column, Base* control, bool mouseInput)
{
    Label* cell = GetCell(column);
    if (!cell || !control)
        return;
    control->SetParent(cell);
    cell->SetMouseInputEnabled(mouseInput);
    // This width is provisional: for a column within its count, the table's next layout sets the
    // shared column width over it.
    cell->SetWidth(control->Width());
}

void TableRow::OnMouseDoubleClickLeft(int x, int y)
{
    // The second press of a double click also counts as a plain press, and it is handled before
    // the double-click handlers run.
    OnMouseClickLeft(x, y, true);
    onDoubleClick.Call(this);
}

void TableRow::OnMouseClickRight(int, int, bool down)
{
    if (!down)
        onRightClick.Call(this);
}

// Table

Table::Table(Base* parent) : Base(parent) {}

int Table::GetColumnWidth(int column) const
{
    return column >= 0 && column < TableRow::MaxColumns ? m_columnWidth[column] : 0;
}

void Table::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < TableRow::MaxColumns)
        m_columnWidth[column] = width;
}

TableRow* Table::AddRow() { return AddRow(new TableRow(this)); }

TableRow* Table::AddRow(TableRow* row)
{
    if (!row)
        return nullptr;
    // A row made elsewhere is moved under this table; then it gets the table's column count and
    // default height, whatever it had before.
    row->SetParent(this);
    row->SetColumnCount(m_columnCount);
    row->SetHeight(m_defaultRowHeight);
    row->Dock(Pos::Top);
    return row;
}

void Table::Remove(TableRow* row)
{
    if (row)
        row->DelayedDelete();
}

void Table::Clear()
{
    // A copy: a subclass's Remove may change the children.
    const std::vector<Base*> children(GetChildren().begin(), GetChildren().end());
    for (Base* child : children)
        if (auto* row = dynamic_cast<TableRow*>(child))
            Remove(row);
}

void Table::SetColumnCount(int count)
{
    if (count == m_columnCount)
        return;
    // The rows get the count as it was passed, since each one clamps it for itself.
    for (Base* child : GetChildren())
        if (auto* row = dynamic_cast<TableRow*>(child))
            row->SetColumnCount(count);
    m_columnCount = std::clamp(count, 0, TableRow::MaxColumns);
}

TableRow* Table::FindRow(const String& text)
{
    for (Base* child : GetChildren()) {
        auto* row = dynamic_cast<TableRow*>(child);
        if (!row || row->IsDeleted())
            continue;
        for (int i = 0; i < TableRow::MaxColumns; ++i)
            if (row->GetCell(i) && row->GetText(i) == text)
                return row;
    }
    return nullptr;
}

TableRow* Table::GetRow(int index)
{
    if (index < 0)
        return nullptr;
    // Every child uses up an index, rows queued for deletion included, so an index here need not
    // match a count of the rows that FindRow looks at.
    for (Base* child : GetChildren())
        if (index-- == 0)
            return dynamic_cast<TableRow*>(child);
    return nullptr;
}

void Table::QuickLayout()
{
    int height = 0;
    for (Base* child : GetChildren())
        if (dynamic_cast<TableRow*>(child) && !child->Hidden())
            height += child->Height();
    SetHeight(height);
}

void Table::DoSizeToContents()
{
    // Starting again from 10 lets a column shrink as well as grow. Cells 35 and 60 wide give a
    // column of 60, and a column without cells stays at 10.
    std::fill(std::begin(m_columnWidth), std::end(m_columnWidth), 10);
    for (Base* child : GetChildren()) {
        auto* row = dynamic_cast<TableRow*>(child);
        if (!row)
            continue;
        row->SizeToContents();
        for (int i = 0; i < TableRow::MaxColumns; ++i)
            if (Label* cell = row->GetCell(i))
                m_columnWidth[i] = std::max(m_columnWidth[i], cell->Width());
    }
    if (Base* parent = GetParent())
        parent->Invalidate();
}

void Table::Layout(Skin::Base* skin)
{
    Base::Layout(skin);
    // The measuring has to come before the loop below, which hands the new widths to the cells.
    if (m_sizeToContents)
        DoSizeToContents();

    float height = 0.0f;
    const int columns = std::min(m_columnCount, TableRow::MaxColumns);
    for (Base* child : GetChildren()) {
        auto* row = dynamic_cast<TableRow*>(child);
        if (!row)
            continue;
        for (int i = 0; i < columns; ++i) {
            Label* cell = row->GetCell(i);
            if (cell && cell->Width() != m_columnWidth[i])
                cell->SetWidth(m_columnWidth[i]);
        }
        if (row->Visible())
            height += float(row->Height());
    }
    SetHeight(int(height));
}

void Table::PostLayout(Skin::Base*)
{
    if (!m_sizeToContents)
        return;
    SizeToChildren(true, true);
    // Cleared here and not in Layout, because both passes test it; cleared earlier, the table
    // would never be fitted to its rows.
    m_sizeToContents = false;
}

} // namespace Widgets::Controls::Layout
