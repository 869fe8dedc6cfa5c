// The dock layout: children placed one after the other in what their
// siblings left, Fill children last in what is left after all of them.
#include "WidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Widgets;

namespace {

// Bound to a control's onLayouted, it tells how many times that control was laid out.
struct LayoutCounter : Event::Handler {
    void Count(Controls::Base*) { ++count; }
    int count = 0;
};

// Needs no canvas and no skin: plain controls are laid out by calling RecurseLayout(nullptr) on a
// parent of 100 by 100, so each expected rectangle can be worked out by hand.
class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() { parent.SetBounds(0, 0, 100, 100); }

    Controls::Base* Child(int dock, Rect bounds, Margin margin = Margin())
    {
        // The child is made under parent, and its bounds supply the size that docking keeps: the
        // height for Top and Bottom, the width for Left and Right. The x and y matter only when it
        // is not docked.
        auto* child = new Controls::Base(&parent);
        child->SetBounds(bounds);
        child->SetMargin(margin);
        child->Dock(dock);
        return child;
    }

    Controls::Base parent{nullptr};
};

} // namespace

TEST_F(LayoutTest, OneDockedChildTakesItsPlaceAndLeavesTheRest)
{
    struct Case {
        const char* name;
        int dock;
        Rect bounds;
        Margin margin;
        Rect placed;
        Rect left;
    };
    // Margins are given as top, bottom, left, right. For Top with KeepWidth the child goes to x =
    // 3, y = 2 and the rest starts at 2 + 10 + 1 = 13. For Bottom it goes to 100 - 10 - 2 = 88,
    // and the top margin of 1 leaves 87 above it. Two sides at once both cut the area: 20 off the
    // left and 10 off the top.
    const Case cases[] = {
        {"right", Pos::Right, {7, 9, 20, 10}, Margin(0, 0, 2, 10), {78, 0, 20, 100}, {0, 0, 68, 100}},
        {"top keeping its width", Pos::Top | Pos::KeepWidth, {7, 9, 30, 10}, Margin(2, 1, 3, 0), {3, 2, 30, 10},
         {0, 13, 100, 87}},
        {"bottom", Pos::Bottom, {7, 9, 20, 10}, Margin(1, 2, 0, 0), {0, 88, 100, 10}, {0, 0, 100, 87}},
        {"top and left", Pos::Top | Pos::Left, {7, 9, 20, 10}, Margin(), {0, 0, 100, 90}, {20, 10, 80, 90}},
        {"left keeping its height", Pos::Left | Pos::KeepHeight, {7, 9, 20, 10}, Margin(1, 0, 0, 0),
         {0, 1, 20, 10}, {20, 0, 80, 100}},
        {"centred vertically", Pos::CenterV, {7, 9, 20, 10}, Margin(0, 0, 4, 0), {4, 0, 20, 10}, {0, 0, 100, 100}},
        {"not docked", Pos::None, {7, 9, 20, 10}, Margin(3, 3, 3, 3), {7, 9, 20, 10}, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controls::Base* child = Child(c.dock, c.bounds, c.margin);

        parent.RecurseLayout(nullptr);

        EXPECT_EQ(child->GetBounds(), c.placed);
        EXPECT_EQ(parent.GetInnerBounds(), c.left);
        // The next case has to start with the whole area, which a child left behind would have cut
        // down.
        delete child;
    }
}

TEST_F(LayoutTest, PaddingShrinksTheAreaBeforeAnyChild)
{
    // Top 1, bottom 2, left 3, right 4: the area is 100 - 3 - 4 = 93 wide and 100 - 1 - 2 = 97
    // high, and 87 of that height remains below the child.
    parent.SetPadding(Padding(1, 2, 3, 4));
    Controls::Base* child = Child(Pos::Top, {0, 0, 20, 10});

    parent.RecurseLayout(nullptr);

    EXPECT_EQ(child->GetBounds(), Rect(3, 1, 93, 10));
    EXPECT_EQ(parent.GetInnerBounds(), Rect(3, 11, 93, 87));
}

TEST_F(LayoutTest, FillTakesWhatTheOtherChildrenLeaveWhereverItIsListed)
{
    // Listed first on purpose, since it must still wait for the two docked children. Top takes 10
    // of the height, then Left 20 of the width, which leaves (20, 10, 80, 90). The second Fill
    // child gets the same area less its own margin of 1 on each side.
    Controls::Base* fill = Child(Pos::Fill, {0, 0, 5, 5});
    Child(Pos::Top, {0, 0, 20, 10});
    Child(Pos::Left, {0, 0, 20, 10});
    Controls::Base* second = Child(Pos::Fill, {0, 0, 5, 5}, Margin(1, 1, 1, 1));

    parent.RecurseLayout(nullptr);

    EXPECT_EQ(fill->GetBounds(), Rect(20, 10, 80, 90));
    EXPECT_EQ(second->GetBounds(), Rect(21, 11, 78, 88));
}

// A Fill child takes nothing away from the area, so the next one is given the whole of it again.
TEST_F(LayoutTest, TwoFillChildrenOverlapExactly)
{
    Controls::Base* first = Child(Pos::Fill, {});
    Controls::Base* second = Child(Pos::Fill, {});

    parent.RecurseLayout(nullptr);

    EXPECT_EQ(first->GetBounds(), Rect(0, 0, 100, 100));
    EXPECT_EQ(second->GetBounds(), first->GetBounds());
}

TEST_F(LayoutTest, AFillChildIsLaidOutTwiceAndAHiddenOneIsSizedButNotLaidOut)
{
    LayoutCounter shown, hidden;
    Controls::Base* fill = Child(Pos::Fill, {});
    Controls::Base* hiddenFill = Child(Pos::Fill, {});
    hiddenFill->Hide();
    fill->onLayouted.Add(&shown, &LayoutCounter::Count);
    hiddenFill->onLayouted.Add(&hidden, &LayoutCounter::Count);

    parent.RecurseLayout(nullptr);

    // Both runs come from one RecurseLayout of the parent, so a handler on a Fill child must bear
    // being called twice.
    EXPECT_EQ(shown.count, 2);
    EXPECT_EQ(hidden.count, 0);
    EXPECT_EQ(hiddenFill->GetBounds(), Rect(0, 0, 100, 100));
}

TEST_F(LayoutTest, AHiddenDockedChildIsSkippedAndTakesNoRoom)
{
    Controls::Base* hidden = Child(Pos::Top, {0, 0, 20, 10});
    hidden->Hide();
    Controls::Base* shown = Child(Pos::Top, {0, 0, 20, 10});

    parent.RecurseLayout(nullptr);

    // The hidden child keeps the width of 20 it was given, and the shown one starts at 0 instead
    // of 10.
    EXPECT_EQ(hidden->GetBounds(), Rect(0, 0, 20, 10));
    EXPECT_EQ(shown->GetBounds(), Rect(0, 0, 100, 10));
}

TEST_F(LayoutTest, LayoutReachesGrandchildrenAndClearsTheFlag)
{
    Controls::Base* child = Child(Pos::Fill, {});
    auto* grandchild = new Controls::Base(child);
    grandchild->SetSize(10, 10);
    grandchild->Dock(Pos::Bottom);
    ASSERT_TRUE(parent.NeedsLayout());

    parent.RecurseLayout(nullptr);

    EXPECT_FALSE(parent.NeedsLayout());
    // The width of 100 and the place at 100 - 10 = 90 come from the child's filled size, so a
    // control must get its bounds before its own children are laid out.
    EXPECT_EQ(grandchild->GetBounds(), Rect(0, 90, 100, 10));
}

TEST_F(LayoutTest, DockPaddingAndMarginAskTheParentForAnotherLayout)
{
    Controls::Base* child = Child(Pos::None, {});
    parent.RecurseLayout(nullptr);
    ASSERT_FALSE(parent.NeedsLayout());

    child->Dock(Pos::Top);
    EXPECT_TRUE(parent.NeedsLayout());
    // Clears the flag, so that the next three calls, which set the values already there, can be
    // seen to ask for nothing.
    parent.RecurseLayout(nullptr);

    child->Dock(Pos::Top);
    child->SetMargin(Margin());
    child->SetPadding(Padding());
    EXPECT_FALSE(parent.NeedsLayout());

    child->SetMargin(Margin(1, 0, 0, 0));
    EXPECT_TRUE(parent.NeedsLayout());
}
