/*
 * Lets the user resize a control by two handles and limits the bounds it can take. Both handles
 * target the control itself and report to OnResizedInternal(), which tells outside listeners first
 * and the subclass hook second.
 */
#include "widgets/Controls/ResizableControl.h"

#include "widgets/Controls/Resizer.h"

#include <algorithm>

namespace Widgets::Controls {

ResizableControl::ResizableControl(Base* parent) : Base(parent)
{
    m_bottom = new ControlsInternal::Resizer(this);
    m_bottom->Dock(Pos::Bottom);
    m_bottom->SetResizeDir(Pos::Bottom);
    m_bottom->SetTarget(this);
    m_bottom->onResize.Add<ResizableControl>(this, &ResizableControl::OnResizedInternal);

    // Docked inside the bottom handle, so it takes the right end of that strip, yet its target is
    // the whole control.
    m_corner = new ControlsInternal::Resizer(m_bottom);
    m_corner->Dock(Pos::Right);
    m_corner->SetResizeDir(Pos::Right | Pos::Bottom);
    m_corner->SetTarget(this);
    m_corner->onResize.Add<ResizableControl>(this, &ResizableControl::OnResizedInternal);
}

ResizableControl::~ResizableControl() = default;

void ResizableControl::OnResizedInternal(Base*)
{
    onResize.Call(this);
    OnResized();
}

void ResizableControl::DisableResizing()
{
    // The handles are the control's own children even once a subclass has
    // given it an inner panel; the corner lies inside the bottom handle.
    for (ControlsInternal::Resizer* handle : {m_bottom, m_corner}) {
        if (!IsChild(handle))
            continue;
        handle->SetMouseInputEnabled(false);
        handle->SetHidden(true);
        const int w = handle->Width();
        SetPadding(Padding(w, w, w, w));
    }
}

bool ResizableControl::SetBounds(int x, int y, int w, int h)
{
    // The minimum comes first, because the clamping below needs the final size.
    w = std::max(w, m_minimumSize.x);
    h = std::max(h, m_minimumSize.y);
    if (Base* parent = GetParent(); parent && m_clampMovement) {
        if (x + w > parent->Width())
            x = parent->Width() - w;
        // In a parent 100 wide, x 90 with w 20 becomes 80. With w 120 it becomes -20 and then 0,
        // so an oversized control keeps its left edge in view.
        x = std::max(x, 0);
        if (y + h > parent->Height())
            y = parent->Height() - h;
        y = std::max(y, 0);
    }
    return Base::SetBounds(x, y, w, h);
}

} // namespace Widgets::Controls
