/*
 * Drives a small tree control by mouse, keys and direct calls and checks which nodes open, which
 * are selected and which one the tree remembers as its last selection. The keys start from that
 * remembered node, and it moves together with the selection events, so the event log and the last
 * selection are checked side by side. Layout and delayed deletion happen in the canvas's DoThink,
 * so a test has to call it before it looks at sizes, toggles or removed nodes.
 */
#include "WidgetsTestSupport.h"

#include "widgets/Controls/Tree.h"

#include <string>
#include <vector>

using namespace WidgetsTest;
using Widgets::Controls::TreeControl;
using Widgets::Controls::TreeNode;

namespace {

// Writes down a node's selection events by the node's name.
struct SelectionLog : Event::Handler {
    // A node that a test adds later needs a Watch of its own to appear in the log.
    void Watch(TreeNode* node)
    {
        node->onSelectChange.Add(this, &SelectionLog::Change);
        node->onSelect.Add(this, &SelectionLog::Select);
        node->onUnselect.Add(this, &SelectionLog::Unselect);
    }
    void Change(Controls::Base* c) { log.push_back("change " + Name(c)); }
    void Select(Controls::Base* c) { log.push_back("select " + Name(c)); }
    void Unselect(Controls::Base* c) { log.push_back("unselect " + Name(c)); }
    // Works for tree nodes alone: the cast is unchecked, and the tree itself has no button to ask
    // for its text. The text identifies the node in the log, so names have to differ.
    static std::string Name(Controls::Base* c) { return static_cast<TreeNode*>(c)->GetButton()->GetText(); }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Root A with children A1 and A2, and root B.
class TreeTest : public CanvasFixture {
protected:
    TreeTest()
    {
        tree = new TreeControl(canvas);
        tree->SetBounds(10, 10, 200, 300);
        a = tree->AddNode("A");
        a1 = a->AddNode("A1");
        a2 = a->AddNode("A2");
        b = tree->AddNode("B");
        for (TreeNode* node : {a, a1, a2, b})
            events.Watch(node);
        // Lays the nodes out, so that the names have positions to click and the toggles are up to
        // date.
        canvas->DoThink();
    }

    // A press on the node's name, and the release.
    void ClickName(TreeNode* node)
    {
        // The node has to be laid out and not inside a closed panel for the point to hit its name.
        Controls::Base* name = node->GetButton();
        const Point at = name->LocalPosToCanvas(Point(name->Width() / 2, name->Height() / 2));
        Click(at.x, at.y);
    }

