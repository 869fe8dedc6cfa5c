// Scroll bars: the thumb's length and place, paging on the track, dragging
// the thumb, who hears of a move, and the thumb fading once the pointer has
// left the bar.
#include "ScrollTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Widgets;
using Controls::BaseScrollBar;
using Controls::HorizontalScrollBar;
using Controls::VerticalScrollBar;

namespace {

struct MoveCount : Event::Handler {
    void Moved(Controls::Base*) { ++count; }
    int count = 0;
};

class ScrollBarTest : public WidgetsTest::ScrollFixture {
protected:
    // A bar 10 thick and 100 long at (200, 100) on the canvas, laid out.
    BaseScrollBar* MakeBar(bool horizontal, float content, float viewable)
    {
        BaseScrollBar* bar = horizontal ? static_cast<BaseScrollBar*>(new HorizontalScrollBar(canvas))
                                        : static_cast<BaseScrollBar*>(new VerticalScrollBar(canvas));
        bar->SetBounds(200, 100, horizontal ? 100 : 10, horizontal ? 10 : 100);
        bar->SetContentSize(content);
        bar->SetViewableContentSize(viewable);
        bar->onBarMoved.Add(&moves, &MoveCount::Moved);
        Frame();
        return bar;
    }

    // The canvas point at a distance along a bar made by MakeBar, mid-thickness.
    static Point Along(bool horizontal, int at) { return horizontal ? Point(200 + at, 105) : Point(205, 100 + at); }

    MoveCount moves;
};

} // namespace

TEST_F(ScrollBarTest, TheThumbShowsTheViewsShareOfTheTrackButNeverLessThanTwiceTheThickness)
{
    struct Case {
        float content;
        float viewable;
        int length; // 0: hidden
    };
    const Case cases[] = {
        {1000, 50, 20}, {100, 100, 0}, {300, 100, 33}, {200, 150, 75}, {100, 400, 0},
        // Nothing to scroll: no thumb, and no division by the empty content.
        {0, 100, 0}, {0, 0, 0},
    };
    for (bool horizontal : {false, true}) {
        for (const Case& c : cases) {
            BaseScrollBar* bar = MakeBar(horizontal, c.content, c.viewable);
            SCOPED_TRACE(testing::Message() << (horizontal ? "horizontal " : "vertical ") << c.viewable << " of "
                                            << c.content);
            EXPECT_EQ(bar->GetBar()->Hidden(), c.length == 0);
            if (c.length) {
                EXPECT_EQ(bar->GetBarSize(), c.length);
                const Controls::Base* thumb = bar->GetBar();
                EXPECT_EQ(horizontal ? thumb->Height() : thumb->Width(), 10);
            }
            EXPECT_EQ(bar->GetScrolledAmount(), 0.0f);
            delete bar;
        }
    }
}

TEST_F(ScrollBarTest, AReleaseBesideTheThumbPagesByOneViewAndOneOnTheThumbDoesNot)
{
    struct Case {
        int pressAt;
        int releaseAt;
        bool disabled;
        float amount;
    };
    // The thumb, 33 long, sits at 33 for the amount 0.5.
    const Case cases[] = {
        {10, 10, false, 0.5f - 1.0f / 3.0f},
        {90, 90, false, 0.5f + 1.0f / 3.0f},
        // Pressed on the track, let go over the thumb.
        {90, 50, false, 0.5f},
        {10, 40, false, 0.5f},
        {10, 10, true, 0.5f},
    };
    for (bool horizontal : {false, true}) {
        for (const Case& c : cases) {
            BaseScrollBar* bar = MakeBar(horizontal, 300, 100);
            bar->SetDisabled(c.disabled);
            ASSERT_TRUE(bar->SetScrolledAmount(0.5f, true));
            const Controls::Base* thumb = bar->GetBar();
            ASSERT_EQ(horizontal ? thumb->X() : thumb->Y(), 33);

            const Point press = Along(horizontal, c.pressAt);
            canvas->InputMouseMoved(press.x, press.y, 0, 0);
            canvas->InputMouseButton(0, true);
            EXPECT_TRUE(bar->IsDepressed());
            EXPECT_EQ(MouseFocus, bar);
            const Point release = Along(horizontal, c.releaseAt);
            canvas->InputMouseMoved(release.x, release.y, 0, 0);
            canvas->InputMouseButton(0, false);

            SCOPED_TRACE(testing::Message() << (horizontal ? "horizontal " : "vertical ") << c.pressAt << " to "
                                            << c.releaseAt);
            EXPECT_NEAR(bar->GetScrolledAmount(), c.amount, 1e-5f);
            EXPECT_FALSE(bar->IsDepressed());
            EXPECT_EQ(MouseFocus, nullptr);
            // Unpressed, a nudge is the bar's nudge amount again.
            EXPECT_NEAR(bar->GetNudgeAmount(), 20.0f / 300.0f, 1e-6f);
            delete bar;
        }
    }
}

