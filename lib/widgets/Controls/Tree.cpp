/*
 * Builds a tree of nodes that open, close and get selected, and moves the selection with the
 * keyboard. A press on a name flips the node's toggle, the toggle's event shows or hides the
 * panel, and Layout and PostLayout then carry the new height up through the parents. Selection
 * goes through SetSelected, whose onSelect event tells the TreeControl which node was last; Up and
 * Down start from that one. A node reaches the tree through the m_treeControl pointer it is given
 * when it is added.
 */
#include "widgets/Controls/Tree.h"

#include "widgets/Controls/ScrollControl.h"
#include "widgets/InputHandler.h"
#include "widgets/Skin.h"

#include <algorithm>

namespace Widgets::Controls {

// OpenToggleButton

OpenToggleButton::OpenToggleButton(Base* parent) : Button(parent)
{
    SetIsToggle(true);
    SetTabable(false);
}

void OpenToggleButton::Render(Skin::Base* skin) { skin->DrawTreeButton(this, GetToggleState(), m_smallIcon); }

// TreeNode

TreeNode::TreeNode(Base* parent) : Base(parent)
{
    m_toggleButton = new OpenToggleButton(this);
    m_toggleButton->SetBounds(0, 0, 13, 13);
    m_toggleButton->onToggle.Add(this, &TreeNode::OnToggleButtonPress);

    m_title = new Button(this);
    m_title->Dock(Pos::Top);
    m_title->SetMargin(Margin(0, 0, 16, 0));
    m_title->SetAlignment(Pos::Left | Pos::CenterV);
    m_title->SetShouldDrawBackground(false);
    m_title->SetHeight(16);
    // The press, not the click: the node opens as the button goes down.
    m_title->onDown.Add(this, &TreeNode::OnClickName);

    // The height of 100 is only a start: Layout fits the panel to its children or hides it.
    m_panel = new Base(this);
    m_panel->Dock(Pos::Top);
    m_panel->SetHeight(100);
    m_panel->SetMargin(Margin(1, 0, 13, 0));
    m_panel->Hide();
    // Set last, so that the toggle, the title and the panel stay the node's own children while the
    // nodes added later go into the panel.
    SetInnerPanel(m_panel);
}

// False for a TreeControl, which has given up its panel.
bool TreeNode::IsOpen() const { return m_panel && !m_panel->Hidden(); }

TreeNode* TreeNode::AddNode(const String& label)
{
    auto* node = new TreeNode(this);
    node->SetText(label);
    node->Dock(Pos::Top);
    node->SetRoot(dynamic_cast<TreeControl*>(this) != nullptr);
    // Handed down from this node and needed by the next step. A later SetTreeControl on this node
    // does not reach nodes it already holds.
    node->SetTreeControl(m_treeControl);
    if (m_treeControl)
        m_treeControl->OnNodeAdded(node);
    return node;
}

void TreeNode::SetText(const String& text)
{
    if (m_title)
        m_title->SetText(text, true);
}

void TreeNode::Open()
{
    // The null checks here and in Close are for a TreeControl, which has neither panel nor toggle;
    // ExpandAll on a tree comes through here.
    if (m_panel)
        m_panel->Show();
    if (m_toggleButton)
        m_toggleButton->SetToggleState(true);
    Invalidate();
}

void TreeNode::Close()
{
    if (m_panel)
        m_panel->Hide();
    if (m_toggleButton)
        m_toggleButton->SetToggleState(false);
    Invalidate();
    if (Base* parent = GetParent())
        parent->Invalidate();
}

// Opens childless nodes as well; their next Layout hides the panel and turns the toggle off again.
void TreeNode::ExpandAll()
{
    Open();
    for (Base* child : GetChildren())
        if (auto* node = dynamic_cast<TreeNode*>(child))
            node->ExpandAll();
}

void TreeNode::OnToggleButtonPress(Base*)
{
    if (m_toggleButton && m_toggleButton->GetToggleState())
        Open();
    else
        Close();
}

void TreeNode::OnClickName(Base*)
{
    if (!m_toggleButton)
        return;
    m_toggleButton->Toggle();
    // An open node that was already deselected, say by DeselectAll, closes without an event,
    // because SetSelected finds nothing to change. A childless node has its toggle turned off by
    // Layout, so a later press turns it on again and the node stays selected.
    SetSelected(m_toggleButton->GetToggleState(), true);
}

void TreeNode::SetSelected(bool selected, bool fireEvents)
{
    if (!m_selectable || selected == m_selected)
        return;
    m_selected = selected;
    Redraw();
    // Handlers already see the new state. Without events the tree does not hear of the selection,
    // and its last selected node stays the same.
    if (!fireEvents)
        return;
    onSelectChange.Call(this);
    if (selected)
        onSelect.Call(this);
    else
        onUnselect.Call(this);
}

// Writes the flag directly, so unselectable nodes are cleared too. The tree's last selected node
// is kept, and the keys still start from it.
void TreeNode::DeselectAll()
{
    m_selected = false;
    Redraw();
    for (Base* child : GetChildren())
        if (auto* node = dynamic_cast<TreeNode*>(child))
            node->DeselectAll();
}

void TreeNode::Layout(Skin::Base* skin)
{
    if (m_toggleButton && m_panel) {
        if (m_panel->NumChildren() > 0) {
            m_toggleButton->Show();
            m_panel->SizeToChildren(false, true);
        } else {
            // A node that has lost its last child falls shut here, so a child added later stays
            // out of sight until the node is opened.
            m_toggleButton->Hide();
            m_toggleButton->SetToggleState(false);
            m_panel->Hide();
        }
    }
    Base::Layout(skin);
}

// A change of height climbs the tree this way: each node that resized asks its parent for a new
// layout. The condition ends the climb; asking every time would make layouts request one another
// without end.
void TreeNode::PostLayout(Skin::Base*)
{
    if (SizeToChildren(false, true))
        if (Base* parent = GetParent())
            parent->Invalidate();
}

void TreeNode::Render(Skin::Base* skin)
{
    if (!m_toggleButton || !m_title || !m_panel)
        return;
    const bool hasChildren = m_panel->NumChildren() > 0;
    // With the toggle at Y 0 and 13 high this is int(6.5) = 6. A panel at Y 16 that is 48 high
    // puts the last branch at 64.
    const int halfWay = int(m_toggleButton->Y() + m_toggleButton->Height() * 0.5f);
    const int lastBranch = hasChildren ? m_panel->Y() + m_panel->Height() : 0;
    skin->DrawTreeNode(this, !m_panel->Hidden(), IsSelected(), m_title->Height(), m_title->TextRight(), halfWay,
                       lastBranch, GetParent() == m_treeControl);
}

// TreeControl

TreeControl::TreeControl(Base* parent) : TreeNode(parent)
{
    m_treeControl = this;
    // The root has neither toggle nor name, and its nodes lie in the scroll control.
    m_toggleButton->DelayedDelete();
    m_title->DelayedDelete();
    m_panel->DelayedDelete();
    m_toggleButton = nullptr;
    m_title = nullptr;
    m_panel = nullptr;
    // Must come before the scroll control is made, which would otherwise go into the old panel now
    // queued for deletion.
    SetInnerPanel(nullptr);

    m_scrollControl = new ScrollControl(this);
    m_scrollControl->Dock(Pos::Fill);
    m_scrollControl->SetScroll(false, true);
    m_scrollControl->SetAutoHideBars(true);
    m_scrollControl->SetInnerSize(1000, 1000);
    SetInnerPanel(m_scrollControl);

    onSelect.Add(this, &TreeControl::OnNodeSelection);
    SetTabable(true);
    SetKeyboardInputEnabled(true);
}

TreeControl::~TreeControl()
{
    // The nodes go with the children after this body: none may call back in.
    m_lastSelected = nullptr;
    CleanLinks();
}

TreeNode* TreeControl::AddNode(const String& label)
{
    // The parent is the scroll control and not the tree itself, which is how the key handling
    // recognises a root node: its parent is no TreeNode.
    auto* node = new TreeNode(m_scrollControl);
    node->SetText(label);
    node->Dock(Pos::Top);
    node->SetRoot(true);
    node->SetTreeControl(this);
    OnNodeAdded(node);
    return node;
}

void TreeControl::Watch(TreeNode* node)
{
    // Removing first keeps a single link per node. Watch runs when a node is added and again at
    // each selection, so three selections would otherwise leave four links.
    node->onDeleted.RemoveHandler(this);
    node->onDeleted.Add(this, &TreeControl::OnNodeDeleted);
}

void TreeControl::OnNodeAdded(TreeNode* node)
{
    node->onSelect.Add(this, &TreeControl::OnNodeSelection);
    Watch(node);
}

void TreeControl::OnNodeSelection(Base* control)
{
    m_lastSelected = dynamic_cast<TreeNode*>(control);
    // The tree's own onSelect leads here too, with a control that OnNodeAdded has not seen, so the
    // watch is set here as well.
    if (m_lastSelected)
        Watch(m_lastSelected);
}

void TreeControl::OnNodeDeleted(Base* control)
{
    if (m_lastSelected == control)
        m_lastSelected = nullptr;
}

void TreeControl::OnNodeClicked(Base*)
{
    if (!m_allowMultiSelect || !Input::IsKeyDown(Key::Control))
        DeselectAll();
}

void TreeControl::Clear()
{
    m_scrollControl->Clear();
    // A cleared node must not remain the starting point for Up and Down.
    m_lastSelected = nullptr;
}

namespace {

// Where a node lies among its parent's children; no list when it is not there.
struct TreePlace {
    Base::List* siblings = nullptr;
    Base::List::iterator at;
};

// The iterator points into the parent's live list and holds only until that list changes.
// SelectFromLast is done with it before SetSelected runs any handler.
TreePlace PlaceOf(TreeNode* node)
{
    TreePlace place;
    if (Base* parent = node->GetParent()) {
        Base::List& siblings = parent->GetChildren();
        place.at = std::find(siblings.begin(), siblings.end(), node);
        if (place.at != siblings.end())
            place.siblings = &siblings;
    }
    return place;
}

// Needs a place whose list was found. The result is null at the end of the list and also when the
// next sibling is no TreeNode.
TreeNode* NodeAfter(const TreePlace& place)
{
    const auto next = std::next(place.at);
    return next != place.siblings->end() ? dynamic_cast<TreeNode*>(*next) : nullptr;
}

// The first child, open or not, else the next sibling, else the parent's next
// sibling when the parent is no root node.
TreeNode* NodeBelow(TreeNode* node, const TreePlace& place)
{
    for (Base* child : node->GetChildren())
        if (auto* first = dynamic_cast<TreeNode*>(child))
            return first;
    if (TreeNode* next = NodeAfter(place))
        return next;
    // Take a root A holding B and D, with C inside B. Down from C finds no sibling and goes to D,
    // the one after B; Down from D finds nothing, since its parent A is a root.
    auto* parent = dynamic_cast<TreeNode*>(node->GetParent());
    if (!parent || !dynamic_cast<TreeNode*>(parent->GetParent()))
        return nullptr;
    const TreePlace parentPlace = PlaceOf(parent);
    return parentPlace.siblings ? NodeAfter(parentPlace) : nullptr;
}

// The previous sibling, else the parent (a root node's is the scroll control).
TreeNode* NodeAbove(TreeNode* node, const TreePlace& place)
{
    // The previous sibling itself is taken, not its last descendant: with C inside B and D after
    // B, Up from D gives B.
    if (place.at != place.siblings->begin())
        return dynamic_cast<TreeNode*>(*std::prev(place.at));
    return dynamic_cast<TreeNode*>(node->GetParent());
}

} // namespace

// Handled whenever there is a last selection to start from, even when no node
// follows. The previous node stays selected: the tree leaves that to its users.
bool TreeControl::SelectFromLast(bool press, bool downwards)
{
    if (!press || !m_lastSelected)
        return false;
    TreeNode* node = m_lastSelected;
    const TreePlace place = PlaceOf(node);
    if (!place.siblings)
        return false;
    // The last selection moves only through the chosen node's onSelect, so it stays put when that
    // node is unselectable or already selected.
    if (TreeNode* chosen = downwards ? NodeBelow(node, place) : NodeAbove(node, place))
        chosen->SetSelected(true, true);
    return true;
}

bool TreeControl::OnKeyDown(bool down) { return SelectFromLast(down, true); }

bool TreeControl::OnKeyUp(bool down) { return SelectFromLast(down, false); }

void TreeControl::OnChildBoundsChanged(Rect, Base*)
{
    // Also called while the scroll control is being made.
    if (m_scrollControl)
        m_scrollControl->UpdateScrollBars();
}

void TreeControl::Render(Skin::Base* skin)
{
    if (ShouldDrawBackground())
        skin->DrawTreeControl(this);
}

// Passes over TreeNode::Layout, whose work on toggle and panel has no object here.
void TreeControl::Layout(Skin::Base* skin) { Base::Layout(skin); }

void TreeControl::PostLayout(Skin::Base*) { SizeToChildren(true, true); }

} // namespace Widgets::Controls
