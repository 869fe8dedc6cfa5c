// Resize handles drag the edges of their target, never below its minimum
// size; resizable controls carry two of them and keep inside their parent
// when asked to; a splitter bar is dragged inside its parent.
#include "HandlesTestSupport.h"

#include "widgets/Controls/ResizableControl.h"
#include "widgets/Controls/Resizer.h"
#include "widgets/Controls/Splitter.h"

#include <gtest/gtest.h>

using namespace Widgets;
using ControlsInternal::Resizer;

namespace {

class ResizerTest : public HandlesTest::HandlesFixture {
protected:
    // A resizable control at (x, y), 200 x 100, minimum 100 x 40.
    Controls::ResizableControl* MakeTarget(int x, int y)
    {
        auto* target = new Controls::ResizableControl(canvas);
        target->SetMinimumSize(Point(100, 40));
        target->SetBounds(x, y, 200, 100);
        // Listened to only after the bounds are set, so the log starts with what the handles do
        // and not with the set-up.
        log.Listen(target->onResize, "resize");
        return target;
    }

    HandlesTest::EventLog log;
};

// Counts the calls of the hook for derived classes, to be compared with the event that outside
// listeners get.
struct Counted : Controls::ResizableControl {
    using ResizableControl::ResizableControl;
    void OnResized() override { ++resized; }
    int resized = 0;
};

} // namespace

TEST_F(ResizerTest, TheCornerHandleResizesToThePointerAndItsHoldPointFollowsTheChangeDownToTheMinimum)
{
    auto* target = new Counted(canvas);
    target->SetMinimumSize(Point(100, 40));
    target->SetBounds(0, 0, 200, 100);
    log.Listen(target->onResize, "resize");
    // The handles get their place in the layout, so it has to run before their bounds mean
    // anything. The bottom one then lies at 100 - 16 = 84, and the corner one at 200 - 16 = 184
    // inside it.
    Draw();
    Resizer* corner = target->GetCornerHandle();
    EXPECT_EQ(target->GetBottomHandle()->GetBounds(), Rect(0, 84, 200, 16)) << "along the bottom";
    EXPECT_EQ(corner->GetParent(), target->GetBottomHandle());
    EXPECT_EQ(corner->GetBounds(), Rect(184, 0, 16, 16)) << "at the bottom's right end";

    MoveTo(190, 90);
    Press(true);
    EXPECT_EQ(MouseFocus, corner);
    EXPECT_EQ(corner->GetHoldPos(), Point(190, 90));
    MoveTo(140, 50);
    EXPECT_EQ(target->GetBounds(), Rect(0, 0, 150, 60));
    EXPECT_EQ(corner->GetHoldPos(), Point(140, 50));
    // This would take 150 off the width and 50 off the height, but the minimum allows only 50 and
    // 20. The hold point moves by what was really taken, from (140, 50) to (90, 30). If it
    // followed the pointer instead, the way back would make the target larger than the pointer's
    // place calls for.
    MoveTo(-10, 0);
    EXPECT_EQ(target->GetBounds(), Rect(0, 0, 100, 40)) << "stopped at the minimum";
    EXPECT_EQ(corner->GetHoldPos(), Point(90, 30));
    // Back out: the size follows the pointer from where the hold point is.
    MoveTo(150, 60);
    EXPECT_EQ(target->GetBounds(), Rect(0, 0, 160, 70));
    Press(false);
    MoveTo(300, 300);
    EXPECT_EQ(target->GetBounds(), Rect(0, 0, 160, 70)) << "released";
    EXPECT_EQ(log.entries.size(), 3u);
    // One call for each of the three moves while pressed, the one stopped at the minimum included.
    // Setting the bounds at the start and moving after the release add none.
    EXPECT_EQ(target->resized, 3);
}

TEST_F(ResizerTest, TheBottomHandleChangesOnlyTheHeight)
{
    auto* target = MakeTarget(0, 0);
    Draw();
    MoveTo(100, 90);
    Press(true);
    EXPECT_EQ(MouseFocus, target->GetBottomHandle());
    // The pointer also goes 80 to the left, which this handle ignores; only the 40 downwards
    // count.
    MoveTo(20, 130);
    EXPECT_EQ(target->GetBounds(), Rect(0, 0, 200, 140));
    Press(false);
}