    TreeControl* tree = nullptr;
    TreeNode *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
    SelectionLog events;
};

TEST_F(TreeTest, NodesAreBuiltWithTheirParts)
{
    EXPECT_EQ(a->GetTreeControl(), tree);
    EXPECT_EQ(a1->GetTreeControl(), tree);
    EXPECT_TRUE(a->IsRoot());
    EXPECT_FALSE(a1->IsRoot());
    EXPECT_EQ(a1->GetParent(), a) << "stored in the node's panel, the node its parent";
    EXPECT_EQ(a->GetChildren().size(), 2u);
    EXPECT_EQ(tree->GetChildren().size(), 2u) << "the root nodes in the scroll control";
    EXPECT_EQ(a->GetToggleButton()->GetBounds(), Rect(0, 0, 13, 13));
    EXPECT_EQ(a->GetButton()->Height(), 16);
    EXPECT_EQ(tree->GetButton(), nullptr);
    EXPECT_EQ(tree->GetToggleButton(), nullptr);
    EXPECT_FALSE(a->IsOpen());
    EXPECT_TRUE(a1->GetActualParent()->Hidden()) << "children wait in the closed panel";
}

TEST_F(TreeTest, TheToggleShowsOnceANodeHasChildrenAndIsLaidOut)
{
    EXPECT_FALSE(a->GetToggleButton()->Hidden());
    EXPECT_TRUE(b->GetToggleButton()->Hidden());
    b->AddNode("B1");
    EXPECT_TRUE(b->GetToggleButton()->Hidden()) << "not before the layout";
    canvas->DoThink();
    EXPECT_FALSE(b->GetToggleButton()->Hidden());
}

TEST_F(TreeTest, TheNamePressedOpensAndSelectsThenClosesAndDeselects)
{
    const int closedHeight = a->Height();
    const Point at = a->GetButton()->LocalPosToCanvas(Point(20, 8));
    canvas->InputMouseMoved(at.x, at.y, 0, 0);
    // Press and release are sent apart to show that opening and selecting happen on the press. The
    // release must not toggle the node back.
    canvas->InputMouseButton(0, true);
    EXPECT_TRUE(a->IsOpen()) << "on the press";
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(events.log, (Log{"change A", "select A"}));
    EXPECT_EQ(tree->GetLastSelectedNode(), a);
    canvas->InputMouseButton(0, false);

    // The children's rows appear below the name; a node that grows moves
    // the nodes after it at the next layout.
    canvas->DoThink();
    canvas->DoThink();
    EXPECT_FALSE(a1->GetActualParent()->Hidden());
    EXPECT_GT(a->Height(), closedHeight);
    // These rows have different parents, so they are compared in canvas coordinates; the two roots
    // share a parent and compare by Y.
    EXPECT_GE(a1->LocalPosToCanvas().y, a->GetButton()->LocalPosToCanvas().y + a->GetButton()->Height());
    EXPECT_GT(a2->LocalPosToCanvas().y, a1->LocalPosToCanvas().y);
    EXPECT_GE(b->Y(), a->Y() + a->Height()) << "the next root moves down";

    events.log.clear();
    ClickName(a);
    EXPECT_FALSE(a->IsOpen());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(events.log, (Log{"change A", "unselect A"}));
    canvas->DoThink();
    EXPECT_EQ(a->Height(), closedHeight);
}

TEST_F(TreeTest, AnUnselectableNodeChangesNothing)
{
    a->SetSelectable(false);
    ClickName(a);
    // Selecting directly is refused too, not just the click.
    a->SetSelected(true, true);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(tree->GetLastSelectedNode(), nullptr);
}

TEST_F(TreeTest, SelectingWithoutEventsLeavesTheLastSelection)
{
    b->SetSelected(true, true);
    events.log.clear();
    // The last selection is updated along with the events, so a silent selection leaves it at b.
    a1->SetSelected(true, false);
    EXPECT_TRUE(a1->IsSelected());
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(tree->GetLastSelectedNode(), b);
    a1->SetSelected(true, true);
    EXPECT_TRUE(events.log.empty()) << "an unchanged state fires nothing";
}

TEST_F(TreeTest, KeysMoveFromTheLastSelectedNode)
{
    TreeNode* const A = a;
    TreeNode* const A1 = a1;
    TreeNode* const A2 = a2;
    TreeNode* const B = b;
    // Up from B goes to A and not to A's last child. Down from A2 stays put, although B is the
    // next root.
    const struct {
        TreeNode* from;
        int key;
        TreeNode* to; // null: nothing selected
    } cases[] = {
        {A, Key::Down, A1}, // A closed: its first child still
        {A1, Key::Down, A2}, {A2, Key::Down, nullptr}, {A1, Key::Up, A}, {A, Key::Up, nullptr}, {B, Key::Up, A},
    };
    for (const auto& c : cases) {
        // A move leaves the earlier node selected, so the cases would run into each other. A1
        // would still be selected from the second case when the fourth begins; selecting it again
        // would fire nothing and leave A2 as the last selection.
        tree->DeselectAll();
        c.from->SetSelected(true, true);
        ASSERT_EQ(tree->GetLastSelectedNode(), c.from);
        events.log.clear();
        const std::string what = SelectionLog::Name(c.from) + (c.key == Key::Down ? " Down" : " Up");
        // The key is taken even when there is no node to move to.
        EXPECT_TRUE(c.key == Key::Down ? tree->OnKeyDown(true) : tree->OnKeyUp(true)) << what;
        EXPECT_EQ(tree->GetLastSelectedNode(), c.to ? c.to : c.from) << what;
        if (c.to)
            EXPECT_EQ(events.log, (Log{"change " + SelectionLog::Name(c.to), "select " + SelectionLog::Name(c.to)}))
                << what;
        else
            EXPECT_TRUE(events.log.empty()) << what;
        EXPECT_TRUE(c.from->IsSelected()) << what << ": the previous node stays selected";
    }
    EXPECT_FALSE(tree->OnKeyDown(false)) << "releases are not taken";
    EXPECT_FALSE(tree->OnKeyUp(false));
}

TEST_F(TreeTest, DownFromADeeperLastChildGoesToTheParentsNextSibling)
{
    TreeNode* deep = a1->AddNode("A1a");
    events.Watch(deep);
    deep->SetSelected(true, true);
    // A1a has no sibling, so the move climbs to A1 and takes its next sibling, A2.
    EXPECT_TRUE(tree->OnKeyDown(true));
    EXPECT_EQ(tree->GetLastSelectedNode(), a2);
}

TEST_F(TreeTest, NoLastSelectionTakesNoKeys)
{
    EXPECT_FALSE(tree->OnKeyDown(true));
    EXPECT_FALSE(tree->OnKeyUp(true));
}

// The tree forgets a deleted node, so its keys never touch it (the address
// sanitizer watches the freed node).
TEST_F(TreeTest, ADeletedLastSelectionIsForgotten)
{
    a1->SetSelected(true, true);
    a1->DelayedDelete();
    canvas->DoThink();
    EXPECT_EQ(tree->GetLastSelectedNode(), nullptr);
    EXPECT_FALSE(tree->OnKeyDown(true));
    EXPECT_FALSE(tree->OnKeyUp(true));

    // With its parent too.
    a2->SetSelected(true, true);
    // a2 goes with its parent, so the tree has to forget a node whose own deletion was not asked
    // for.
    a->DelayedDelete();
    canvas->DoThink();
    EXPECT_EQ(tree->GetLastSelectedNode(), nullptr);
    EXPECT_FALSE(tree->OnKeyDown(true));

    b->SetSelected(true, true);
    tree->Clear();
    // Checked before DoThink: Clear forgets the selection at once, while the children are counted
    // after the next DoThink.
    EXPECT_EQ(tree->GetLastSelectedNode(), nullptr);
    canvas->DoThink();
    EXPECT_TRUE(tree->GetChildren().empty());
}

TEST_F(TreeTest, AClickedNodeDeselectsAllUnlessMultiSelectWithControl)
{
    const struct {
        bool multi;
        bool control;
        bool kept;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        tree->AllowMultiSelect(c.multi);
        a1->SetSelected(true, false);
        b->SetSelected(true, false);
        canvas->InputKey(Key::Control, c.control);
        events.log.clear();
        // Called directly, without a click, so the node's own opening and selecting stay out of
        // the result. The clicked node is deselected along with the other.
        tree->OnNodeClicked(b);
        EXPECT_EQ(a1->IsSelected(), c.kept) << c.multi << c.control;
        EXPECT_EQ(b->IsSelected(), c.kept) << c.multi << c.control;
        EXPECT_TRUE(events.log.empty()) << "deselecting all is silent";
        // Lets go of the key so that it isn't still held in whatever runs next.
        canvas->InputKey(Key::Control, false);
    }
}

TEST_F(TreeTest, ExpandAllOpensEveryNodeBelow)
{
    // A1 needs a child to stay open through the layout; b has none and closes.
    TreeNode* deep = a1->AddNode("A1a");
    tree->ExpandAll();
    canvas->DoThink();
    EXPECT_TRUE(a->IsOpen());
    EXPECT_TRUE(a1->IsOpen());
    EXPECT_TRUE(deep->Visible());
    EXPECT_TRUE(a->GetToggleButton()->GetToggleState());
    EXPECT_FALSE(b->IsOpen()) << "a node without children closes again in its layout";
}

} // namespace
