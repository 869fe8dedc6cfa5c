/*
 * Carries one drag at a time from press to drop, with its state in globals. A press on a draggable
 * control is remembered, and a long enough move then asks that control for a package and starts
 * the drag. Further moves look for a control that accepts the package, and the release offers it
 * to that one and reports the outcome to the source. The package is only pointed to and never
 * deleted here. ControlDeleted has to hear of each deleted control, or these pointers would
 * dangle.
 */
#include "widgets/DragAndDrop.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/Platform.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <cstdlib>

namespace Widgets::DragAndDrop {

Package* CurrentPackage = nullptr;
Controls::Base* SourceControl = nullptr;
Controls::Base* HoveredControl = nullptr;

namespace {

Controls::Base* LastPressedControl = nullptr;
Point LastPressedPos;
Controls::Base* NewHoveredControl = nullptr;
int dragX = 0;
int dragY = 0;

// A Manhattan move of more than this many pixels starts a drag.
constexpr int DRAG_START_DISTANCE = 4;

bool ShouldStartDraggingControl(int x, int y)
{
    if (!LastPressedControl)
        return false;
    // After a press at (10, 10), a move to (12, 12) gives 2 + 2 = 4 and is still a click; (13, 12)
    // gives 5 and starts the drag.
    const int moved = std::abs(x - LastPressedPos.x) + std::abs(y - LastPressedPos.y);
    if (moved <= DRAG_START_DISTANCE)
        return false;

    // Asked with the place of the press, not the present one, so the package matches what was
    // grabbed. A refusal forgets the press, and the control is not asked again until the next one.
    CurrentPackage = LastPressedControl->DragAndDrop_GetPackage(LastPressedPos.x, LastPressedPos.y);
    if (!CurrentPackage) {
        LastPressedControl = nullptr;
        SourceControl = nullptr;
        return false;
    }

    SourceControl = LastPressedControl;
    Widgets::MouseFocus = nullptr;
    LastPressedControl = nullptr;
    // Cleared after the package is fetched, so only a control set later, for instance in
    // DragAndDrop_StartDragging, is drawn by RenderOverlay.
    CurrentPackage->drawcontrol = nullptr;

    if (!SourceControl->DragAndDrop_ShouldStartDrag()) {
        SourceControl = nullptr;
        CurrentPackage = nullptr;
        return false;
    }
    SourceControl->DragAndDrop_StartDragging(CurrentPackage, LastPressedPos.x, LastPressedPos.y);
    return true;
}

void UpdateHoveredControl(Controls::Base* control, int x, int y)
{
    if (control == HoveredControl)
        return;
    if (HoveredControl)
        HoveredControl->DragAndDrop_HoverLeave(CurrentPackage);
    NewHoveredControl = nullptr;

    // The source is no target for its own package. For others the search climbs to the nearest
    // ancestor that accepts, so a panel can take a drop made over its label.
    if (control != SourceControl) {
        Controls::Base* at = control;
        while (at && !at->DragAndDrop_CanAcceptPackage(CurrentPackage))
            at = at->GetParent();
        if (!at)
            Platform::SetCursor(CursorType::Forbidden);
        NewHoveredControl = at;
    }

    HoveredControl = NewHoveredControl;
    NewHoveredControl = nullptr;
    if (HoveredControl)
        HoveredControl->DragAndDrop_HoverEnter(CurrentPackage, x, y);
}

bool OnDrop(int x, int y)
{
    bool success = false;
    if (HoveredControl) {
        HoveredControl->DragAndDrop_HoverLeave(CurrentPackage);
        success = HoveredControl->DragAndDrop_HandleDrop(CurrentPackage, x, y);
    }
    // Tested only now, because a drop handler that gets the source deleted has it set to null
    // through ControlDeleted.
    if (SourceControl)
        SourceControl->DragAndDrop_EndDragging(success, x, y);
    CurrentPackage = nullptr;
    SourceControl = nullptr;
    // The release counts as handled even when the drop was refused; only the source learns of
    // success.
    return true;
}

} // namespace

bool Start(Controls::Base* control, Package* package)
{
    // A running drag is left untouched, and the new package is not taken.
    if (CurrentPackage)
        return false;
    CurrentPackage = package;
    SourceControl = control;
    return true;
}

bool OnMouseButton(Controls::Base* hoveredControl, int x, int y, bool down)
{
    if (down) {
        if (hoveredControl && hoveredControl->DragAndDrop_Draggable()) {
            LastPressedControl = hoveredControl;
            LastPressedPos = Point(x, y);
        }
        return false;
    }
    LastPressedControl = nullptr;
    if (!CurrentPackage)
        return false;
    // Released over nothing that can be a target: the last one hovered does
    // not get the package.
    if (!hoveredControl && HoveredControl) {
        HoveredControl->DragAndDrop_HoverLeave(CurrentPackage);
        HoveredControl = nullptr;
    }
    return OnDrop(x, y);
}

void OnMouseMoved(Controls::Base* hoveredControl, int x, int y)
{
    dragX = x;
    dragY = y;
    if (!CurrentPackage && !ShouldStartDraggingControl(x, y))
        return;

    UpdateHoveredControl(hoveredControl, x, y);
    // Over the source, or over nothing that takes the package, the cursor
    // stays as it is (the latter shows "not allowed").
    if (!HoveredControl)
        return;
    HoveredControl->DragAndDrop_Hover(CurrentPackage, x, y);
    Platform::SetCursor(CursorType::ClosedHand);
    // Not null here: a target is found only by climbing from this control.
    hoveredControl->Redraw();
}

void RenderOverlay(Controls::Canvas*, Skin::Base* skin)
{
    if (!CurrentPackage || !CurrentPackage->drawcontrol || !SourceControl || !skin || !skin->GetRender())
        return;
    Renderer::Base* render = skin->GetRender();
    const Point oldOffset = render->GetRenderOffset();
    // With the mouse at x 120, the source at x 30 and a hold offset of 5, the shift is 120 - 30 -
    // 5 = 85. The old offset is put back afterwards so that later drawing is not moved.
    render->AddRenderOffset(Rect(dragX - SourceControl->X() - CurrentPackage->holdoffset.x,
                                 dragY - SourceControl->Y() - CurrentPackage->holdoffset.y));
    CurrentPackage->drawcontrol->DoRender(skin);
    render->SetRenderOffset(oldOffset);
}

void ControlDeleted(Controls::Base* control)
{
    // Without its source the whole drag ends. Losing any other control clears just the pointers to
    // it, and the drag goes on.
    if (control == SourceControl) {
        SourceControl = nullptr;
        CurrentPackage = nullptr;
        HoveredControl = nullptr;
        LastPressedControl = nullptr;
        NewHoveredControl = nullptr;
        return;
    }
    if (LastPressedControl == control)
        LastPressedControl = nullptr;
    if (HoveredControl == control)
        HoveredControl = nullptr;
    if (NewHoveredControl == control)
        NewHoveredControl = nullptr;
}

} // namespace Widgets::DragAndDrop
