/*
 * Draws an animation track's bar and its keyframe markers, and turns mouse input on them into
 * events and selection moves. A marker's frame is derived from its x position and width, so moving
 * the marker is what changes its frame. Dragging a marker does not move it here: OnMouseMoved
 * works out a whole-frame delta and passes it to the track controller.
 */
#include "ui/korred/widget-extensions/Controls/Track.h"

#include "ui/korred/modes/animation/TrackController.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

Track::Track(Base* parent) : Base(parent)
{
    SetPadding(Padding(1, 1, 1, 1));
    SetKeyboardInputEnabled(false);
    SetMouseInputEnabled(true);
}

Track::~Track() = default;

void Track::Render(Skin::Base* skin)
{
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render)
        return;
    const Color fill = FillColor();
    const Rect r = GetRenderBounds();
    render->SetDrawColor(fill);
    render->DrawFilledRect(r);
    // Frame 3, for example, starts 3 * 13 = 39 pixels right of the bar's left edge.
    render->DrawFilledRect(Rect(r.x + currentFrame * FrameWidth, r.y, FrameWidth, r.h));
}

void Track::Layout(Skin::Base* skin) { Base::Layout(skin); }

void Track::OnMouseEnter()
{
    Base::OnMouseEnter();
    onMouseEntered.Call(this);
}

void Track::OnMouseClickLeft(int x, int y, bool down)
{
    if (m_timeBar)
        m_timeBar->OnMouseClickLeft(x, y, down);
    onClicked.Call(this);
}

void Track::OnMouseClickRight(int, int, bool down)
{
    if (!down)
        onRightMouseUp.Call(this);
}

void Track::OnMouseDoubleClickLeft(int, int) { onDoubleClicked.Call(this); }

} // namespace Widgets::Controls

namespace Widgets::ControlsInternal {

Keyframe::Keyframe(Controls::Base* parent) : Dragger(parent)
{
    SetTarget(this);
    RestrictToParent(true);
    SetShouldDrawBackground(false);
}

Keyframe::~Keyframe() = default;

void Keyframe::Render(Skin::Base* skin)
{
    if (skin)
        skin->DrawMarker(this, m_depressed, selected);
}

unsigned Keyframe::FrameIndex() const
{
    // A marker without a width counts as one pixel wide, which keeps the division below defined.
    const int w = Width() > 0 ? Width() : 1;
    return X() > 0 ? unsigned(X() / w) : 0u;
}

void Keyframe::SetFrameIndex(unsigned frame)
{
    // A marker already within the frame's column stays put and reports nothing: at width 13 and x
    // 27 it is on frame 2, and SetFrameIndex(2) leaves it at 27.
    if (FrameIndex() == frame)
        return;
    MoveTo(int(frame) * Width(), 0);
    onDragged.Call(this);
}

bool Keyframe::canMoveTo(int frame) const
{
    if (frame < 0)
        return false;
    // A selected neighbour does not block, as it belongs to the selection being moved. With
    // unselected neighbours on frames 4 and 7, only 5 and 6 pass.
    if (previous && !previous->selected && frame <= int(previous->FrameIndex()))
        return false;
    if (next)
        return frame < int(next->FrameIndex()) || next->selected;
    return true;
}

void Keyframe::OnMouseMoved(int x, int y, int, int)
{
    if (!m_depressed || !trackController || Width() <= 0)
        return;
    Point p(x - m_holdPos.x, y - m_holdPos.y);
    if (Controls::Base* parent = GetParent())
        p = parent->CanvasPosToLocal(p);
    const int w = Width();
    // Using the centre picks the column the marker covers most. At width 13, x 19 gives centre 25
    // and frame 1, while x 20 gives centre 26 and frame 2.
    const int centre = p.x + w / 2;
    // Truncated toward zero: a centre left of the track stays at frame 0's
    // column, a negative frame only from a full frame's width out.
    const int frame = (centre - centre % w) / w;
    // The cast matters: FrameIndex is unsigned, and a drag to the left needs a negative delta.
    const int delta = frame - int(FrameIndex());
    if (delta != 0)
        trackController->moveSelection(delta);
}

void Keyframe::OnMouseClickLeft(int x, int y, bool down)
{
    if (down)
        onLeftMouseDown.Call(this);
    else
        onLeftMouseUp.Call(this);
    Dragger::OnMouseClickLeft(x, y, down);
}

void Keyframe::OnMouseClickRight(int, int, bool down)
{
    if (!down)
        onRightMouseUp.Call(this);
}

void Keyframe::OnMouseDoubleClickLeft(int, int) { onDoubleClicked.Call(this); }

} // namespace Widgets::ControlsInternal
