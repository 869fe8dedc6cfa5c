/*
 * Drags a target by its grab point: the press stores it, moves place the target by it, and the
 * release ends the drag.
 */
#include "widgets/Controls/Dragger.h"

namespace Widgets::ControlsInternal {

Dragger::Dragger(Controls::Base* parent) : Controls::Base(parent) { SetMouseInputEnabled(true); }

Dragger::~Dragger() = default;

void Dragger::OnMouseClickLeft(int x, int y, bool down)
{
    if (!m_target)
        return;
    if (down) {
        m_depressed = true;
        m_holdPos = m_target->CanvasPosToLocal(Point(x, y));
        MouseFocus = this;
    } else {
        m_depressed = false;
        MouseFocus = nullptr;
    }
}

void Dragger::OnMouseMoved(int x, int y, int, int)
{
    if (!m_target || !m_depressed)
        return;
    // The target's new corner on the canvas: pointer 110, grabbed at 10, gives 100. MoveTo needs
    // it in the parent's coordinates.
    Point p(x - m_holdPos.x, y - m_holdPos.y);
    if (Controls::Base* parent = m_target->GetParent())
        p = parent->CanvasPosToLocal(p);
    m_target->MoveTo(p.x, p.y);
    onDragged.Call(this);
}

} // namespace Widgets::ControlsInternal
