// The control tree: ownership, positions through inner panels, hit testing,
// masters and slaves, skins and the pointers that must not outlive a control.
#include "WidgetsTestSupport.h"

#include "widgets/DragAndDrop.h"
#include "widgets/Platform.h"
#include "widgets/ToolTip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Widgets;
using WidgetsTest::Framed;

namespace {

// Checks the rules Controls::Base keeps about parents, lists, positions and pointers, by building
// small trees and comparing lists, bounds, counters and globals after an operation. Roots live on
// the stack or in a unique_ptr; children made with new are freed by their parent, so a test
// deletes one by hand only where that is the point or the parent has let go of it. BoundsCounter
// and DeletionCounter turn callbacks into numbers. Hover, focus, tooltip, cursor and drag source
// are globals shared by the whole process, so tests that set them leave them cleared or restored.
struct BoundsCounter : Controls::Base {
    using Controls::Base::Base;
    void OnBoundsChanged(Rect old) override
    {
        ++changes;
        Controls::Base::OnBoundsChanged(old);
    }
    int changes = 0;
};

// Deriving from Event::Handler lets Count be registered on onDeleted. One object may watch several
// controls, so count is the number of notifications, not of controls.
struct DeletionCounter : Event::Handler {
    void Count(Controls::Base*) { ++count; }
    int count = 0;
};

} // namespace

TEST(WidgetsTree, AChildJoinsItsParentsListAndRemoveChildKeepsItsParentPointer)
{
    Controls::Base parent(nullptr);
    auto* child = new Controls::Base(&parent);
    ASSERT_TRUE(parent.IsChild(child));
    EXPECT_EQ(child->GetActualParent(), &parent);

    parent.RemoveChild(child);

    EXPECT_EQ(parent.NumChildren(), 0u);
    EXPECT_EQ(child->GetParent(), &parent);
    // The parent no longer lists the child and so will not free it. The delete comes while the
    // parent, to which the child still points, is alive.
    delete child;
}

TEST(WidgetsTree, ChildrenOfAControlWithAnInnerPanelLiveInTheInnerPanel)
{
    Framed framed(nullptr);
    auto* child = new Controls::Base(&framed);

    // GetParent answers the control the caller named, GetActualParent the one whose list holds the
    // child. GetChildren on the outer control forwards to the inner panel, but IsChild looks only
    // at the outer control's own list.
    EXPECT_EQ(child->GetParent(), &framed);
    EXPECT_EQ(child->GetActualParent(), framed.inner);
    EXPECT_TRUE(framed.inner->IsChild(child));
    EXPECT_FALSE(framed.IsChild(child));
    EXPECT_EQ(&framed.GetChildren(), &framed.inner->GetChildren());

    // Moved elsewhere, it leaves the inner panel's list.
    Controls::Base other(nullptr);
    child->SetParent(&other);
    EXPECT_FALSE(framed.inner->IsChild(child));
    EXPECT_EQ(child->GetActualParent(), &other);
}

TEST(WidgetsTree, FindChildByNameSearchesDeeperOnlyWhenAskedTo)
{
    Controls::Base root(nullptr);
    auto* child = new Controls::Base(&root);
    auto* grandchild = new Controls::Base(child);
    grandchild->SetName("deep");

    EXPECT_EQ(root.FindChildByName("deep"), nullptr);
    EXPECT_EQ(root.FindChildByName("deep", true), grandchild);
}