TEST_F(ScrollBarTest, TheVerticalTrackIgnoresClicksWhenTheViewIsOverTwiceTheContentAndInactiveBarsHide)
{
    struct Case {
        bool horizontal;
        bool autoHideInactive;
        float viewable;
        bool taken;
    };
    const Case cases[] = {
        {false, true, 250, false}, {false, true, 200, true}, {false, false, 250, true}, {true, true, 250, true},
    };
    for (const Case& c : cases) {
        BaseScrollBar* bar = MakeBar(c.horizontal, 100, c.viewable);
        bar->SetAutoHideInactiveBars(c.autoHideInactive);
        bar->OnMouseClickLeft(Along(c.horizontal, 50).x, Along(c.horizontal, 50).y, true);
        EXPECT_EQ(bar->IsDepressed(), c.taken) << c.horizontal << c.autoHideInactive << c.viewable;
        EXPECT_EQ(MouseFocus == bar, c.taken);
        MouseFocus = nullptr;
        delete bar;
    }
}

TEST_F(ScrollBarTest, DraggingTheThumbScrollsAndOnlyTheVerticalBarTellsOfMovesItWasToldToMake)
{
    for (bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        BaseScrollBar* bar = MakeBar(horizontal, 300, 100);
        moves.count = 0;

        // Told to move: the vertical bar tells, the horizontal one does not.
        ASSERT_TRUE(bar->SetScrolledAmount(0.25f, true));
        EXPECT_EQ(moves.count, horizontal ? 0 : 1);
        ASSERT_TRUE(bar->SetScrolledAmount(0.0f, true));
        moves.count = 0;

        // The thumb, 33 long at 0, grabbed 10 into it and pulled 33 on.
        const Point grab = Along(horizontal, 10);
        canvas->InputMouseMoved(grab.x, grab.y, 0, 0);
        canvas->InputMouseButton(0, true);
        ASSERT_EQ(MouseFocus, bar->GetBar());
        const Point pulled = Along(horizontal, 43);
        canvas->InputMouseMoved(pulled.x, pulled.y, 0, 0);
        // The thumb's place less the bar's thickness.
        EXPECT_EQ(bar->GetBarPos(), 33 - 10);
        EXPECT_NEAR(bar->GetScrolledAmount(), 33.0f / 67.0f, 1e-6f);
        EXPECT_GE(moves.count, 1);

        // Past the end the thumb stops at the track's end.
        const Point far = Along(horizontal, 400);
        canvas->InputMouseMoved(far.x, far.y, 0, 0);
        EXPECT_EQ(bar->GetScrolledAmount(), 1.0f);
        canvas->InputMouseButton(0, false);
        EXPECT_EQ(MouseFocus, nullptr);
        delete bar;
    }
}

TEST_F(ScrollBarTest, AmountsAreClampedAndAChangedOneMovesTheThumbOnlyWhenForced)
{
    BaseScrollBar* bar = MakeBar(false, 300, 100);
    const Controls::Base* thumb = bar->GetBar();
    EXPECT_TRUE(bar->SetScrolledAmount(2.0f, true));
    EXPECT_EQ(bar->GetScrolledAmount(), 1.0f);
    EXPECT_EQ(thumb->Y(), 67);
    EXPECT_FALSE(bar->SetScrolledAmount(1.5f, true));
    EXPECT_TRUE(bar->SetScrolledAmount(-1.0f, true));
    EXPECT_EQ(bar->GetScrolledAmount(), 0.0f);
    EXPECT_EQ(thumb->Y(), 0);
    EXPECT_TRUE(bar->SetScrolledAmount(0.5f, false));
    EXPECT_EQ(thumb->Y(), 0);
    EXPECT_TRUE(bar->SetScrolledAmount(std::nanf(""), true));
    EXPECT_EQ(bar->GetScrolledAmount(), 0.0f);
}

TEST_F(ScrollBarTest, WithNoContentOrNoTrackNudgesDoNothingAndTheAmountStaysZero)
{
    struct Case {
        bool horizontal;
        float content;
        int length;
    };
    const Case cases[] = {{false, 0, 100}, {true, 0, 100}, {false, 300, 0}, {true, 300, 0}};
    for (const Case& c : cases) {
        BaseScrollBar* bar = MakeBar(c.horizontal, c.content, 100);
        bar->SetSize(c.horizontal ? c.length : 10, c.horizontal ? 10 : c.length);
        Frame();
        SCOPED_TRACE(testing::Message() << c.horizontal << " content " << c.content << " track " << c.length);
        EXPECT_TRUE(bar->GetBar()->Hidden());
        EXPECT_EQ(bar->GetNudgeAmount(), 0.0f);
        if (c.horizontal)
            static_cast<HorizontalScrollBar*>(bar)->NudgeRight(nullptr);
        else
            static_cast<VerticalScrollBar*>(bar)->NudgeDown(nullptr);
        bar->SetScrolledAmount(0.5f, true);
        EXPECT_EQ(bar->GetScrolledAmount(), 0.0f);
        EXPECT_EQ(bar->CalculateScrolledAmount(), 0.0f);
        delete bar;
    }
}

