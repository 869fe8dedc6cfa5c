/*
 * Shows a part of an inner panel and moves that panel with a vertical and a horizontal bar.
 * UpdateScrollBars() does the central work: it measures the panel's children, sizes the panel,
 * decides which bars show, gives them their sizes and shifts the panel by their amounts. The
 * wheel, the momentum and the scroll calls only change a bar's amount; the bar's event then
 * invalidates the control, and its layout runs the update. Changed child bounds just set a flag
 * for Think().
 */
#include "widgets/Controls/ScrollControl.h"

#include <algorithm>
#include <cmath>

namespace Widgets::Controls {

namespace {

// Pixels per wheel step a bar moves.
constexpr float SCROLL_NUDGE = 30.0f;
// The wheel delta of one step.
constexpr float WHEEL_STEP = 8000000.0f;
// Momentum left after each think.
constexpr float VELOCITY_DECAY = 0.8f;

} // namespace

ScrollControl::ScrollControl(Base* parent) : Base(parent)
{
    SetMouseInputEnabled(false);

    Base* inner = new Base(this);
    inner->SetPos(0, 0);
    inner->SendToBack();
    inner->SetMouseInputEnabled(false);

    m_vertical = new VerticalScrollBar(this);
    m_vertical->Dock(Pos::Right);
    m_vertical->SetNudgeAmount(SCROLL_NUDGE);
    m_vertical->onBarMoved.Add(this, &ScrollControl::VBarMoved);

    m_horizontal = new HorizontalScrollBar(this);
    m_horizontal->Dock(Pos::Bottom);
    m_horizontal->SetNudgeAmount(SCROLL_NUDGE);
    m_horizontal->onBarMoved.Add(this, &ScrollControl::HBarMoved);

    // Last: the bars themselves belong to this control, not to the panel.
    SetInnerPanel(inner);
    SetAutoHideInactiveBars(true);
}

ScrollControl::~ScrollControl() = default;

// The flags are permissions: UpdateScrollBars() still hides an allowed bar when the children fit.
void ScrollControl::SetScroll(bool h, bool v)
{
    m_canScrollV = v;
    m_canScrollH = h;
    m_vertical->SetHidden(!v);
    m_horizontal->SetHidden(!h);
}

void ScrollControl::SetAutoHideInactiveBars(bool autoHide)
{
    m_autoHideInactive = autoHide;
    m_vertical->SetAutoHideInactiveBars(autoHide);
    m_horizontal->SetAutoHideInactiveBars(autoHide);
}

// Holds until the next UpdateScrollBars(), which sizes the panel from its children again.
void ScrollControl::SetInnerSize(int w, int h)
{
    if (Base* inner = GetInnerPanel())
        inner->SetSize(w, h);
}

void ScrollControl::VBarMoved(Base*) { Invalidate(); }

void ScrollControl::HBarMoved(Base*) { Invalidate(); }

// Many changes between two thinks cost a single update this way.
void ScrollControl::OnChildBoundsChanged(Rect, Base*) { m_updatePending = true; }

void ScrollControl::Layout(Skin::Base* skin)
{
    UpdateScrollBars();
    Base::Layout(skin);
}

void ScrollControl::SetShowVScroll(bool show)
{
    if (show) {
        m_vertical->SetHidden(false);
        m_vertical->SetDisabled(false);
    } else {
        // Back to the start before hiding, so a bar that returns later does not resume at an old
        // amount.
        m_vertical->SetScrolledAmount(0.0f, true);
        m_vertical->SetDisabled(true);
        m_vertical->SetHidden(true);
    }
}

void ScrollControl::SetShowHScroll(bool show)
{
    if (show) {
        m_horizontal->SetHidden(false);
        m_horizontal->SetDisabled(false);
    } else {
        m_horizontal->SetScrolledAmount(0.0f, true);
        m_horizontal->SetDisabled(true);
        m_horizontal->SetHidden(true);
    }
}

void ScrollControl::SetVScroll(float y)
{
    if (!m_canScrollV)
        return;
    // Brings the panel's height up to date before it is used as the divisor below.
    UpdateScrollBars();
    Base* inner = GetInnerPanel();
    const float height = inner ? static_cast<float>(inner->Height()) : 0.0f;
    m_vertical->SetScrolledAmount(height > 0.0f ? y / height : 0.0f, true);
    // Left over momentum would carry the view away from the requested place in the next thinks.
    m_verticalVelocity = 0.0f;
}

void ScrollControl::SetHScroll(float x)
{
    if (!m_canScrollH)
        return;
    UpdateScrollBars();
    Base* inner = GetInnerPanel();
    const float width = inner ? static_cast<float>(inner->Width()) : 0.0f;
    m_horizontal->SetScrolledAmount(width > 0.0f ? x / width : 0.0f, true);
}

void ScrollControl::ScrollToBottom()
{
    if (!m_canScrollV)
        return;
    // Recently added children count only after this update: a bar whose content size is still 0
    // forces any amount to 0.
    UpdateScrollBars();
    m_vertical->ScrollToBottom();
    m_verticalVelocity = 0.0f;
}

void ScrollControl::ScrollToTop()
{
    if (!m_canScrollV)
        return;
    UpdateScrollBars();
    m_vertical->ScrollToTop();
    m_verticalVelocity = 0.0f;
}

void ScrollControl::ScrollToLeft()
{
    if (!m_canScrollH)
        return;
    UpdateScrollBars();
    m_horizontal->ScrollToLeft();
}

void ScrollControl::ScrollToRight()
{
    if (!m_canScrollH)
        return;
    UpdateScrollBars();
    m_horizontal->ScrollToRight();
}

void ScrollControl::Clear()
{
    Base* inner = GetInnerPanel();
    if (!inner)
        return;
    // The panel owns them: unlinked only, they would be lost, and their
    // later destruction would reach back into the panel.
    List& children = inner->GetChildren();
    // Taking the front each time keeps no iterator across a deletion that may change the list.
    while (!children.empty()) {
        Base* child = children.front();
        children.pop_front();
        DeleteOwnedChild(child);
    }
}

Point ScrollControl::LocalPosToCanvas(const Point& in)
{
    // Each level adds its own position and passes the point up; a control without a parent returns
    // it unchanged.
    if (!GetParent())
        return in;
    return GetParent()->LocalPosToCanvas(Point(in.x + X(), in.y + Y()));
}

bool ScrollControl::OnMouseWheeled(int delta)
{
    const float steps = static_cast<float>(delta) / WHEEL_STEP;
    if (m_canScrollV) {
        if (m_physical) {
            // The cast drops the fraction, so 1.9 steps count as 1 and stop the momentum, while 2
            // or more add to it.
            if (std::abs(static_cast<int>(steps)) > 1)
                m_verticalVelocity += steps;
            else
                m_verticalVelocity = 0.0f;
        }
        // A positive delta scrolls towards the top. With a content of 600 and the bar not held,
        // one step changes the amount by 30 / 600 = 0.05.
        m_vertical->SetScrolledAmount(m_vertical->GetScrolledAmount() - m_vertical->GetNudgeAmount() * steps, true);
    } else if (m_canScrollH) {
        m_horizontal->SetScrolledAmount(m_horizontal->GetScrolledAmount() - m_horizontal->GetNudgeAmount() * steps,
                                        true);
    }
    UpdateScrollBars();
    // Taken even when nothing moved, so the wheel goes no further up.
    return true;
}

void ScrollControl::Think()
{
    if (m_updatePending) {
        UpdateScrollBars();
        // Cleared after the update, so bounds changes caused by the update itself do not request
        // another one.
        m_updatePending = false;
    }
    if (!m_physical)
        return;
    // Per frame, not per second.
    if (std::abs(m_verticalVelocity) > 1.0f) {
        m_vertical->SetHidden(false);
        // Decays before use: a velocity of 5 moves the bar by 4 nudges now and 3.2 in the next
        // think, until it is no longer above 1.
        m_verticalVelocity *= VELOCITY_DECAY;
        m_vertical->SetScrolledAmount(
            m_vertical->GetScrolledAmount() - m_vertical->GetNudgeAmount() * m_verticalVelocity, true);
        UpdateScrollBars();
    }
    // What remains below 1 fades without scrolling, and is kept while the bar is held.
    if (std::abs(m_verticalVelocity) < 1.0f && !m_vertical->IsDepressed())
        m_verticalVelocity *= VELOCITY_DECAY;
}

void ScrollControl::UpdateScrollBars()
{
    Base* inner = GetInnerPanel();
    if (!inner)
        return;

    // Starting at 0 makes a panel without children empty content, for which neither bar shows.
    int childrenWidth = 0;
    int childrenHeight = 0;
    for (Base* child : inner->GetChildren()) {
        // Hidden children count; those on their way out do not.
        if (child->IsDeleted())
            continue;
        childrenWidth = std::max(childrenWidth, child->Right());
        childrenHeight = std::max(childrenHeight, child->Bottom());
    }

    SetAutoHideInactiveBars(!(childrenHeight > Height() * 2 || childrenWidth > Width() * 2));

    // The view's share of the content is below 1, said without dividing by
    // an empty content.
    const bool vertical = m_canScrollV && Height() < childrenHeight;
    const bool horizontal = m_canScrollH && Width() < childrenWidth;

    int innerWidth = std::max(childrenWidth, Width());
    int innerHeight = std::max(childrenHeight, Height());
    // A lone bar takes its thickness from the panel: a 200 by 100 control with children 150 by 300
    // and a vertical bar 10 wide gets a panel of 190 by 300. With both bars the panel keeps the
    // children's full size, and the travel computed below makes up for the covered strips.
    if (!(vertical && horizontal)) {
        if (vertical)
            innerWidth -= m_vertical->Width();
        if (horizontal)
            innerHeight -= m_horizontal->Height();
    }
    inner->SetSize(innerWidth, innerHeight);

    inner->Invalidate();
    // Settled before the offsets below, which read the amounts and the hidden state that these
    // calls may change.
    SetShowVScroll(vertical);
    SetShowHScroll(horizontal);

    m_vertical->SetContentSize(static_cast<float>(inner->Height()));
    // The other bar covers part of the view, so its thickness does not count as viewable.
    m_vertical->SetViewableContentSize(static_cast<float>(Height() - (horizontal ? m_horizontal->Height() : 0)));
    m_horizontal->SetContentSize(static_cast<float>(inner->Width()));
    m_horizontal->SetViewableContentSize(static_cast<float>(Width() - (vertical ? m_vertical->Width() : 0)));

    int y = 0;
    if (vertical) {
        // The hidden part is the distance the panel can travel. A panel 300 high in a control of
        // 100 hides 200, so an amount of 0.5 puts it at -100. A visible horizontal bar 10 high
        // makes that 210, which lets the last rows rise clear of it.
        const int hidden = inner->Height() - Height() + (m_horizontal->Hidden() ? 0 : m_horizontal->Height());
        y = static_cast<int>(m_vertical->GetScrolledAmount() * static_cast<float>(-hidden));
    }
    int x = 0;
    if (horizontal) {
        const int hidden = inner->Width() - Width() + (m_vertical->Hidden() ? 0 : m_vertical->Width());
        x = static_cast<int>(m_horizontal->GetScrolledAmount() * static_cast<float>(-hidden));
    }
    inner->SetPos(x, y);
}

} // namespace Widgets::Controls
