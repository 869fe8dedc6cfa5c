// Drag and drop through the canvas: the start past a Manhattan move of four
// pixels, the drop target found walking up, the cursors, the overlay and a
// source destroyed mid-drag.
#include "WidgetsTestSupport.h"

#include "widgets/DragAndDrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Widgets;

namespace {

// Feeds pointer moves and left-button changes into a canvas of nested probes and checks which drag
// callbacks follow and in what order. The probes append their callbacks to one log at file scope,
// while the drag itself lives in globals for the package, its source and the hovered target. A
// typical test presses on the icon, moves far enough to start the drag, moves on to choose a
// target and then releases. The log outlives each fixture, so it is cleared both before and after
// a test.
std::vector<std::string> dragLog;

struct DragProbe : WidgetsTest::Probe {
    DragProbe(Controls::Base* parent, std::string name_, bool accepts_ = false)
        : WidgetsTest::Probe(parent, std::move(name_), dragLog), accepts(accepts_)
    {
    }
    // The answer is fixed at construction and ignores the package, so a refusing probe sends the
    // search for a target on to its parent.
    bool DragAndDrop_CanAcceptPackage(DragAndDrop::Package*) override { return accepts; }
    void DragAndDrop_HoverEnter(DragAndDrop::Package*, int x, int y) override
    {
        log.push_back(name + " hover enter " + std::to_string(x) + "," + std::to_string(y));
    }
    void DragAndDrop_HoverLeave(DragAndDrop::Package*) override { log.push_back(name + " hover leave"); }
    bool DragAndDrop_HandleDrop(DragAndDrop::Package* package, int, int) override
    {
        log.push_back(name + " drop " + package->name);
        return true;
    }
    void DragAndDrop_EndDragging(bool success, int, int) override
    {
        log.push_back(name + (success ? " ended dropped" : " ended refused"));
    }
    // Fills exactly its own bounds, so the renderer's list of rectangles shows both where and in
    // what order the probes were drawn.
    void Render(Skin::Base* skin) override { skin->GetRender()->DrawFilledRect(GetRenderBounds()); }

    bool accepts;
};

class DragAndDropTest : public WidgetsTest::CanvasFixture {
protected:
    // A 5 x 5 draggable icon at (48, 48) in an accepting panel, and beside
    // the panel a refusing box in a refusing frame.
    DragAndDropTest()
    {
        dragLog.clear();
        panel = new DragProbe(canvas, "panel", true);
        panel->SetBounds(0, 0, 100, 100);
        icon = new DragProbe(panel, "icon");
        icon->SetBounds(48, 48, 5, 5);
        // Only the icon is given a package; its name is what the drop entry ends with, as in
        // "panel drop icon".
        icon->DragAndDrop_SetPackage(true, "icon");
        frame = new DragProbe(canvas, "frame");
        frame->SetBounds(200, 0, 100, 100);
        box = new DragProbe(frame, "box");
        box->SetBounds(0, 0, 50, 50);
    }
    ~DragAndDropTest() override { dragLog.clear(); }

    // The deltas are passed as zero, so a drag has to be recognised from the positions alone.
    void MoveTo(int x, int y) { canvas->InputMouseMoved(x, y, 0, 0); }
    void StartDrag()
    {
        // The press at (50, 50) and the move to (53, 52) make 3 + 2 = 5 pixels, one more than the
        // limit.
        MoveTo(50, 50);
        canvas->InputMouseButton(0, true);
        MoveTo(53, 52);
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_EQ(DragAndDrop::SourceControl, icon);
        // Nothing holds the mouse here, and x = 53 is already past the icon's columns 48 to 52, so
        // the panel is hovered by now. Clearing drops those entries, which is why later logs can
        // open with the panel being left.
        dragLog.clear();
    }

    DragProbe* panel;
    DragProbe* icon;
    DragProbe* frame;
    DragProbe* box;
};

} // namespace

TEST_F(DragAndDropTest, ADragStartsOnlyAfterTheManhattanMoveExceedsFourPixels)
{
    MoveTo(50, 50);
    canvas->InputMouseButton(0, true);
    // The icon holds the mouse, so it stays hovered until the drag begins.
    MouseFocus = icon;

    // 2 + 2 = 4 pixels equals the limit without exceeding it, so no drag begins.
    MoveTo(52, 52);
    EXPECT_EQ(DragAndDrop::CurrentPackage, nullptr);
    EXPECT_EQ(MouseFocus, icon);

    MoveTo(53, 52);
    EXPECT_EQ(DragAndDrop::SourceControl, icon);
    EXPECT_EQ(DragAndDrop::CurrentPackage, icon->DragAndDrop_GetPackage(0, 0));
    EXPECT_EQ(DragAndDrop::CurrentPackage->drawcontrol, icon);
    // The offset is the press point within the icon: (50, 50) less its corner (48, 48).
    EXPECT_EQ(DragAndDrop::CurrentPackage->holdoffset, Point(2, 2));
    EXPECT_EQ(MouseFocus, nullptr);
    // Over the source itself there is no target.
    EXPECT_EQ(DragAndDrop::HoveredControl, nullptr);

    // The start released the mouse, so this move finds the panel under the pointer.
    MoveTo(54, 52);
    EXPECT_EQ(DragAndDrop::HoveredControl, panel);
    EXPECT_EQ(Platform::GetCursor(), CursorType::ClosedHand);
    // The new control hears of the pointer before the old one loses it, and the drag's own hover
    // callback comes after both.
    EXPECT_EQ(dragLog, (std::vector<std::string>{"enter icon", "icon down 50,50", "enter panel", "leave icon",
                                                 "panel hover enter 54,52"}));
}

