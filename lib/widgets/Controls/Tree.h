#pragma once

#include "widgets/Controls/Button.h"

namespace Widgets::Controls {

class ScrollControl;
class TreeControl;

// The open/close toggle beside a tree node's name.
class OpenToggleButton : public Button {
public:
    explicit OpenToggleButton(Base* parent);

    void Render(Skin::Base* skin) override;
    void RenderFocus(Skin::Base*) override {}

    virtual void SetSmallIcon(bool small) { m_smallIcon = small; }
    bool IsSmallIcon() const { return m_smallIcon; }

private:
    bool m_smallIcon = false;
};

// One node of a tree: a toggle (shown only when the node has children), a
// name button and a panel holding the child nodes, hidden until opened.
class TreeNode : public Base {
public:
    explicit TreeNode(Base* parent);

    void Render(Skin::Base* skin) override;
    void Layout(Skin::Base* skin) override;
    void PostLayout(Skin::Base* skin) override;

    virtual TreeNode* AddNode(const String& label);
    virtual void SetText(const String& text);
    virtual void Open();
    virtual void Close();
    virtual void ExpandAll();
    virtual Button* GetButton() { return m_title; }
    virtual Button* GetToggleButton() { return m_toggleButton; }
    virtual void SetRoot(bool root) { m_root = root; }
    virtual bool IsRoot() { return m_root; }
    virtual void SetTreeControl(TreeControl* control) { m_treeControl = control; }
    virtual void SetSelectable(bool selectable) { m_selectable = selectable; }
    virtual bool IsSelected() { return m_selected; }
    // Nothing for an unselectable node or an unchanged state.
    virtual void SetSelected(bool selected, bool fireEvents = true);
    // This node and all below it, without events.
    virtual void DeselectAll();

    void OnToggleButtonPress(Base* control);
    // A press on the name opens and selects a closed node, closes and
    // deselects an open one.
    void OnClickName(Base* control);

    TreeControl* GetTreeControl() const { return m_treeControl; }
    bool IsSelectable() const { return m_selectable; }
    bool IsOpen() const;

    Event::Caller onSelectChange;
    Event::Caller onSelect;
    Event::Caller onUnselect;

protected:
    TreeControl* m_treeControl = nullptr;
    OpenToggleButton* m_toggleButton = nullptr;
    Button* m_title = nullptr;
    Base* m_panel = nullptr;
    bool m_root = false;
    bool m_selected = false;
    bool m_selectable = true;
};

// The root of a tree: its nodes lie in a scrolling panel. It remembers the
// node selected last (forgotten when that node is deleted) and moves from
// it with Up and Down.
class TreeControl : public TreeNode {
public:
    explicit TreeControl(Base* parent);
    ~TreeControl() override;

    void OnChildBoundsChanged(Rect oldChildBounds, Base* child) override;
    void Render(Skin::Base* skin) override;
    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    void Layout(Skin::Base* skin) override;
    void PostLayout(Skin::Base* skin) override;
    TreeNode* AddNode(const String& label) override;

    virtual void Clear();
    virtual void AllowMultiSelect(bool allow) { m_allowMultiSelect = allow; }
    // Every node deselected, unless multi-select is allowed and Control held.
    virtual void OnNodeClicked(Base* control);
    virtual void OnNodeAdded(TreeNode* node);

    void OnNodeSelection(Base* control);

    TreeNode* GetLastSelectedNode() const { return m_lastSelected; }
    ScrollControl* GetScrollControl() const { return m_scrollControl; }
    bool MultiSelectAllowed() const { return m_allowMultiSelect; }

private:
    // Up (downwards false) and Down from the last selected node.
    bool SelectFromLast(bool press, bool downwards);
    void Watch(TreeNode* node);
    void OnNodeDeleted(Base* control);

    ScrollControl* m_scrollControl = nullptr;
    bool m_allowMultiSelect = false;
    TreeNode* m_lastSelected = nullptr;
};

} // namespace Widgets::Controls
