// Pop-up windows: placement beside the target and on the canvas, following
// the target, the close button, deletion with the target, the title bar,
// focus, and the links a pop-up leaves on targets it had before.
#include "WidgetsTestSupport.h"

#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Widgets;

namespace {

// Counts the two events of a pop-up, so a test can tell a close that merely hides from one that
// also deletes. The listeners are added in the constructor, so it has to be made before the press
// or hide that it should count.
struct PopUpEvents : Event::Handler {
    explicit PopUpEvents(Controls::PopUpWindow* popUp)
    {
        popUp->onHidden.Add(this, &PopUpEvents::Hidden);
        popUp->onClosed.Add(this, &PopUpEvents::Closed);
    }
    void Hidden(Controls::Base*) { ++hidden; }
    void Closed(Controls::Base*) { ++closed; }
    int hidden = 0;
    int closed = 0;
};

// Keeps the arguments of each pop-up drawing call in call order. It draws nothing itself, so a
// test reads the height, direction and focus flag exactly as the control passed them.
struct PopUpSkin : WidgetsTest::RecordingSkin {
    struct Draw {
        Controls::Base* control;
        int topHeight;
        unsigned int direction;
        bool inFocus;
    };
    void DrawPopUpWindow(Controls::Base* control, int topHeight, unsigned int direction, bool inFocus) override
    {
        popUps.push_back({control, topHeight, direction, inFocus});
    }
    std::vector<Draw> popUps;
};

class PopUpWindowTest : public WidgetsTest::CanvasFixture {
protected:
    // Makes a plain control for a pop-up to point at. The bounds are relative to the given parent,
    // so a target inside a panel needs the panel's position added to get its place on the canvas.
    Controls::Base* Target(Controls::Base* parent, Rect bounds)
    {
        auto* target = new Controls::Base(parent);
        target->SetBounds(bounds);
        return target;
    }
    // Looks for the address among the canvas's direct children and never reads through the
    // pointer. That is why tests can still ask about a pop-up after a think has deleted it.
    bool OnCanvas(Controls::Base* control)
    {
        const auto& children = canvas->GetChildren();
        return std::find(children.begin(), children.end(), control) != children.end();
    }
};

TEST_F(PopUpWindowTest, PlacedBesideTheTargetAndKeptOnTheCanvas)
{
    struct Case {
        Rect target;
        int direction;
        Point size;
        Point expected;
    };
    // For {10, 10, 60, 20} with Left, x is 10 + 60 = 70 and y is 10 + 10 - 64 = -44, raised to 0.
    // With Top, a target at x 300 gives 300 + 30 - 64 = 266. The Bottom case would start at y 580,
    // but 580 + 128 passes 600, so it moves up to 472. At x 760 the centred 716 is pulled back to
    // 800 - 128 = 672.
    const Case cases[] = {
        // Right of the target, vertically centred, never above the top.
        {{10, 10, 60, 20}, Pos::Left, {128, 128}, {70, 0}},
        {{300, 300, 60, 20}, Pos::Left, {128, 128}, {360, 246}},
        // Over the target from its left edge on.
        {{300, 300, 60, 20}, Pos::Right, {128, 128}, {300, 246}},
        // Below, horizontally centred.
        {{300, 300, 60, 20}, Pos::Top, {128, 128}, {266, 320}},
        {{300, 560, 60, 20}, Pos::Bottom, {128, 128}, {266, 472}},
        {{760, 100, 40, 20}, Pos::Top, {128, 128}, {672, 120}},
        // Wider than the canvas: it ends at the right edge, so it starts left of it.
        {{10, 10, 60, 20}, Pos::Top, {900, 50}, {-100, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y << " direction " << c.direction);
        Controls::Base* target = Target(canvas, c.target);
        auto* popUp = new Controls::PopUpWindow(canvas);
        // The size is set before the target, because centring takes half of it and the limits at
        // the right and bottom edges take all of it. The check on width and height below shows
        // that placing moves the pop-up without shrinking it, even when it is 900 wide.
        popUp->SetSize(c.size.x, c.size.y);
        popUp->SetTarget(target, c.direction);
        EXPECT_EQ(Point(popUp->X(), popUp->Y()), c.expected);
        EXPECT_EQ(Point(popUp->Width(), popUp->Height()), c.size);
        EXPECT_EQ(canvas->GetChildren().back(), popUp);
        // Both controls go at the end of each case, so the next one starts with a canvas that
        // holds nothing left over from this one.
        delete popUp;
        delete target;
    }
}

TEST_F(PopUpWindowTest, TargetInsideAPanelIsPlacedInCanvasCoordinates)
{
    // The pop-up is a child of the canvas while its target sits in a panel, so both positions add
    // up. The target starts at (120, 230) on the canvas, its middle is at x 150, and half the
    // pop-up's 128 comes off, which gives (86, 250).
    Controls::Base* panel = Target(canvas, {100, 200, 300, 200});
    Controls::Base* target = Target(panel, {20, 30, 60, 20});
    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetTarget(target, Pos::Top);
    EXPECT_EQ(Point(popUp->X(), popUp->Y()), Point(100 + 20 + 30 - 64, 200 + 30 + 20));
}

TEST_F(PopUpWindowTest, FollowsTheTargetWhileShown)
{
    Controls::Base* target = Target(canvas, {300, 300, 60, 20});
    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetTarget(target, Pos::Top);
    canvas->DoThink();
    ASSERT_EQ(Point(popUp->X(), popUp->Y()), Point(266, 320));

    // Moving the target alone is enough: the next think places the pop-up again at 100 + 30 - 64 =
    // 66 and 100 + 20 = 120.
    target->SetPos(100, 100);
    canvas->DoThink();
    EXPECT_EQ(Point(popUp->X(), popUp->Y()), Point(66, 120));

    // While hidden the pop-up keeps its old place, even through a think. Show then places it at
    // once, with no think in between: 200 + 30 - 64 = 166 and 50 + 20 = 70.
    popUp->Hide();
    target->SetPos(200, 50);
    canvas->DoThink();
    EXPECT_EQ(Point(popUp->X(), popUp->Y()), Point(66, 120));

    popUp->Show();
    EXPECT_EQ(Point(popUp->X(), popUp->Y()), Point(166, 70));

    // Direction, size and docking place it again too.
    popUp->SetTargetDirection(Pos::Left);
    EXPECT_EQ(Point(popUp->X(), popUp->Y()), Point(260, 0));
    popUp->SetSize(40, 40);
    EXPECT_EQ(Point(popUp->X(), popUp->Y()), Point(260, 40));
    // Docking is refused: the dock stays None, and the think that follows would otherwise stretch
    // the pop-up over the canvas.
    popUp->Dock(Pos::Fill);
    EXPECT_EQ(popUp->GetDock(), Pos::None);
    canvas->DoThink();
    EXPECT_EQ(popUp->GetBounds(), Rect(260, 40, 40, 40));
}

TEST_F(PopUpWindowTest, ReusableCloseOnlyHides)
{
    Controls::Base* target = Target(canvas, {300, 300, 60, 20});
    auto* popUp = new Controls::PopUpWindow(canvas);
    PopUpEvents events(popUp);
    popUp->SetTarget(target, Pos::Top);
    // The link that lets a control hide its pop-up sits on the target's top-level control. Here
    // the target is a direct child of the canvas, so either of the two is accepted; the
    // retargeting test below pins it down with a panel in between.
    EXPECT_TRUE(canvas->IsSlave(popUp) || target->IsSlave(popUp));

    popUp->GetCloseButton()->OnPress();
    EXPECT_TRUE(popUp->Hidden());
    EXPECT_EQ(events.hidden, 1);
    EXPECT_EQ(events.closed, 0);
    // A hidden pop-up gives up its link but keeps its target, which is what lets the later Show
    // find its place again without another SetTarget.
    EXPECT_FALSE(target->IsSlave(popUp));
    canvas->DoThink();
    EXPECT_TRUE(OnCanvas(popUp));
    EXPECT_EQ(popUp->GetTarget(), target);

    // Every hide tells, a repeated one too.
    popUp->Hide();
    EXPECT_EQ(events.hidden, 2);
    // Centring would put x at 10 + 30 - 64 = -24, so the left edge of the canvas holds it at 0,
    // while y is 400 + 20.
    target->SetPos(10, 400);
    popUp->Show();
    EXPECT_EQ(Point(popUp->X(), popUp->Y()), Point(0, 420));
}

TEST_F(PopUpWindowTest, DeleteOnCloseGoesAfterTheNextThink)
{
    Controls::Base* target = Target(canvas, {300, 300, 60, 20});
    auto* popUp = new Controls::PopUpWindow(canvas);
    PopUpEvents events(popUp);
    popUp->SetDeleteOnClose(true);
    popUp->SetTarget(target, Pos::Top);

    // The press tells both events at once but only queues the deletion. The pop-up is still a
    // child here and goes in the think below, so its pointer may only be compared from then on.
    popUp->GetCloseButton()->OnPress();
    EXPECT_EQ(events.hidden, 1);
    EXPECT_EQ(events.closed, 1);
    EXPECT_TRUE(OnCanvas(popUp));
    canvas->DoThink();
    EXPECT_FALSE(OnCanvas(popUp));
    // The target lives on without links to it.
    target->Hide();
    target->SetPos(5, 5);
    canvas->DoThink();
}

TEST_F(PopUpWindowTest, TargetDeletedTakesThePopUpOnlyWhenItDeletesOnClose)
{
    for (bool deleteOnClose : {false, true}) {
        SCOPED_TRACE(deleteOnClose);
        Controls::Base* panel = Target(canvas, {0, 0, 400, 400});
        Controls::Base* target = Target(panel, {300, 300, 60, 20});
        auto* popUp = new Controls::PopUpWindow(canvas);
        popUp->SetDeleteOnClose(deleteOnClose);
        popUp->SetTarget(target, Pos::Top);

        // The target is queued and goes in the think. A reusable pop-up then stays visible with a
        // null target, while one that deletes on close goes in that same think.
        target->DelayedDelete();
        canvas->DoThink();
        EXPECT_EQ(OnCanvas(popUp), !deleteOnClose);
        if (!deleteOnClose) {
            EXPECT_EQ(popUp->GetTarget(), nullptr);
            EXPECT_FALSE(popUp->Hidden());
            // Only the surviving pop-up is deleted by hand. In the other round the think has
            // already done it, and a second delete would free it twice.
            delete popUp;
        }
        delete panel;
    }
}

TEST_F(PopUpWindowTest, ShowTitleTrueHidesTheTitleBar)
{
    auto* popUp = new Controls::PopUpWindow(canvas);
    Controls::Base* titleBar = popUp->GetTitleBar();
    Controls::Base* close = popUp->GetCloseButton();
    EXPECT_EQ(close->GetName(), "closeButton");
    EXPECT_EQ(popUp->GetTitleBar()->FindChildByName("closeButton"), close);

    popUp->SetShowTitle(false);
    EXPECT_TRUE(titleBar->Visible());
    EXPECT_TRUE(close->Visible());
    popUp->SetShowTitle(true);
    EXPECT_FALSE(titleBar->Visible());
    EXPECT_FALSE(close->Visible());

    // The bar has to be visible again before closable is tried, since with the bar hidden the
    // close button is not visible whatever that flag says.
    popUp->SetShowTitle(false);
    popUp->SetClosable(false);
    EXPECT_FALSE(close->Visible());
    popUp->SetClosable(true);
    EXPECT_TRUE(close->Visible());
}

TEST_F(PopUpWindowTest, TitleNamesThePopUpAndChildrenGoBelowIt)
{
    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetPos(100, 100);
    popUp->SetTitle("Nodes");
    EXPECT_EQ(popUp->GetTitle()->GetText(), "Nodes");
    EXPECT_EQ(popUp->GetName(), "Nodes");
    EXPECT_EQ(canvas->FindChildByName("Nodes"), popUp);

    // The child is created with the pop-up as parent but ends up in an inner panel under the title
    // bar. The offsets checked below are therefore those of the panel, not of the pop-up's own
    // corner.
    auto* child = new Controls::Base(popUp);
    child->Dock(Pos::Fill);
    EXPECT_NE(child->GetParent(), popUp->GetTitleBar());
    canvas->DoThink();
    // The pop-up is 128 wide with 15 kept free on each side, which leaves 98 for the bar. The
    // button is 13 square at the bar's right end, so its x is 98 - 13 = 85.
    EXPECT_EQ(popUp->GetTitleBar()->GetBounds(), Rect(15, 15, 98, 15));
    EXPECT_EQ(popUp->GetCloseButton()->GetBounds(), Rect(85, 2, 13, 13));
    // The inner panel below the title bar, padded 3 at the top and 15 elsewhere.
    EXPECT_EQ(child->LocalPosToCanvas(), Point(100 + 15, 100 + 30 + 3));
    // The child fills what is left: 98 wide, and 128 - 30 - 3 - 15 = 80 high.
    EXPECT_EQ(Point(child->Width(), child->Height()), Point(128 - 30, 128 - 30 - 3 - 15));
}

TEST_F(PopUpWindowTest, RendersAsABubbleInItsDirection)
{
    PopUpSkin popUpSkin;
    popUpSkin.SetRender(&renderer);
    canvas->SetSkin(&popUpSkin, true);
    Controls::Base* target = Target(canvas, {300, 300, 60, 20});
    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetTarget(target, Pos::Top);
    canvas->DoThink();
    canvas->RenderCanvas();
    ASSERT_EQ(popUpSkin.popUps.size(), 1u);
    EXPECT_EQ(popUpSkin.popUps[0].control, popUp);
    EXPECT_EQ(popUpSkin.popUps[0].topHeight, 15);
    EXPECT_EQ(popUpSkin.popUps[0].direction, unsigned(Pos::Top));
    EXPECT_TRUE(popUpSkin.popUps[0].inFocus);
    // The fixture's skin goes back on before the test returns, because the canvas outlives the
    // local skin and would keep a pointer to a destroyed object.
    canvas->SetSkin(&skin, true);
}

TEST_F(PopUpWindowTest, FocusStaysWithATargetThatHoldsIt)
{
    auto* box = new Controls::TextBox(canvas);
    box->SetBounds(300, 300, 100, 20);
    box->Focus();
    ASSERT_EQ(KeyboardFocus, box);

    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetTarget(box, Pos::Top);
    popUp->Show();
    // Even an explicit Focus on the pop-up leaves the keys with the text box, because the box is
    // the target and holds them. A user can thus go on typing while the pop-up is open.
    popUp->Focus();
    EXPECT_EQ(KeyboardFocus, box);

    // Opened from anything else it takes the focus.
    auto* other = new Controls::Base(canvas);
    popUp->SetTarget(other, Pos::Top);
    popUp->Focus();
    EXPECT_EQ(KeyboardFocus, popUp);
}

TEST_F(PopUpWindowTest, OnTopWhenFrontMostPopUpOfItsParent)
{
    auto* first = new Controls::PopUpWindow(canvas);
    auto* second = new Controls::PopUpWindow(canvas);
    // A plain control is added last and so lies in front of both pop-ups. It does not count, as
    // only pop-ups among the siblings are compared. Touch then moves the first one to the end of
    // the list, which makes it the front one.
    new Controls::Base(canvas);
    EXPECT_TRUE(second->IsOnTop());
    EXPECT_FALSE(first->IsOnTop());
    first->Touch();
    EXPECT_EQ(canvas->GetChildren().back(), first);
    EXPECT_TRUE(first->IsOnTop());
    EXPECT_FALSE(second->IsOnTop());
}

TEST_F(PopUpWindowTest, RetargetingLeavesNoLinksOnTheFormerTarget)
{
    Controls::Base* p1 = Target(canvas, {0, 0, 200, 200});
    Controls::Base* p2 = Target(canvas, {300, 0, 200, 200});
    Controls::Base* a = Target(p1, {10, 10, 60, 20});
    Controls::Base* b = Target(p2, {10, 10, 60, 20});
    auto* popUp = new Controls::PopUpWindow(canvas);
    // Deleting on close makes leftovers show: a link still held by the former target would take
    // the pop-up along when that target is deleted further down.
    popUp->SetDeleteOnClose(true);

    popUp->SetTarget(a, Pos::Top);
    // The link is kept by the panel under the canvas, not by the target itself, so a switch
    // between panels has to take it off one and put it on the other.
    EXPECT_TRUE(p1->IsSlave(popUp));
    popUp->SetTarget(b, Pos::Top);
    EXPECT_FALSE(p1->IsSlave(popUp));
    EXPECT_TRUE(p2->IsSlave(popUp));

    // The former target's layout and deletion leave it alone.
    a->SetPos(100, 100);
    canvas->DoThink();
    EXPECT_EQ(Point(popUp->X(), popUp->Y()), Point(300 + 10 + 30 - 64, 10 + 20));
    a->DelayedDelete();
    canvas->DoThink();
    EXPECT_EQ(popUp->GetTarget(), b);
    EXPECT_TRUE(OnCanvas(popUp));

    // Hiding the new target's top-level control hides it, the former's not.
    p2->Hide();
    EXPECT_TRUE(popUp->Hidden());
    p2->Show();
    popUp->Show();
    // The pop-up is deleted while shown, and then both panels are hidden. Hiding goes through the
    // links, so one left on either panel would lead to freed memory.
    delete popUp;
    p1->Hide();
    p2->Hide();
}

TEST_F(PopUpWindowTest, ClosedPopUpIsOffItsTopLevelControlsList)
{
    Controls::Base* p1 = Target(canvas, {0, 0, 200, 200});
    Controls::Base* a = Target(p1, {10, 10, 60, 20});
    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetDeleteOnClose(true);
    popUp->SetTarget(a, Pos::Top);
    ASSERT_TRUE(p1->IsSlave(popUp));
    popUp->GetCloseButton()->OnPress();
    // The link has to be gone right after the press, before the think deletes the pop-up.
    // Otherwise the panel could hide it in the gap, or reach for it afterwards.
    EXPECT_FALSE(p1->IsSlave(popUp));
    canvas->DoThink();
    p1->Hide();
}

} // namespace
