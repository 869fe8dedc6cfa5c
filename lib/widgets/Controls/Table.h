#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {

class Label;

namespace Layout {

// One row of a table: up to five cells side by side, each a label docked
// left unless a subclass makes other cells. A cell may hold a control
// instead of text.
class TableRow : public Base {
public:
    static constexpr int MaxColumns = 5;

    explicit TableRow(Base* parent);

    void OnMouseClickRight(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;

    virtual Label* CreateCell();
    virtual void SetBackgroundColor(const Color& color);
    // Empty for a column without a cell.
    virtual String GetText(int column);
    virtual void SetSelected(bool) {}

    // Cells beyond the count are queued for deletion.
    void SetColumnCount(int count);
    // Text cells to their text, cells holding controls to those controls;
    // the row as high as its highest cell.
    void SizeToContents();
    void SetCellContents(int column, Base* control, bool mouseInput = false);

    int GetColumnCount() const { return m_columnCount; }
    // The cell of a column, or null.
    Label* GetCell(int column) const;

    Event::Caller onRowSelected;
    Event::Caller onDoubleClick;
    Event::Caller onRightClick;

private:
    Label* m_columns[MaxColumns] = {};
    int m_columnCount = 0;
};

// Rows stacked from the top, with one width per column shared by all rows.
class Table : public Base {
public:
    explicit Table(Base* parent);

    void Layout(Skin::Base* skin) override;
    void PostLayout(Skin::Base* skin) override;

    virtual TableRow* AddRow();
    virtual TableRow* AddRow(TableRow* row);
    // Queued for deletion, so that a row can go from its own handlers.
    virtual void Remove(TableRow* row);
    virtual void Clear();

    void SetColumnCount(int count);
    // Every column as wide as its widest cell, at least 10.
    void DoSizeToContents();
    // The height of the shown rows, without a layout pass.
    void QuickLayout();
    // The first row not queued for deletion with a cell of exactly that text.
    TableRow* FindRow(const String& text);
    // The index-th child if it is a row.
    TableRow* GetRow(int index);

    int GetColumnCount() const { return m_columnCount; }
    int GetColumnWidth(int column) const;
    // Applied to the cells at the next layout; a column out of range is ignored.
    void SetColumnWidth(int column, int width);
    int GetDefaultRowHeight() const { return m_defaultRowHeight; }
    // The next layout sizes the columns to their cells and the table to its rows.
    void SetSizeToContents(bool pending) { m_sizeToContents = pending; }
    bool SizeToContentsPending() const { return m_sizeToContents; }

private:
    int m_columnCount = 1;
    int m_defaultRowHeight = 22;
    int m_columnWidth[TableRow::MaxColumns] = {20, 20, 20, 20, 20};
    bool m_sizeToContents = false;
};

} // namespace Layout

} // namespace Widgets::Controls