TEST_F(ScrollBarTest, AThumbLeftAloneFadesByFivePercentAFrameAndGoesAtOnePercent)
{
    BaseScrollBar* bar = MakeBar(false, 300, 100);
    auto* thumb = bar->GetBar();

    // Over the track below the thumb, then away.
    canvas->InputMouseMoved(205, 190, 0, 0);
    ASSERT_EQ(HoveredControl, bar);
    EXPECT_EQ(bar->GetHoverLevel(), 1.0f);
    EXPECT_FALSE(thumb->IsFading());
    Frame();
    canvas->InputMouseMoved(600, 500, 0, 0);
    EXPECT_EQ(bar->GetHoverLevel(), 0.0f);
    EXPECT_TRUE(thumb->IsFading());

    for (int frame = 1; frame <= 89; ++frame)
        Frame();
    EXPECT_FALSE(thumb->Hidden());
    ASSERT_FALSE(skin.thumbs.empty());
    EXPECT_NEAR(skin.thumbs.back().fade, std::pow(0.95f, 89.0f), 1e-4f);
    EXPECT_GT(skin.thumbs.back().fade, 0.01f);
    Frame();
    EXPECT_TRUE(thumb->Hidden());
    skin.thumbs.clear();
    Frame();
    EXPECT_TRUE(skin.thumbs.empty());

    // Scrolled meanwhile, the bar brings the thumb back at full strength
    // (fading again at once).
    ASSERT_TRUE(bar->SetScrolledAmount(0.5f, true));
    Frame();
    EXPECT_FALSE(thumb->Hidden());
    ASSERT_FALSE(skin.thumbs.empty());
    EXPECT_EQ(skin.thumbs.back().fade, 0.95f);
    for (int frame = 1; frame <= 90; ++frame)
        Frame();
    ASSERT_TRUE(thumb->Hidden());

    // Back over the track: the thumb is there at full strength and stays.
    canvas->InputMouseMoved(205, 190, 0, 0);
    EXPECT_FALSE(thumb->Hidden());
    EXPECT_EQ(thumb->GetFadeLevel(), 1.0f);
    for (int frame = 0; frame < 100; ++frame)
        Frame();
    ASSERT_FALSE(skin.thumbs.empty());
    EXPECT_EQ(skin.thumbs.back().fade, 1.0f);
    EXPECT_TRUE(skin.thumbs.back().barHovered);
    EXPECT_FALSE(skin.thumbs.back().horizontal);
    EXPECT_EQ(skin.trackFades.back(), 1.0f);
}

TEST_F(ScrollBarTest, AHeldOrHoveredThumbDoesNotFade)
{
    BaseScrollBar* bar = MakeBar(true, 300, 100);
    auto* thumb = bar->GetBar();
    thumb->SetFading(true);

    // Hovered: the pointer lies on the thumb itself.
    canvas->InputMouseMoved(Along(true, 10).x, Along(true, 10).y, 0, 0);
    ASSERT_EQ(HoveredControl, thumb);
    for (int frame = 0; frame < 100; ++frame)
        Frame();
    EXPECT_EQ(thumb->GetFadeLevel(), 1.0f);

    // Held, with the pointer dragged far outside.
    canvas->InputMouseButton(0, true);
    canvas->InputMouseMoved(700, 500, 0, 0);
    const float afterMove = thumb->GetFadeLevel();
    for (int frame = 0; frame < 100; ++frame)
        Frame();
    EXPECT_EQ(thumb->GetFadeLevel(), afterMove);
    EXPECT_FALSE(thumb->Hidden());
    ASSERT_FALSE(skin.thumbs.empty());
    EXPECT_TRUE(skin.thumbs.back().depressed);
    EXPECT_TRUE(skin.thumbs.back().horizontal);
    canvas->InputMouseButton(0, false);
}

TEST_F(ScrollBarTest, AShrunkenBarClampsItsThumbAgain)
{
    for (bool horizontal : {false, true}) {
        BaseScrollBar* bar = MakeBar(horizontal, 300, 100);
        ASSERT_TRUE(bar->SetScrolledAmount(1.0f, true));
        const Controls::Base* thumb = bar->GetBar();
        ASSERT_EQ(horizontal ? thumb->X() : thumb->Y(), 67);
        bar->SetSize(horizontal ? 50 : 10, horizontal ? 10 : 50);
        Frame();
        // 20 long now, at the end of a 50-pixel track.
        EXPECT_EQ(bar->GetBarSize(), 20) << horizontal;
        EXPECT_EQ(horizontal ? thumb->X() : thumb->Y(), 30) << horizontal;
        EXPECT_EQ(bar->GetScrolledAmount(), 1.0f);
        delete bar;
    }
}