TEST_F(DragAndDropTest, ASmallMoveLeavesANormalClick)
{
    MoveTo(50, 50);
    canvas->InputMouseButton(0, true);
    MoveTo(52, 52);
    EXPECT_TRUE(canvas->InputMouseButton(0, false));

    EXPECT_EQ(DragAndDrop::SourceControl, nullptr);
    // The release still reaches the icon as an ordinary button up, with no drag callback in
    // between.
    EXPECT_EQ(dragLog, (std::vector<std::string>{"enter icon", "icon down 50,50", "icon up 52,52"}));
}

TEST_F(DragAndDropTest, AReleaseOverARefusingControlDropsOnItsFirstAcceptingAncestor)
{
    // The field refuses packages and covers the panel's top left corner, so at (10, 10) the search
    // starts on the field and ends one level up.
    auto* field = new DragProbe(panel, "field");
    field->SetBounds(0, 0, 20, 20);
    StartDrag();

    MoveTo(10, 10);
    EXPECT_TRUE(canvas->InputMouseButton(0, false));

    // The panel is the target before and after the move, yet it is left and entered again. On
    // release it hears the leave first, then the drop, and the source is told last.
    EXPECT_EQ(dragLog, (std::vector<std::string>{"enter field", "leave panel", "panel hover leave",
                                                 "panel hover enter 10,10", "panel hover leave", "panel drop icon",
                                                 "icon ended dropped"}));
    EXPECT_EQ(DragAndDrop::CurrentPackage, nullptr);
    EXPECT_EQ(DragAndDrop::SourceControl, nullptr);
    // Kept until the next drag replaces it.
    EXPECT_EQ(DragAndDrop::HoveredControl, panel);
}

TEST_F(DragAndDropTest, WithoutAnAcceptingAncestorTheCursorSaysNoAndTheSourceHearsOfTheRefusal)
{
    StartDrag();

    // Canvas (210, 10) lies in the box, and neither the box nor the frame around it accepts.
    MoveTo(210, 10);
    EXPECT_EQ(Platform::GetCursor(), CursorType::Forbidden);
    EXPECT_EQ(DragAndDrop::HoveredControl, nullptr);
    EXPECT_TRUE(canvas->InputMouseButton(0, false));

    // The panel was left during the move, so the release adds only the refusal.
    EXPECT_EQ(dragLog, (std::vector<std::string>{"enter box", "leave panel", "panel hover leave",
                                                 "icon ended refused"}));
    EXPECT_EQ(DragAndDrop::CurrentPackage, nullptr);
}

// Off every control, or off the canvas: the target last hovered does not
// get the package, the source hears of the refusal and the button is up.
TEST_F(DragAndDropTest, AReleaseOverTheBareCanvasOrOutsideItEndsTheDragUnDropped)
{
    for (const Point at : {Point(500, 400), Point(900, 700)}) {
        // The second round can start only if the first one left no package and no pressed button
        // behind.
        StartDrag();
        MoveTo(54, 52);
        ASSERT_EQ(DragAndDrop::HoveredControl, panel);
        MoveTo(at.x, at.y);
        // Cleared after the move, yet the panel's leave is still expected below: moving onto
        // nothing does not tell the last target, the release does.
        dragLog.clear();

        EXPECT_TRUE(canvas->InputMouseButton(0, false)) << at.x;

        EXPECT_EQ(dragLog, (std::vector<std::string>{"panel hover leave", "icon ended refused"})) << at.x;
        EXPECT_EQ(DragAndDrop::CurrentPackage, nullptr) << at.x;
        EXPECT_EQ(DragAndDrop::SourceControl, nullptr) << at.x;
        EXPECT_FALSE(Input::IsLeftMouseDown()) << at.x;
    }
}

TEST_F(DragAndDropTest, TheDraggedControlIsDrawnWhereThePointerHoldsIt)
{
    StartDrag();
    MoveTo(70, 80);
    renderer.rects.clear();

    // The pointer at (70, 80) less the hold offset (2, 2) puts the overlay at (68, 78). The icon
    // is also drawn in its usual place, since dragging does not move it.
    canvas->RenderCanvas();

    // The tree, then the icon again under the pointer, held at (2, 2).
    EXPECT_EQ(renderer.rects, (std::vector<Rect>{Rect(0, 0, 100, 100), Rect(48, 48, 5, 5), Rect(200, 0, 100, 100),
                                                 Rect(200, 0, 50, 50), Rect(68, 78, 5, 5)}));
}

TEST_F(DragAndDropTest, ASourceDestroyedMidDragLeavesNothingBehind)
{
    StartDrag();

    // The button is still down here, so the move and the release that follow run through the drag
    // code without a source.
    delete icon;
    MoveTo(60, 60);
    canvas->InputMouseButton(0, false);

    EXPECT_EQ(DragAndDrop::CurrentPackage, nullptr);
    EXPECT_EQ(DragAndDrop::SourceControl, nullptr);
    EXPECT_EQ(DragAndDrop::HoveredControl, nullptr);
    canvas->RenderCanvas();
}

TEST_F(DragAndDropTest, StartRefusesASecondPackage)
{
    // The package is a local, so the globals must let go of it before the test returns; deleting
    // its source does that.
    DragAndDrop::Package package;
    EXPECT_TRUE(DragAndDrop::Start(box, &package));
    // The refused call must leave the first source in place.
    EXPECT_FALSE(DragAndDrop::Start(frame, &package));
    EXPECT_EQ(DragAndDrop::SourceControl, box);
    delete box;
    EXPECT_EQ(DragAndDrop::CurrentPackage, nullptr);
}
