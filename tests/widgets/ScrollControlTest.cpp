// The scroll control: which bars its content needs and where the inner panel
// lies, the wheel with its momentum, the scroll-to operations, clearing, and
// its canvas positions.
#include "ScrollTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Widgets;
using Controls::ScrollControl;

namespace {

class ScrollControlTest : public WidgetsTest::ScrollFixture {
protected:
    // A 100 x 100 scroll control at (100, 100) on the canvas.
    ScrollControl* MakeScroller()
    {
        auto* scroller = new ScrollControl(canvas);
        scroller->SetBounds(100, 100, 100, 100);
        return scroller;
    }
};

} // namespace

TEST_F(ScrollControlTest, TheContentDecidesTheBarsTheInnerPanelAndTheSizesTheBarsShow)
{
    enum Kind { Plain, Hidden, Deleting };
    struct Child {
        Rect bounds;
        Kind kind;
    };
    struct Case {
        const char* name;
        std::vector<Child> children;
        float verticalPixels; // SetVScroll after the first frame, when positive
        bool vertical;
        bool horizontal;
        Rect inner;
        float verticalContent, verticalView, horizontalContent, horizontalView;
        bool autoHideInactive;
    };
    const Case cases[] = {
        {"fits", {{{0, 0, 50, 50}, Plain}}, 0, false, false, {0, 0, 100, 100}, 100, 100, 100, 100, true},
        {"tall", {{{0, 0, 100, 300}, Plain}}, 0, true, false, {0, 0, 90, 300}, 300, 100, 90, 90, false},
        {"big", {{{0, 0, 300, 300}, Plain}}, 0, true, true, {0, 0, 300, 300}, 300, 90, 300, 90, false},
        {"tall at half", {{{0, 0, 100, 300}, Plain}}, 150, true, false, {0, -100, 90, 300}, 300, 100, 90, 90, false},
        {"wide at half",
         {{{0, 0, 150, 60}, Plain}},
         0,
         false,
         true,
         {0, 0, 150, 90},
         90,
         90,
         150,
         100,
         true},
        {"deleted child",
         {{{0, 0, 50, 50}, Plain}, {{0, 0, 100, 300}, Deleting}},
         0,
         false,
         false,
         {0, 0, 100, 100},
         100,
         100,
         100,
         100,
         true},
        {"hidden child", {{{0, 0, 100, 300}, Hidden}}, 0, true, false, {0, 0, 90, 300}, 300, 100, 90, 90, false},
        {"margins count", {{{0, 0, 80, 80}, Plain}}, 0, true, false, {0, 0, 90, 130}, 130, 100, 90, 90, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollControl* scroller = MakeScroller();
        std::vector<Controls::Base*> doomed;
        for (const Child& child : c.children) {
            Controls::Base* block = Block(scroller, child.bounds);
            if (child.kind == Hidden)
                block->Hide();
            if (child.kind == Deleting)
                doomed.push_back(block);
        }
        if (std::string(c.name) == "margins count")
            scroller->GetInnerPanel()->GetChildren().front()->SetMargin(Margin(0, 50, 0, 0));
        Frame();
        // Queued for deletion, but still in the panel when the bars are worked out.
        for (Controls::Base* block : doomed)
            block->DelayedDelete();
        if (c.verticalPixels > 0)
            scroller->SetVScroll(c.verticalPixels);
        scroller->UpdateScrollBars();

        const Controls::Base* inner = scroller->GetInnerPanel();
        EXPECT_EQ(inner->GetBounds(), c.inner);
        EXPECT_EQ(scroller->GetVScroll()->Hidden(), !c.vertical);
        EXPECT_EQ(scroller->GetVScroll()->IsDisabled(), !c.vertical);
        EXPECT_EQ(scroller->GetHScroll()->Hidden(), !c.horizontal);
        EXPECT_EQ(scroller->GetHScroll()->IsDisabled(), !c.horizontal);
        if (!c.vertical) {
            EXPECT_EQ(scroller->GetVScroll()->GetScrolledAmount(), 0.0f);
        }
        if (!c.horizontal) {
            EXPECT_EQ(scroller->GetHScroll()->GetScrolledAmount(), 0.0f);
        }
        EXPECT_EQ(scroller->GetVScroll()->GetContentSize(), c.verticalContent);
        EXPECT_EQ(scroller->GetVScroll()->GetViewableContentSize(), c.verticalView);
        EXPECT_EQ(scroller->GetHScroll()->GetContentSize(), c.horizontalContent);
        EXPECT_EQ(scroller->GetHScroll()->GetViewableContentSize(), c.horizontalView);
        EXPECT_EQ(scroller->GetAutoHideInactiveBars(), c.autoHideInactive);
        EXPECT_EQ(scroller->GetVScroll()->GetAutoHideInactiveBars(), c.autoHideInactive);
        EXPECT_EQ(scroller->GetHScroll()->GetAutoHideInactiveBars(), c.autoHideInactive);
        delete scroller;
    }
}

TEST_F(ScrollControlTest, TheBarsSitOnTheRightAndAtTheBottomOverTheInnerPanel)
{
    ScrollControl* scroller = MakeScroller();
    Block(scroller, Rect(0, 0, 300, 300));
    Frame();
    Frame();
    // Docked in the order they were made: the vertical bar takes the whole
    // height, the horizontal one what is left of the width.
    EXPECT_EQ(scroller->GetVScroll()->GetBounds(), Rect(90, 0, 10, 100));
    EXPECT_EQ(scroller->GetHScroll()->GetBounds(), Rect(0, 90, 90, 10));
    // The panel is drawn first and takes no pointer itself; the bars do.
    EXPECT_EQ(scroller->GetChildren().size(), 1u);
    EXPECT_EQ(scroller->NumChildren(), 3u);
    EXPECT_EQ(canvas->GetControlAt(195, 150), scroller->GetVScroll());
    EXPECT_EQ(canvas->GetControlAt(150, 150), scroller->GetInnerPanel()->GetChildren().front());
    Controls::Base* empty = MakeScroller();
    EXPECT_EQ(canvas->GetControlAt(150, 150), scroller->GetInnerPanel()->GetChildren().front());
    delete empty;
}

TEST_F(ScrollControlTest, TheWheelScrollsByTheNudgeAndBigStepsCarryOnForFourFramesMore)
{
    struct Case {
        int delta;
        std::vector<float> amounts; // after the wheel, then after each think
    };
    // 3000 of content in 100: a nudge of 30 pixels is 0.01.
    const Case cases[] = {
        {8000000, {0.49f, 0.49f, 0.49f}},
        {12000000, {0.485f, 0.485f}},
        {-8000000, {0.51f, 0.51f}},
        {24000000, {0.47f, 0.446f, 0.4268f, 0.41144f, 0.399152f, 0.3893216f, 0.3893216f, 0.3893216f}},
        {-24000000, {0.53f, 0.554f, 0.5732f, 0.58856f, 0.600848f, 0.6106784f, 0.6106784f}},
    };
    for (double gap : {1.0 / 60.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.delta << ", " << gap << " s a frame");
            ScrollControl* scroller = MakeScroller();
            Block(scroller, Rect(0, 0, 100, 3000));
            scroller->SetVScroll(1500);
            ASSERT_EQ(scroller->GetVScroll()->GetScrolledAmount(), 0.5f);

            EXPECT_TRUE(scroller->OnMouseWheeled(c.delta));
            EXPECT_NEAR(scroller->GetVScroll()->GetScrolledAmount(), c.amounts[0], 1e-5f);
            double now = 0.0;
            for (size_t think = 1; think < c.amounts.size(); ++think) {
                // Momentum decays per frame, however long the frame.
                clock.Set(now += gap);
                scroller->Think();
                EXPECT_NEAR(scroller->GetVScroll()->GetScrolledAmount(), c.amounts[think], 1e-5f) << think;
            }
            // The panel follows the bar.
            const float amount = scroller->GetVScroll()->GetScrolledAmount();
            EXPECT_EQ(scroller->GetInnerPanel()->Y(), static_cast<int>(amount * -2900.0f));
            delete scroller;
        }
    }
}