TEST(WidgetsTree, ReorderingMovesAControlWithinItsParentsList)
{
    Controls::Base parent(nullptr);
    auto* a = new Controls::Base(&parent);
    auto* b = new Controls::Base(&parent);
    auto* c = new Controls::Base(&parent);
    // Copies the child list into a vector so that a whole order can be compared at once.
    const auto order = [&] { return std::vector<Controls::Base*>(parent.GetChildren().begin(), parent.GetChildren().end()); };

    c->SendToBack();
    EXPECT_EQ(order(), (std::vector<Controls::Base*>{c, a, b}));
    // On top means first in the list, which is where SendToBack puts a control; BringToFront puts
    // it last.
    EXPECT_TRUE(c->IsOnTop());
    c->BringToFront();
    EXPECT_EQ(order(), (std::vector<Controls::Base*>{a, b, c}));
    // The flag chooses the side: false inserts before the given control, true after it.
    c->BringNextToControl(a, false);
    EXPECT_EQ(order(), (std::vector<Controls::Base*>{c, a, b}));
    // c stands ahead of a here, so taking it out shifts a from index 1 to 0. The insert position
    // has to be right after that shift: {c, a, b} becomes {a, c, b}.
    c->BringNextToControl(a, true);
    EXPECT_EQ(order(), (std::vector<Controls::Base*>{a, c, b}));
    // The target is last in the list, so inserting behind it means appending.
    c->BringNextToControl(b, true);
    EXPECT_EQ(order(), (std::vector<Controls::Base*>{a, b, c}));
}

TEST(WidgetsTree, TheInnerPanelSentToTheBackStaysTheInnerPanel)
{
    Framed framed(nullptr);
    ASSERT_FALSE(framed.inner->IsOnTop());

    // Reordering must not make the frame lose its pointer to the inner panel, or the child created
    // below would not land there.
    framed.inner->SendToBack();

    EXPECT_TRUE(framed.inner->IsOnTop());
    EXPECT_EQ(framed.GetInnerPanel(), framed.inner);
    auto* child = new Controls::Base(&framed);
    EXPECT_EQ(child->GetActualParent(), framed.inner);
}

TEST(WidgetsTree, OnDeletedFiresWhenAControlIsQueuedAndWhenItsParentDeletesIt)
{
    DeletionCounter counter;
    auto parent = std::make_unique<Controls::Base>(nullptr);
    auto* owned = new Controls::Base(parent.get());
    auto* queued = new Controls::Base(parent.get());
    owned->onDeleted.Add(&counter, &DeletionCounter::Count);
    queued->onDeleted.Add(&counter, &DeletionCounter::Count);

    // Queuing notifies at once, though the object itself lives on until its parent frees it.
    queued->DelayedDelete();
    EXPECT_EQ(counter.count, 1);

    parent.reset();
    // One from queuing, then one for each of the two children the parent deletes: the queued
    // control is reported a second time.
    EXPECT_EQ(counter.count, 3);
}

TEST(WidgetsTree, APlainDeleteTellsTheWatchersOnceAndNoControlIsToldTwiceByItsOwnDestructor)
{
    DeletionCounter counter;
    auto* alone = new Controls::Base(nullptr);
    alone->onDeleted.Add(&counter, &DeletionCounter::Count);
    delete alone;
    EXPECT_EQ(counter.count, 1) << "a control without parent";

    auto parent = std::make_unique<Controls::Base>(nullptr);
    auto* child = new Controls::Base(parent.get());
    auto* grandchild = new Controls::Base(child);
    auto* queued = new Controls::Base(parent.get());
    for (Controls::Base* control : {child, grandchild, queued})
        control->onDeleted.Add(&counter, &DeletionCounter::Count);
    queued->DelayedDelete();
    // Drops the notification from queuing, so that the numbers below come from destructors alone.
    counter.count = 0;

    // A plain delete must also take the child out of the parent's list; otherwise parent.reset()
    // would delete it again.
    delete child;
    EXPECT_EQ(counter.count, 2) << "a child and the grandchild it deletes";
    parent.reset();
    EXPECT_EQ(counter.count, 3) << "a queued control is told again only by its parent";
}