TEST_F(ResizerTest, ALeftOrTopHandleMovesThatEdgeAndKeepsTheOppositeOneAtTheMinimum)
{
    struct Case {
        int dir;
        Point press, first;
        Rect afterFirst;
        Point second;
        Rect afterSecond;
    };
    // The left handle first moves 30 out, so the width grows from 200 to 230 and x drops to 20.
    // Dragged far to the right it stops at the minimum of 100, and x becomes 250 - 100 = 150,
    // since the right edge stays at 250. In the same way the bottom edge stays at 150, which gives
    // y 110 at the minimum height of 40.
    const Case cases[] = {
        {Pos::Left, {50, 60}, {20, 60}, {20, 50, 230, 100}, {200, 60}, {150, 50, 100, 100}},
        {Pos::Top, {60, 50}, {60, 30}, {50, 30, 200, 120}, {60, 200}, {50, 110, 200, 40}},
        {Pos::Left | Pos::Top, {50, 50}, {40, 45}, {40, 45, 210, 105}, {400, 400}, {150, 110, 100, 40}},
    };
    for (const Case& c : cases) {
        auto* target = MakeTarget(50, 50);
        auto* handle = new Resizer(canvas);
        handle->SetResizeDir(c.dir);
        handle->SetTarget(target);
        // The handle is a child of the canvas and not of its target, centred on the point of the
        // press. It does not move along with the edge, so the drag has to go on after the pointer
        // has left it.
        handle->SetBounds(c.press.x - 8, c.press.y - 8, 16, 16);
        log.Listen(handle->onResize, "handle");
        // Emptied for each case, as one log serves all three. What it then collects are the
        // handle's entries, one for each of the two moves.
        log.entries.clear();
        MoveTo(c.press.x, c.press.y);
        Press(true);
        MoveTo(c.first.x, c.first.y);
        EXPECT_EQ(target->GetBounds(), c.afterFirst) << c.dir;
        MoveTo(c.second.x, c.second.y);
        EXPECT_EQ(target->GetBounds(), c.afterSecond) << c.dir;
        Press(false);
        // The handle's event, then the target's: both per step.
        EXPECT_EQ(log.entries, (std::vector<std::string>{"handle", "handle"})) << c.dir;
        delete handle;
        delete target;
    }
}

TEST_F(ResizerTest, AHandleWithoutTargetOrPressIgnoresMoves)
{
    auto* target = MakeTarget(50, 50);
    auto* handle = new Resizer(canvas);
    handle->SetResizeDir(Pos::Right | Pos::Bottom);
    handle->SetBounds(242, 142, 16, 16);
    MoveTo(250, 150);
    Press(true);
    MoveTo(300, 200);
    Press(false);
    EXPECT_EQ(target->GetBounds(), Rect(50, 50, 200, 100)) << "no target";
    handle->SetTarget(target);
    // Called directly, because moving the pointer would not show whether the handle itself checks
    // for a press before it touches its target.
    handle->OnMouseMoved(300, 200, 50, 50);
    EXPECT_EQ(target->GetBounds(), Rect(50, 50, 200, 100)) << "not pressed";
}

TEST_F(ResizerTest, EachDirectionShowsItsPointer)
{
    struct Case {
        int dir;
        unsigned char cursor;
    };
    // Left and right give 8, top and bottom 12, and one side of each pair together 9, whichever
    // corner it is. Both sides of one pair, as in the last case, count like a single one.
    const Case cases[] = {
        {Pos::Left, 8},
        {Pos::Right, 8},
        {Pos::Top, 12},
        {Pos::Bottom, 12},
        {Pos::Left | Pos::Top, 9},
        {Pos::Right | Pos::Bottom, 9},
        {Pos::Right | Pos::Top, 9},
        {Pos::Left | Pos::Bottom, 9},
        {Pos::Left | Pos::Right, 8},
    };
    auto* handle = new Resizer(canvas);
    EXPECT_EQ(handle->GetResizeDir(), Pos::Left);
    EXPECT_EQ(handle->GetCursor(), 8);
    EXPECT_EQ(handle->GetBounds(), Rect(0, 0, 16, 16));
    for (const Case& c : cases) {
        handle->SetResizeDir(c.dir);
        EXPECT_EQ(handle->GetCursor(), c.cursor) << c.dir;
    }
    // The 8 expected here comes from the last case of the loop. If another case is added at the
    // end, this check has to change with it.
    handle->SetResizeDir(Pos::None);
    EXPECT_EQ(handle->GetCursor(), 8) << "no edge: the pointer stays";
}