TEST_F(ScrollControlTest, TheWheelReachesTheScrollControlFromAHoveredRowAndIsTakenEvenWhenNothingMoves)
{
    ScrollControl* scroller = MakeScroller();
    Controls::Base* row = Block(scroller, Rect(0, 0, 80, 20));
    Frame();
    canvas->InputMouseMoved(110, 110, 0, 0);
    ASSERT_EQ(HoveredControl, row);
    EXPECT_TRUE(canvas->InputMouseWheel(-24000000));
    EXPECT_EQ(scroller->GetVScroll()->GetScrolledAmount(), 0.0f);
    EXPECT_EQ(scroller->GetInnerPanel()->Y(), 0);

    row->SetHeight(1000);
    scroller->UpdateScrollBars();
    EXPECT_TRUE(canvas->InputMouseWheel(-8000000));
    EXPECT_NEAR(scroller->GetVScroll()->GetScrolledAmount(), 0.03f, 1e-6f);
}

TEST_F(ScrollControlTest, SettingTheScrollStopsTheMomentum)
{
    ScrollControl* scroller = MakeScroller();
    Block(scroller, Rect(0, 0, 100, 3000));
    scroller->SetVScroll(1500);
    scroller->OnMouseWheeled(24000000);
    scroller->Think();
    ASSERT_NEAR(scroller->GetVScroll()->GetScrolledAmount(), 0.446f, 1e-5f);
    scroller->SetVScroll(1500);
    EXPECT_EQ(scroller->GetVerticalVelocity(), 0.0f);
    for (int think = 0; think < 5; ++think)
        scroller->Think();
    EXPECT_EQ(scroller->GetVScroll()->GetScrolledAmount(), 0.5f);

    // Without momentum a big step scrolls once.
    scroller->SetPhysical(false);
    scroller->OnMouseWheeled(24000000);
    scroller->Think();
    EXPECT_NEAR(scroller->GetVScroll()->GetScrolledAmount(), 0.47f, 1e-5f);
}

