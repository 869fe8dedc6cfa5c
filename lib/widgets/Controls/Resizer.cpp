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

namespace {

// The near edge (left or top) moves by the pointer's distance d from the
// hold point; below the minimum it goes back so that the far edge stays.
void MoveNearEdge(int& pos, int& size, int d, int minimum)
{
    pos -= d;
    size += d;
    if (size < minimum) {
        pos -= minimum - size;
        size = minimum;
    }
}

// The far edge (right or bottom) follows the pointer's local position; the
// hold point moves with it so that the pointer stays on the handle.
void MoveFarEdge(int& size, int& hold, int local, int minimum)
{
    const int grown = std::max(size - hold + local, minimum);
    hold += grown - size;
    size = grown;
}

} // namespace

void Resizer::OnMouseMoved(int x, int y, int, int)
{
    if (!m_target || !m_depressed)
        return;
    Rect bounds = m_target->GetBounds();
    const Point minimum = m_target->GetMinimumSize();
    const Point local = m_target->CanvasPosToLocal(Point(x, y));
    const Point hold = m_target->LocalPosToCanvas(m_holdPos);

    if (m_resizeDir & Pos::Left)
        MoveNearEdge(bounds.x, bounds.w, hold.x - x, minimum.x);
    if (m_resizeDir & Pos::Top)
        MoveNearEdge(bounds.y, bounds.h, hold.y - y, minimum.y);
    if (m_resizeDir & Pos::Right)
        MoveFarEdge(bounds.w, m_holdPos.x, local.x, minimum.x);
    if (m_resizeDir & Pos::Bottom)
        MoveFarEdge(bounds.h, m_holdPos.y, local.y, minimum.y);
    m_target->SetBounds(bounds);
    onResize.Call(this);
}

} // namespace Widgets::ControlsInternal