TEST(WidgetsTree, InvalidateChildrenReachesTheInnerPanelsChildren)
{
    Framed framed(nullptr);
    auto* child = new Controls::Base(&framed);
    auto* grandchild = new Controls::Base(child);
    // A layout pass clears the layout flags, so a flag seen later can only come from
    // InvalidateChildren.
    framed.RecurseLayout(nullptr);
    ASSERT_FALSE(grandchild->NeedsLayout());

    // Without recursion the call still has to step through the inner panel to reach child, but
    // stops before grandchild.
    framed.InvalidateChildren(false);
    EXPECT_TRUE(child->NeedsLayout());
    EXPECT_FALSE(grandchild->NeedsLayout());

    framed.InvalidateChildren(true);
    EXPECT_TRUE(grandchild->NeedsLayout());
}

TEST(WidgetsGeometry, MoveToKeepsARestrictedControlInsideItsParentAndMoveByDoesNot)
{
    Controls::Base parent(nullptr);
    parent.SetBounds(0, 0, 100, 100);
    parent.SetMargin(Margin(5, 5, 5, 5));
    auto* child = new Controls::Base(&parent);
    child->SetBounds(0, 0, 20, 20);
    child->SetPadding(Padding(2, 2, 2, 2));
    child->RestrictToParent(true);

    child->MoveTo(-10, 90);
    // The limits add the parent's margin and the child's padding. Left: 5 + 2 = 7, so -10 becomes
    // 7. Bottom: 100 - 20 - 5 - 2 = 73, so 90 becomes 73.
    EXPECT_EQ(child->GetBounds(), Rect(7, 73, 20, 20));

    child->MoveBy(-20, 30);
    // MoveBy adds to the clamped position without limits: 7 - 20 = -13 and 73 + 30 = 103.
    EXPECT_EQ(child->GetBounds(), Rect(-13, 103, 20, 20));

    child->RestrictToParent(false);
    child->MoveTo(-10, 90);
    EXPECT_EQ(child->GetBounds(), Rect(-10, 90, 20, 20));
}

TEST(WidgetsGeometry, EqualBoundsAreANoOpAnsweringFalse)
{
    BoundsCounter control(nullptr);
    ASSERT_TRUE(control.SetBounds(1, 2, 3, 4));
    ASSERT_EQ(control.changes, 1);

    // The return value says whether anything changed. Position and size setters follow the same
    // rule, and OnBoundsChanged stays silent when they answer false.
    EXPECT_FALSE(control.SetBounds(1, 2, 3, 4));
    EXPECT_FALSE(control.SetPos(1, 2));
    EXPECT_FALSE(control.SetSize(3, 4));
    EXPECT_EQ(control.changes, 1);

    EXPECT_TRUE(control.SetWidth(5));
    // Render bounds are local: the origin is 0, 0 whatever the position, and only the size
    // follows.
    EXPECT_EQ(control.GetRenderBounds(), Rect(0, 0, 5, 4));
}

TEST(WidgetsGeometry, CanvasAndLocalPositionsInvertThroughAnInnerPanel)
{
    Controls::Base root(nullptr);
    auto* framed = new Framed(&root);
    framed->SetPos(10, 20);
    framed->inner->SetPos(5, 18);
    auto* child = new Controls::Base(framed);
    child->SetPos(3, 4);

    // Each level adds its offset, the inner panel included: x is 1 + 3 + 5 + 10 = 19, y is 1 + 4 +
    // 18 + 20 = 43.
    EXPECT_EQ(child->LocalPosToCanvas(Point(1, 1)), Point(19, 43));
    EXPECT_EQ(child->CanvasPosToLocal(Point(19, 43)), Point(1, 1));
    // The decoration sits directly in the frame, so the inner panel's 5, 18 must not be added.
    EXPECT_EQ(framed->decoration->LocalPosToCanvas(Point()), Point(10, 20));
}