TEST_F(ScrollControlTest, WithVerticalScrollingOffTheWheelScrollsSidewaysWithoutMomentum)
{
    ScrollControl* scroller = MakeScroller();
    scroller->SetScroll(true, false);
    EXPECT_TRUE(scroller->GetVScroll()->Hidden());
    Block(scroller, Rect(0, 0, 3000, 100));
    scroller->SetHScroll(1500);
    ASSERT_EQ(scroller->GetHScroll()->GetScrolledAmount(), 0.5f);
    scroller->OnMouseWheeled(24000000);
    EXPECT_NEAR(scroller->GetHScroll()->GetScrolledAmount(), 0.47f, 1e-5f);
    EXPECT_EQ(scroller->GetVerticalVelocity(), 0.0f);
    scroller->Think();
    EXPECT_NEAR(scroller->GetHScroll()->GetScrolledAmount(), 0.47f, 1e-5f);

    // Neither way: the panel goes back to the start and stays, the wheel
    // is still taken.
    scroller->SetScroll(false, false);
    EXPECT_TRUE(scroller->OnMouseWheeled(-24000000));
    EXPECT_EQ(scroller->GetHScroll()->GetScrolledAmount(), 0.0f);
    EXPECT_EQ(scroller->GetInnerPanel()->X(), 0);
    EXPECT_EQ(scroller->GetVerticalVelocity(), 0.0f);
}