TEST_F(ResizerTest, BoundsAreRaisedToTheMinimumAndWithClampMovementKeptInsideTheParent)
{
    struct Case {
        bool clamp;
        Rect asked;
        Rect got;
    };
    // In a parent of 300 x 200 the first case is moved from 250 to 300 - 100 = 200 and from -20 to
    // 0. A control larger than its parent keeps its size and stays at the top left. The minimum
    // holds with clamping or without, and the position limits use the raised size.
    const Case cases[] = {
        {true, {250, -20, 100, 50}, {200, 0, 100, 50}},
        {true, {-30, 190, 100, 50}, {0, 150, 100, 50}},
        {true, {10, 10, 50, 20}, {10, 10, 100, 40}},
        {true, {0, 0, 400, 300}, {0, 0, 400, 300}},
        {false, {250, -20, 100, 50}, {250, -20, 100, 50}},
    };
    auto* parent = new Controls::Base(canvas);
    parent->SetBounds(0, 0, 300, 200);
    for (const Case& c : cases) {
        auto* control = new Controls::ResizableControl(parent);
        control->SetMinimumSize(Point(100, 40));
        control->SetClampMovement(c.clamp);
        // The minimum and the clamp are set first, since both act at the moment the bounds are
        // set.
        control->SetBounds(c.asked);
        EXPECT_EQ(control->GetBounds(), c.got) << c.asked.x << "," << c.asked.y;
        delete control;
    }
    auto* plain = new Controls::ResizableControl(canvas);
    EXPECT_EQ(plain->GetMinimumSize(), Point(5, 5));
    EXPECT_FALSE(plain->GetClampMovement());
    plain->SetSize(1, 2);
    EXPECT_EQ(plain->GetBounds(), Rect(0, 0, 5, 5));
}

TEST_F(ResizerTest, DisablingResizingHidesTheHandlesAndPadsByAHandlesWidth)
{
    auto* control = MakeTarget(0, 0);
    control->DisableResizing();
    Resizer* bottom = control->GetBottomHandle();
    EXPECT_TRUE(bottom->Hidden());
    EXPECT_FALSE(bottom->GetMouseInputEnabled());
    EXPECT_FALSE(control->GetCornerHandle()->Visible()) << "hidden with the bottom one";
    EXPECT_EQ(control->GetPadding(), Padding(16, 16, 16, 16));
    // Lays the control out without its handles, so that the pointer reaches the control itself
    // where the corner handle used to be.
    Draw();
    MoveTo(195, 95);
    EXPECT_EQ(HoveredControl, control) << "no handle in the corner any more";
    Press(true);
    MoveTo(250, 150);
    Press(false);
    EXPECT_EQ(control->GetBounds(), Rect(0, 0, 200, 100));
}

TEST_F(ResizerTest, ASplitterIsDraggedInsideItsParentAndClampedAgainWhenTheParentShrinks)
{
    auto* parent = new Controls::Base(canvas);
    parent->SetBounds(0, 0, 200, 100);
    auto* splitter = new Controls::SplitterBar(parent);
    splitter->SetBounds(100, 0, 6, 100);
    log.Listen(splitter->onDragged, "dragged");
    Draw();
    ASSERT_EQ(skin.Of("Button").size(), 1u);
    EXPECT_TRUE(skin.Of("Button")[0].a) << "drawn pressed";
    EXPECT_FALSE(skin.Of("Button")[0].b);

    // The splitter is taken 3 pixels in, so the pointer at 150 puts it at 147. At 400 it stops at
    // 200 - 6 = 194. It is as tall as its parent, so the vertical part of the move has no room and
    // y stays 0.
    MoveTo(103, 50);
    Press(true);
    MoveTo(150, 50);
    EXPECT_EQ(splitter->GetBounds(), Rect(147, 0, 6, 100));
    MoveTo(400, 80);
    EXPECT_EQ(splitter->GetBounds(), Rect(194, 0, 6, 100)) << "inside its parent";
    Press(false);
    // The move that was stopped at the edge is told as well, so a listener should read the
    // splitter's position and not count on the distance moved.
    EXPECT_EQ(log.entries.size(), 2u);

    parent->SetSize(120, 100);
    // Asks for a new layout of the children, which is where the splitter is clamped again: 194 no
    // longer fits, and 120 - 6 = 114 is the last place that does.
    parent->InvalidateChildren();
    splitter->SetShouldDrawBackground(false);
    Draw();
    EXPECT_EQ(splitter->X(), 114);
    EXPECT_TRUE(skin.Of("Button").empty());
}
