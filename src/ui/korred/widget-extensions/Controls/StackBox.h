#pragma once

#include "widgets/Controls/ListBox.h"

namespace Widgets::Controls {

class ImageButton;

// A list row that is one pill with a remove button at its right.
class StackableView : public ListBoxRow {
public:
    explicit StackableView(Base* parent);
    ~StackableView() override;

    Label* CreateCell() override;

    virtual void OnRowToRemove(Base* control);

    // A click on the pill picks the row, as a click on a plain row does.
    void OnRowToSelect(Base* control);

    // The remove button of the latest cell, or null before the first one.
    ImageButton* GetRemoveButton() const { return m_removeButton; }

    // The remove button was pressed.
    Event::Caller onRowToRemove;

private:
    ImageButton* m_removeButton = nullptr;
};

// A frameless list of pills, each with a remove button, as high as its rows
// (children at most 200 high); pinned objects and a node's components.
class StackBox : public ListBox {
public:
    explicit StackBox(Base* parent);
    ~StackBox() override;

    Point ChildrenSize() override;
    void Render(Skin::Base*) override {}
    // The row is laid out at once and the box takes the table's height.
    Layout::TableRow* AddItem(const String& label, const String& name = "", int column = 0) override;

    // Tells onRowRemoved first, so listeners can still read the row's name.
    virtual void OnRowToRemove(Base* control);

    // Called with the row being removed.
    Event::Caller onRowRemoved;

private:
    int m_minChildrenHeight = 0;
    int m_maxChildrenHeight = 200;
};

} // namespace Widgets::Controls