TEST(WidgetsGeometry, GetControlAtTriesTheLastChildFirstAndPassesThroughControlsWithoutMouseInput)
{
    Controls::Base root(nullptr);
    root.SetBounds(0, 0, 100, 100);
    auto* below = new Controls::Base(&root);
    below->SetBounds(10, 10, 50, 50);
    auto* above = new Controls::Base(&root);
    above->SetBounds(20, 20, 50, 50);
    auto* inAbove = new Controls::Base(above);
    inAbove->SetBounds(0, 0, 5, 5);

    EXPECT_EQ(root.GetControlAt(30, 30), above);
    // Coordinates become local on the way down: 21, 21 is 1, 1 inside above, which falls within
    // inAbove's 5 by 5.
    EXPECT_EQ(root.GetControlAt(21, 21), inAbove);
    EXPECT_EQ(root.GetControlAt(15, 15), below);
    // Right and bottom edges are exclusive: a width of 100 covers x from 0 to 99.
    EXPECT_EQ(root.GetControlAt(100, 5), nullptr);

    above->SetMouseInputEnabled(false);
    EXPECT_EQ(root.GetControlAt(30, 30), below);
    // Switching off mouse input affects only the control itself; its children can still be hit.
    // Hiding it, as below, takes the children out too.
    EXPECT_EQ(root.GetControlAt(21, 21), inAbove);
    above->Hide();
    EXPECT_EQ(root.GetControlAt(21, 21), below);

    // Nothing takes the point: the root without mouse input is invisible too.
    root.SetMouseInputEnabled(false);
    EXPECT_EQ(root.GetControlAt(90, 90), nullptr);
}

TEST(WidgetsGeometry, ChildrenSizeCountsVisibleChildrenWithTheirMargins)
{
    Controls::Base parent(nullptr);
    auto* a = new Controls::Base(&parent);
    a->SetBounds(5, 5, 10, 10);
    a->SetMargin(Margin(0, 3, 0, 2));
    auto* hidden = new Controls::Base(&parent);
    hidden->SetBounds(50, 50, 10, 10);
    hidden->Hide();

    // Position, size and margin add up: 5 + 10 + 2 = 17 across and 5 + 10 + 3 = 18 down. Had the
    // hidden child counted, both would be at least 60.
    EXPECT_EQ(parent.ChildrenSize(), Point(17, 18));
    EXPECT_TRUE(parent.SizeToChildren(true, false));
    // Only the width was asked for, so the height keeps the 10 a new control starts with.
    EXPECT_EQ(parent.GetBounds(), Rect(0, 0, 17, 10));
}

TEST(WidgetsMasters, ASlaveOfAButtonIsListedByItsTopLevelPanelAndHiddenWithIt)
{
    Controls::Base panel(nullptr);
    auto* button = new Controls::Base(&panel);
    EXPECT_EQ(button->GetMaster(), &panel);
    Controls::Base popup(nullptr);
    EXPECT_EQ(popup.GetMaster(), &popup);

    // The request is passed on to the button's master, so the popup ends up in the panel's list
    // and not the button's.
    button->AddSlave(&popup);

    EXPECT_TRUE(panel.IsSlave(&popup));
    EXPECT_EQ(button->NumSlaves(), 0u);
    EXPECT_EQ(popup.GetMaster(), &panel);

    panel.Hide();
    EXPECT_TRUE(popup.Hidden());
    panel.Show();
    EXPECT_FALSE(panel.Hidden());
    // Hiding carries over to slaves, showing does not; a popup has to be shown again on its own.
    EXPECT_TRUE(popup.Hidden());
}

TEST(WidgetsMasters, ASlaveAddedTwiceIsListedTwice)
{
    Controls::Base panel(nullptr);
    Controls::Base popup(nullptr);
    panel.AddSlave(&popup);
    panel.AddSlave(&popup);
    EXPECT_EQ(panel.NumSlaves(), 2u);

    // Queued for deletion, it leaves the list entirely.
    popup.DelayedDelete();
    EXPECT_EQ(panel.NumSlaves(), 0u);
    EXPECT_TRUE(popup.Hidden());
}