TEST_F(ScrollControlTest, TheScrollToOperationsMoveThePanelToTheEndsOnAllowedAxesOnly)
{
    struct Case {
        bool h, v;
        void (ScrollControl::*operation)();
        Point inner;
    };
    // 300 x 300 in 100 x 100 with both bars 10 thick: 210 to travel each way.
    const Case cases[] = {
        {true, true, &ScrollControl::ScrollToBottom, {0, -210}},
        {true, true, &ScrollControl::ScrollToRight, {-210, 0}},
        {true, false, &ScrollControl::ScrollToBottom, {0, 0}},
        {false, true, &ScrollControl::ScrollToRight, {0, 0}},
    };
    for (const Case& c : cases) {
        ScrollControl* scroller = MakeScroller();
        scroller->SetScroll(c.h, c.v);
        Block(scroller, Rect(0, 0, 300, 300));
        Frame();
        (scroller->*c.operation)();
        scroller->UpdateScrollBars();
        EXPECT_EQ(Point(scroller->GetInnerPanel()->X(), scroller->GetInnerPanel()->Y()), c.inner)
            << c.h << c.v << c.inner.x << "," << c.inner.y;
        delete scroller;
    }

    ScrollControl* scroller = MakeScroller();
    Block(scroller, Rect(0, 0, 300, 300));
    Frame();
    scroller->ScrollToBottom();
    scroller->ScrollToRight();
    scroller->SetHScroll(150);
    scroller->UpdateScrollBars();
    EXPECT_EQ(Point(scroller->GetInnerPanel()->X(), scroller->GetInnerPanel()->Y()), Point(-105, -210));
    scroller->ScrollToTop();
    scroller->ScrollToLeft();
    scroller->UpdateScrollBars();
    EXPECT_EQ(Point(scroller->GetInnerPanel()->X(), scroller->GetInnerPanel()->Y()), Point(0, 0));
}

TEST_F(ScrollControlTest, ADraggedThumbMovesThePanel)
{
    ScrollControl* scroller = MakeScroller();
    Block(scroller, Rect(0, 0, 100, 300));
    Frame();
    Frame();
    // Thumb 33 long at the top of the bar at canvas x 190..199.
    canvas->InputMouseMoved(195, 105, 0, 0);
    ASSERT_EQ(HoveredControl, scroller->GetVScroll()->GetBar());
    canvas->InputMouseButton(0, true);
    canvas->InputMouseMoved(195, 172, 0, 67);
    canvas->InputMouseButton(0, false);
    EXPECT_EQ(scroller->GetVScroll()->GetScrolledAmount(), 1.0f);
    Frame();
    EXPECT_EQ(scroller->GetInnerPanel()->Y(), -200);
}

TEST_F(ScrollControlTest, AChildsBoundsChangeIsWorkedOutAtTheNextThink)
{
    ScrollControl* scroller = MakeScroller();
    Block(scroller, Rect(0, 0, 100, 300));
    Frame();
    scroller->SetInnerSize(500, 500);
    EXPECT_EQ(scroller->GetInnerPanel()->GetBounds(), Rect(0, 0, 500, 500));
    scroller->Think();
    EXPECT_EQ(scroller->GetInnerPanel()->GetBounds(), Rect(0, 0, 90, 300));
}

TEST_F(ScrollControlTest, AtZeroHeightTheBarShowsNoThumbAndNothingScrolls)
{
    ScrollControl* scroller = MakeScroller();
    scroller->SetHeight(0);
    Block(scroller, Rect(0, 0, 100, 300));
    Frame();
    Frame();
    auto* bar = scroller->GetVScroll();
    EXPECT_EQ(bar->Height(), 0);
    EXPECT_TRUE(bar->GetBar()->Hidden());

    EXPECT_TRUE(scroller->OnMouseWheeled(-24000000));
    for (int think = 0; think < 5; ++think)
        scroller->Think();
    bar->NudgeDown(nullptr);
    scroller->ScrollToBottom();
    scroller->SetVScroll(200);
    Frame();
    EXPECT_EQ(bar->GetScrolledAmount(), 0.0f);
    EXPECT_EQ(bar->GetNudgeAmount(), 0.0f);
    EXPECT_EQ(scroller->GetInnerPanel()->Y(), 0);
    EXPECT_TRUE(bar->GetBar()->Hidden());

    // Empty and flat: no content to divide by.
    scroller->Clear();
    Frame();
    EXPECT_EQ(bar->GetContentSize(), 0.0f);
    EXPECT_EQ(bar->GetNudgeAmount(), 0.0f);
    EXPECT_TRUE(scroller->OnMouseWheeled(-24000000));
    scroller->Think();
    scroller->ScrollToBottom();
    EXPECT_EQ(bar->GetScrolledAmount(), 0.0f);
    EXPECT_EQ(scroller->GetInnerPanel()->GetBounds(), Rect(0, 0, 100, 0));
}

