// The drag primitive: the grabbed point stays under the pointer, the mouse
// is held from press to release, and a target without one does nothing.
#include "WidgetsTestSupport.h"

#include "widgets/Controls/Dragger.h"

#include <gtest/gtest.h>

using namespace Widgets;
using ControlsInternal::Dragger;

namespace {

struct DragCount : Event::Handler {
    void Dragged(Controls::Base*) { ++count; }
    int count = 0;
};

class DraggerTest : public WidgetsTest::CanvasFixture {
protected:
    // A 60 x 40 panel at (40, 10) with a 60 x 12 dragger at its top.
    DraggerTest()
    {
        panel = new Controls::Base(canvas);
        panel->SetBounds(40, 10, 60, 40);
        dragger = new Dragger(panel);
        dragger->SetBounds(0, 0, 60, 12);
        dragger->SetTarget(panel);
        dragger->onDragged.Add(&counter, &DragCount::Dragged);
    }

    Controls::Base* panel;
    Dragger* dragger;
    DragCount counter;
};

} // namespace

TEST_F(DraggerTest, TheGrabbedPointFollowsThePointerUntilTheRelease)
{
    canvas->InputMouseMoved(50, 20, 0, 0);
    canvas->InputMouseButton(0, true);
    EXPECT_EQ(dragger->GetHoldPos(), Point(10, 10));
    EXPECT_EQ(MouseFocus, dragger);

    canvas->InputMouseMoved(100, 60, 50, 40);
    EXPECT_EQ(panel->GetBounds(), Rect(90, 50, 60, 40));
    EXPECT_EQ(counter.count, 1);

    // Held, the dragger hears moves far outside itself.
    canvas->InputMouseMoved(400, 300, 300, 240);
    EXPECT_EQ(panel->GetBounds(), Rect(390, 290, 60, 40));
    EXPECT_EQ(counter.count, 2);

    canvas->InputMouseButton(0, false);
    EXPECT_EQ(MouseFocus, nullptr);
    // The pointer still lies on the dragger: a move over it drags no more.
    canvas->InputMouseMoved(405, 295, 5, 5);
    EXPECT_EQ(HoveredControl, dragger);
    EXPECT_EQ(panel->GetBounds(), Rect(390, 290, 60, 40));
    EXPECT_EQ(counter.count, 2);
}

TEST_F(DraggerTest, WithoutATargetClicksAndMovesAreIgnored)
{
    dragger->SetTarget(nullptr);
    canvas->InputMouseMoved(50, 20, 0, 0);
    canvas->InputMouseButton(0, true);
    EXPECT_EQ(MouseFocus, nullptr);
    canvas->InputMouseMoved(55, 25, 5, 5);
    dragger->OnMouseMoved(100, 60, 0, 0);
    EXPECT_EQ(panel->GetBounds(), Rect(40, 10, 60, 40));
    EXPECT_EQ(counter.count, 0);
}

TEST_F(DraggerTest, TheTargetIsPlacedInItsParentsCoordinatesAndKeptInsideWhenRestricted)
{
    auto* frame = new Controls::Base(canvas);
    frame->SetBounds(200, 100, 300, 200);
    panel->SetParent(frame);
    panel->SetPos(20, 30);
    panel->RestrictToParent(true);

    // Canvas (230, 135) is the panel's (10, 5).
    canvas->InputMouseMoved(230, 135, 0, 0);
    canvas->InputMouseButton(0, true);
    EXPECT_EQ(dragger->GetHoldPos(), Point(10, 5));
    canvas->InputMouseMoved(260, 165, 30, 30);
    EXPECT_EQ(panel->GetBounds(), Rect(50, 60, 60, 40));

    // Past the frame's right and bottom edges the panel stops at them.
    canvas->InputMouseMoved(700, 500, 440, 335);
    EXPECT_EQ(panel->GetBounds(), Rect(240, 160, 60, 40));
    EXPECT_EQ(counter.count, 2);
    canvas->InputMouseButton(0, false);
}