// Either side may go first; ASan reports any pointer left behind.
TEST(WidgetsMasters, DestroyingTheMasterOrTheSlaveUnlinksBoth)
{
    {
        auto panel = std::make_unique<Controls::Base>(nullptr);
        auto* button = new Controls::Base(panel.get());
        auto popup = std::make_unique<Controls::Base>(nullptr);
        button->AddSlave(popup.get());

        panel.reset();

        // The orphaned popup has no master at all, rather than becoming its own as a fresh
        // parentless control is. DelayedDelete below must cope with that null.
        EXPECT_EQ(popup->GetMaster(), nullptr);
        EXPECT_FALSE(popup->Hidden());
        popup->DelayedDelete();
    }
    {
        Controls::Base panel(nullptr);
        auto* button = new Controls::Base(&panel);
        auto popup = std::make_unique<Controls::Base>(nullptr);
        button->AddSlave(popup.get());
        // Listed twice on purpose: the popup's destructor has to remove both entries, not just the
        // first.
        button->AddSlave(popup.get());

        popup.reset();

        EXPECT_EQ(panel.NumSlaves(), 0u);
        // Hide walks the slave list, so a leftover entry would touch the freed popup here.
        panel.Hide();
    }
}

TEST(WidgetsMasters, AControlMovedOutOfItsMastersTreeForgetsTheMasterWhenItGoes)
{
    auto panel = std::make_unique<Controls::Base>(nullptr);
    auto* moved = new Controls::Base(panel.get());
    Controls::Base elsewhere(nullptr);
    moved->SetParent(&elsewhere);
    // SetParent leaves the master as it was, so the panel must clear this pointer in a control
    // that is no longer below it.
    ASSERT_EQ(moved->GetMaster(), panel.get());

    panel.reset();

    EXPECT_EQ(moved->GetMaster(), nullptr);
    moved->DelayedDelete();
}

TEST(WidgetsVisibility, HiddenReachesDownAndDeletedCountsAsHidden)
{
    Controls::Base root(nullptr);
    auto* child = new Controls::Base(&root);
    EXPECT_TRUE(child->Visible());

    root.Hide();
    // Hidden reports the control's own flag, while Visible also asks its ancestors.
    EXPECT_FALSE(child->Hidden());
    EXPECT_FALSE(child->Visible());

    root.Show();
    child->DelayedDelete();
    EXPECT_TRUE(child->IsDeleted());
    EXPECT_FALSE(child->Visible());
}

TEST(WidgetsSkin, AControlUsesTheNearestSkinAndWithoutOneGetsNull)
{
    // Controls hold skins by pointer without owning them; declared first, the skins are destroyed
    // after the tree.
    WidgetsTest::RecordingSkin skin, own;
    Controls::Base root(nullptr);
    auto* child = new Controls::Base(&root);
    auto* grandchild = new Controls::Base(child);

    EXPECT_EQ(grandchild->GetSkin(), nullptr);

    root.SetSkin(&skin);
    EXPECT_EQ(grandchild->GetSkin(), &skin);
    child->SetSkin(&own);
    EXPECT_EQ(grandchild->GetSkin(), &own);

    // The root already has this skin, so the call changes nothing even with the recursive flag,
    // and child keeps its own.
    root.SetSkin(&skin, true);
    EXPECT_EQ(grandchild->GetSkin(), &own);
    // Going through null makes both calls real changes, so the recursion runs and child's own skin
    // is replaced.
    root.SetSkin(nullptr, true);
    root.SetSkin(&skin, true);
    EXPECT_EQ(grandchild->GetSkin(), &skin);
}

TEST(WidgetsPointers, ADestroyedControlLeavesNoGlobalPointerToItself)
{
    auto control = std::make_unique<Controls::Base>(nullptr);
    control->SetToolTip(new Controls::Base(nullptr));
    HoveredControl = control.get();
    KeyboardFocus = control.get();
    MouseFocus = control.get();
    control->OnMouseEnter();
    // The global holds the control that owns the tooltip, not the tooltip control.
    ASSERT_EQ(ToolTip::g_ToolTip, control.get());

    control.reset();

    EXPECT_EQ(HoveredControl, nullptr);
    EXPECT_EQ(KeyboardFocus, nullptr);
    EXPECT_EQ(MouseFocus, nullptr);
    EXPECT_EQ(ToolTip::g_ToolTip, nullptr);
}

