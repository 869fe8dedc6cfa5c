#pragma once

#include "widgets/Controls/Table.h"

#include <list>

namespace Widgets::Controls {

class ScrollControl;

// A row that can be picked: a press selects it and fires its onRowSelected.
class ListBoxRow : public Layout::TableRow {
public:
    explicit ListBoxRow(Base* parent);

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    // White text while selected, black otherwise.
    void SetSelected(bool selected) override;

    bool IsSelected() const { return m_selected; }

private:
    bool m_selected = false;
};

// A one-column table in a scrolling panel, with a selection of rows picked
// by the mouse (Shift adds with multi-select) and by Up and Down. The
// selection never keeps a row that is deleted.
class ListBox : public Base {
public:
    explicit ListBox(Base* parent);
    ~ListBox() override;

    void OnChildBoundsChanged(Rect oldChildBounds, Base* child) override;
    void Render(Skin::Base* skin) override;
    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    void PostLayout(Skin::Base* skin) override;

    // A new row named name, showing label in the column (the last one when
    // the table has fewer).
    virtual Layout::TableRow* AddItem(const String& label, const String& name = "", int column = 0);
    virtual void Clear();
    virtual void SizeToContents();
    // By row name, ignoring case; rows of equal names keep their order.
    virtual void Sort();

    // Every row's onRowSelected: the user or the keys picked it.
    void OnRowSelected(Base* control);
    void ScrollToSelection();
    void UnselectAll();
    // By program, without events; scrolled to after the next layout.
    void SelectRow(Layout::TableRow* row);
    void SelectFirstRow();
    // The oldest row of the selection, or null.
    Layout::TableRow* GetSelectedRow();

    const std::list<Layout::TableRow*>& GetSelectedRows() const { return m_selection; }
    Layout::Table* GetTable() const { return m_table; }
    ScrollControl* GetScrollControl() const { return m_scrollControl; }
    void SetAllowMultiSelect(bool multiSelect) { m_multiSelect = multiSelect; }
    bool AllowMultiSelect() const { return m_multiSelect; }
    // Off: a picked row fires its event and shows unselected at once.
    void SetRowsStaySelected(bool stay) { m_rowsStaySelected = stay; }
    bool RowsStaySelected() const { return m_rowsStaySelected; }

    Event::Caller onRowSelected;

protected:
    // A subclass's own table in place of the plain one, which is deleted.
    void SetTable(Layout::Table* table);

private:
    // Selects the neighbour of the newest selected row, one step down (+1)
    // or up (-1), as a click would.
    bool StepSelection(int step);
    void Pick(Base* control);
    void AddToSelection(Layout::TableRow* row);
    void OnRowDeleted(Base* control);

    ScrollControl* m_scrollControl = nullptr;
    Layout::Table* m_table = nullptr;
    std::list<Layout::TableRow*> m_selection;
    bool m_multiSelect = false;
    bool m_rowsStaySelected = true;
    bool m_scrollToSelection = false;
};

} // namespace Widgets::Controls
