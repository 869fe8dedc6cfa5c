#include "widgets/Controls/Resizer.h"

#include "widgets/Platform.h"

#include <algorithm>

namespace Widgets::ControlsInternal {

Resizer::Resizer(Controls::Base* parent) : Dragger(parent)
{
    SetResizeDir(Pos::Left);
    SetMouseInputEnabled(true);
    SetSize(16, 16);
}

Resizer::~Resizer() = default;

void Resizer::SetResizeDir(int dir)
{
    m_resizeDir = dir;
    const bool left = dir & Pos::Left;
    const bool right = dir & Pos::Right;
    const bool top = dir & Pos::Top;
    const bool bottom = dir & Pos::Bottom;
    if ((left && top) || (right && bottom) || (right && top) || (left && bottom))
        SetCursor(CursorType::SizeUpDown);
    else if (left || right)
        SetCursor(CursorType::SizeLeftRight);
    else if (top || bottom)
        SetCursor(CursorType::SizeAll);
}

// The left and top edges follow the pointer's distance from the hold point;
// the right and bottom edges follow the pointer, and the hold point moves
// with them so that the pointer stays on the handle.
void Resizer::OnMouseMoved(int x, int y, int, int)
{
    if (!m_target || !m_depressed)
        return;
    Rect bounds = m_target->GetBounds();
    const Point minimum = m_target->GetMinimumSize();
    const Point local = m_target->CanvasPosToLocal(Point(x, y));
    const Point hold = m_target->LocalPosToCanvas(m_holdPos);

    if (m_resizeDir & Pos::Left) {
        const int d = hold.x - x;
        bounds.x -= d;
        bounds.w += d;
        if (bounds.w < minimum.x) {
            bounds.x -= minimum.x - bounds.w;
            bounds.w = minimum.x;
        }
    }
    if (m_resizeDir & Pos::Top) {
        const int d = hold.y - y;
        bounds.y -= d;
        bounds.h += d;
        if (bounds.h < minimum.y) {
            bounds.y -= minimum.y - bounds.h;
            bounds.h = minimum.y;
        }
    }
    if (m_resizeDir & Pos::Right) {
        const int w = std::max(bounds.w - m_holdPos.x + local.x, minimum.x);
        m_holdPos.x += w - bounds.w;
        bounds.w = w;
    }
    if (m_resizeDir & Pos::Bottom) {
        const int h = std::max(bounds.h - m_holdPos.y + local.y, minimum.y);
        m_holdPos.y += h - bounds.h;
        bounds.h = h;
    }
    m_target->SetBounds(bounds);
    onResize.Call(this);
}

} // namespace Widgets::ControlsInternal