TEST_F(ScrollControlTest, ClearDeletesTheRowsAndKeepsTheBars)
{
    struct Watch : Event::Handler {
        void Gone(Controls::Base*) { ++count; }
        int count = 0;
    } watch;
    ScrollControl* scroller = MakeScroller();
    for (int row = 0; row < 3; ++row)
        Block(scroller, Rect(0, row * 100, 100, 100))->onDeleted.Add(&watch, &Watch::Gone);
    Frame();
    ASSERT_FALSE(scroller->GetVScroll()->Hidden());
    scroller->Clear();
    EXPECT_EQ(watch.count, 3);
    EXPECT_TRUE(scroller->GetInnerPanel()->GetChildren().empty());
    EXPECT_EQ(scroller->NumChildren(), 3u);
    Frame();
    EXPECT_TRUE(scroller->GetVScroll()->Hidden());
    // New rows go into the same panel.
    Block(scroller, Rect(0, 0, 100, 400));
    Frame();
    EXPECT_FALSE(scroller->GetVScroll()->Hidden());
}

TEST_F(ScrollControlTest, SettingsNoBehaviourReadsChangeNothing)
{
    auto layout = [&](bool set) {
        ScrollControl* scroller = MakeScroller();
        if (set) {
            scroller->SetAutoHideBars(true);
            scroller->SetMinHeight(500);
            scroller->SetMaxHeight(20);
        }
        Block(scroller, Rect(0, 0, 150, 300));
        Frame();
        scroller->OnMouseWheeled(-8000000);
        Frame();
        const Rect inner = scroller->GetInnerPanel()->GetBounds();
        const Rect bounds = scroller->GetBounds();
        const bool bars = scroller->GetVScroll()->Hidden() || scroller->GetHScroll()->Hidden();
        EXPECT_EQ(scroller->GetAutoHideBars(), set);
        EXPECT_EQ(scroller->GetMinHeight(), set ? 500 : 0);
        delete scroller;
        return std::tuple(inner, bounds, bars);
    };
    EXPECT_EQ(layout(true), layout(false));
}

TEST_F(ScrollControlTest, InAnotherControlsInnerPanelItsCanvasPositionLeavesOutThatPanelsOffset)
{
    auto* frame = new WidgetsTest::Framed(canvas);
    frame->SetBounds(100, 50, 300, 300);
    frame->inner->SetBounds(5, 20, 290, 270);
    auto* scroller = new ScrollControl(frame);
    scroller->SetBounds(10, 10, 100, 100);
    auto* plain = new Controls::Base(frame);
    plain->SetBounds(10, 10, 100, 100);
    ASSERT_EQ(scroller->GetActualParent(), frame->inner);

    EXPECT_EQ(scroller->LocalPosToCanvas(Point(1, 1)), Point(111, 61));
    EXPECT_EQ(plain->LocalPosToCanvas(Point(1, 1)), Point(116, 81));
    // A row inside it builds on the same position.
    Controls::Base* row = Block(scroller, Rect(0, 30, 50, 10));
    EXPECT_EQ(row->LocalPosToCanvas(Point()), Point(110, 90));
}