TEST(WidgetsToolTip, TheTooltipIsAHiddenChildShownOverTheControlOrItsParent)
{
    Controls::Base parent(nullptr);
    auto* tip = new Controls::Base(nullptr);
    // SetToolTip adopts the parentless tip, so from here on the parent frees it.
    parent.SetToolTip(tip);
    EXPECT_EQ(tip->GetParent(), &parent);
    EXPECT_TRUE(tip->Hidden());

    auto* child = new Controls::Base(&parent);
    child->OnMouseEnter();
    // The child has no tooltip, so the search climbs to the parent. Leaving the child must then
    // clear a global that names the parent.
    EXPECT_EQ(ToolTip::g_ToolTip, &parent);
    child->OnMouseLeave();
    EXPECT_EQ(ToolTip::g_ToolTip, nullptr);

    // Without a tooltip anywhere nothing is shown.
    Controls::Base lone(nullptr);
    lone.OnMouseEnter();
    EXPECT_EQ(ToolTip::g_ToolTip, nullptr);
}

TEST(WidgetsCursor, UpdateCursorHandsTheControlsCodeToThePlatform)
{
    Controls::Base control(nullptr);
    control.SetCursor(CursorType::Beam);
    control.UpdateCursor();
    EXPECT_EQ(Platform::GetCursor(), CursorType::Beam);
    // The cursor outlives the test, so it is put back for whatever runs next.
    Platform::SetCursor(CursorType::Normal);
}

TEST(WidgetsDragHooks, APackageIsMadeOnceAndADropAdoptsTheSource)
{
    Controls::Base root(nullptr);
    auto* source = new Controls::Base(&root);
    source->SetPos(10, 20);
    EXPECT_FALSE(source->DragAndDrop_Draggable());
    EXPECT_EQ(source->DragAndDrop_GetPackage(0, 0), nullptr);

    int payload = 0;
    source->DragAndDrop_SetPackage(true, "node", &payload);
    DragAndDrop::Package* package = source->DragAndDrop_GetPackage(0, 0);
    ASSERT_NE(package, nullptr);
    EXPECT_TRUE(source->DragAndDrop_Draggable());
    EXPECT_EQ(package->name, "node");
    EXPECT_EQ(package->userdata, &payload);
    source->DragAndDrop_SetPackage(false, "other");
    // A second call creates no new package, so pointers handed out earlier stay valid; only the
    // draggable flag is seen to change.
    EXPECT_EQ(source->DragAndDrop_GetPackage(0, 0), package);
    EXPECT_FALSE(source->DragAndDrop_Draggable());

    source->DragAndDrop_StartDragging(package, 14, 27);
    // The hold offset is the grab point in the source's local space: 14 - 10 = 4 and 27 - 20 = 7.
    EXPECT_EQ(package->holdoffset, Point(4, 7));
    EXPECT_EQ(package->drawcontrol, source);

    auto* target = new Controls::Base(&root);
    EXPECT_FALSE(target->DragAndDrop_CanAcceptPackage(package));
    // No real drag runs here, so the source is set by hand for HandleDrop. The drop succeeds
    // although CanAcceptPackage answered false: asking first is up to the caller.
    DragAndDrop::SourceControl = source;
    EXPECT_TRUE(target->DragAndDrop_HandleDrop(package, 0, 0));
    // Cleared before root frees the source, or the global would dangle into later tests.
    DragAndDrop::SourceControl = nullptr;
    EXPECT_EQ(source->GetParent(), target);
    EXPECT_TRUE(target->IsChild(source));
}
