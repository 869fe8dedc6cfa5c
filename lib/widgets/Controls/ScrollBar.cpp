/*
 * Ties the position of a draggable thumb to a scrolled amount from 0 to 1, in both directions. A
 * drag reaches AxisScrollBar::OnBarMoved(), which reads the amount off the thumb;
 * SetScrolledAmount() with forceUpdate moves the thumb to a new amount. Either way a changed
 * amount is stored first and then announced through BarMovedNotification(). Layout sizes the thumb
 * from the content and viewable sizes, and hides it when it would fill the track.
 */
#include "widgets/Controls/ScrollBar.h"

#include "widgets/Skin.h"

#include <algorithm>

namespace Widgets {

namespace ControlsInternal {

ScrollBarBar::ScrollBarBar(Controls::Base* parent) : Dragger(parent)
{
    SetTarget(this);
    RestrictToParent(true);
    onHoverEnter.Add(this, &ScrollBarBar::OnHovered);
}

ScrollBarBar::~ScrollBarBar() = default;

void ScrollBarBar::Think()
{
    // Runs only while the thumb is drawn: a hidden one waits for its bar.
    if (!m_depressed && m_fading && !IsHovered())
        m_fadeLevel *= 0.95f;
    if (m_fading)
        SetHidden(m_fadeLevel <= 0.01f);
}

void ScrollBarBar::MoveTo(int x, int y)
{
    m_fadeLevel = 1.0f;
    Dragger::MoveTo(x, y);
}

void ScrollBarBar::Render(Skin::Base* skin)
{
    Controls::Base* parent = GetParent();
    skin->DrawScrollBarBar(this, m_depressed, parent && parent->IsHovered(), m_horizontal, m_fadeLevel);
}

void ScrollBarBar::OnMouseMoved(int x, int y, int dx, int dy)
{
    Dragger::OnMouseMoved(x, y, dx, dy);
    if (m_depressed && GetParent())
        GetParent()->Invalidate();
}

void ScrollBarBar::OnMouseClickLeft(int x, int y, bool down)
{
    m_fadeLevel = 1.0f;
    Dragger::OnMouseClickLeft(x, y, down);
    if (GetParent())
        GetParent()->Invalidate();
}

void ScrollBarBar::Layout(Skin::Base*)
{
    // A resized bar clamps the thumb again.
    if (GetParent())
        MoveTo(X(), Y());
}

void ScrollBarBar::OnHovered(Controls::Base*) { m_fadeLevel = 1.0f; }

} // namespace ControlsInternal

namespace Controls {

namespace {

// The argument order of std::max matters: a comparison with NaN is false, and then the first
// argument is returned.
float ClampAmount(float amount)
{
    // A NaN lands on 0 too.
    return amount > 1.0f ? 1.0f : std::max(0.0f, amount);
}

// The thumb's length on a track: the share of the content in view, at least
// twice the bar's thickness. Only called with content and a track.
float ThumbLengthFor(float viewable, float content, int track, int thickness)
{
    // A view of 200 on a content of 800 gives a quarter of the track, 100 of 400. With a content
    // of 10000 it would be 8, so a bar 10 thick makes it 20.
    const float length = viewable / content * static_cast<float>(track);
    return std::max(length, static_cast<float>(thickness * 2));
}

} // namespace

BaseScrollBar::BaseScrollBar(Base* parent) : Base(parent)
{
    m_bar = new ControlsInternal::ScrollBarBar(this);
    SetBounds(0, 0, 10, 10);
    onHoverEnter.Add(this, &BaseScrollBar::OnHoverEntered);
    onHoverLeave.Add(this, &BaseScrollBar::OnHoverLeft);
}

BaseScrollBar::~BaseScrollBar() = default;

void BaseScrollBar::Render(Skin::Base* skin) { skin->DrawScrollBar(this, false, m_depressed, m_hoverLevel); }

void BaseScrollBar::OnHoverEntered(Base*)
{
    m_hoverLevel = 1.0f;
    m_bar->SetFadeLevel(1.0f);
    m_bar->SetFading(false);
    // A hidden thumb does not think and so cannot bring itself back; the bar has to show it.
    m_bar->SetHidden(false);
}

void BaseScrollBar::OnHoverLeft(Base*)
{
    m_hoverLevel = 0.0f;
    m_bar->SetFading(true);
}

void BaseScrollBar::SetContentSize(float size)
{
    // Only a changed size asks for a layout, so an owner may pass the same size on each of its
    // updates.
    if (size != m_contentSize)
        Invalidate();
    m_contentSize = size;
}

void BaseScrollBar::SetViewableContentSize(float size)
{
    if (size != m_viewableContentSize)
        Invalidate();
    m_viewableContentSize = size;
}

bool BaseScrollBar::SetScrolledAmount(float amount, bool)
{
    if (amount == m_scrolledAmount)
        return false;
    // Stored before the notification: listeners read the new amount, and a nested call with the
    // same amount ends at the test above.
    m_scrolledAmount = amount;
    Invalidate();
    BarMovedNotification();
    return true;
}

void BaseScrollBar::BarMovedNotification() { OnBarMoved(this); }

void BaseScrollBar::OnBarMoved(Base*) { onBarMoved.Call(this); }

// Turns the nudge from pixels into a share of the content, the unit of the scrolled amount.
float BaseScrollBar::GetNudgeAmount() { return m_contentSize > 0.0f ? m_nudgeAmount / m_contentSize : 0.0f; }

bool BaseScrollBar::NothingToScroll(int trackLength) const { return !(m_contentSize > 0.0f) || trackLength <= 0; }

// Either axis

AxisScrollBar::AxisScrollBar(Base* parent, bool vertical) : BaseScrollBar(parent), m_vertical(vertical)
{
    if (m_vertical)
        m_bar->SetVertical();
    else
        m_bar->SetHorizontal();
    m_bar->onDragged.Add(this, &AxisScrollBar::OnBarMoved);
}

void AxisScrollBar::Layout(Skin::Base* skin)
{
    BaseScrollBar::Layout(skin);
    if (m_vertical)
        m_bar->SetWidth(GetButtonSize());
    else
        m_bar->SetHeight(GetButtonSize());
    const int track = Track();
    if (NothingToScroll(track)) {
        m_bar->SetHidden(true);
    } else {
        const float length = ThumbLengthFor(m_viewableContentSize, m_contentSize, track, GetButtonSize());
        // Capped because the minimum length can exceed a short track: 20 on a track of 15 becomes
        // 15, and the thumb is hidden below.
        SetBarSize(static_cast<int>(std::min(length, static_cast<float>(track))));
        m_bar->SetHidden(length >= static_cast<float>(track));
    }
    // A hidden vertical bar starts again from the top.
    if (m_vertical && Hidden())
        SetScrolledAmount(0.0f, true);
    if (!m_bar->IsDepressed())
        SetScrolledAmount(GetScrolledAmount(), true);
}

void AxisScrollBar::OnMouseClickLeft(int x, int y, bool down)
{
    // A vertical bar with far more room than content takes no clicks.
    if (m_vertical && m_autoHideInactive && m_viewableContentSize > m_contentSize * 2.0f)
        return;
    // The press only takes the mouse focus; the scrolling happens on the release.
    if (down) {
        m_depressed = true;
        MouseFocus = this;
        return;
    }
    const Point local = CanvasPosToLocal(Point(x, y));
    const int along = m_vertical ? local.y : local.x;
    // A release on the thumb nudges neither way.
    if (along < ThumbPos())
        Nudge(false);
    else if (along > ThumbPos() + ThumbLength())
        Nudge(true);
    // Cleared after the nudge, because GetNudgeAmount() reads it. With a view of 200 on 800 the
    // click moves by 0.25; cleared earlier, it would move by the plain nudge, 20 / 800 = 0.025.
    m_depressed = false;
    MouseFocus = nullptr;
}

void AxisScrollBar::SetBarSize(int size)
{
    if (m_vertical)
        m_bar->SetHeight(size);
    else
        m_bar->SetWidth(size);
}

// Called by the thumb's drag event and again by BarMovedNotification() when the amount changes.
// During a drag the second call works out the same amount from the unmoved thumb, and the equality
// test in the base ends the recursion.
void AxisScrollBar::OnBarMoved(Base* control)
{
    const bool dragged = m_bar->IsDepressed();
    if (dragged)
        SetScrolledAmount(CalculateScrolledAmount(), false);
    else if (GetParent())
        GetParent()->Invalidate();
    // The horizontal bar tells its listeners only while its thumb is dragged.
    if (m_vertical || dragged)
        BaseScrollBar::OnBarMoved(control);
}

float AxisScrollBar::GetNudgeAmount()
{
    if (NothingToScroll(Track()))
        return 0.0f;
    // A held track pages by a whole view.
    return (m_depressed ? m_viewableContentSize : m_nudgeAmount) / m_contentSize;
}

void AxisScrollBar::Nudge(bool towardsEnd)
{
    if (!IsDisabled())
        SetScrolledAmount(GetScrolledAmount() + (towardsEnd ? GetNudgeAmount() : -GetNudgeAmount()), true);
}

float AxisScrollBar::CalculateScrolledAmount()
{
    // The thumb's start can travel only the track less its own length: at 150 on a track of 400, a
    // thumb of 100 gives 150 / 300 = 0.5. Without travel the answer is 0, which avoids a division
    // by zero.
    const int travel = Track() - ThumbLength();
    return travel > 0 ? static_cast<float>(ThumbPos()) / static_cast<float>(travel) : 0.0f;
}

bool AxisScrollBar::SetScrolledAmount(float amount, bool forceUpdate)
{
    // Clamped before the comparison in the base, so a nudge beyond either end changes nothing and
    // notifies nobody.
    amount = NothingToScroll(Track()) ? 0.0f : ClampAmount(amount);
    if (!BaseScrollBar::SetScrolledAmount(amount, forceUpdate))
        return false;
    // A drag passes false, as its thumb is already in place; other callers need the thumb moved to
    // match.
    if (forceUpdate) {
        const int at = static_cast<int>(amount * static_cast<float>(Track() - ThumbLength()));
        m_bar->MoveTo(m_vertical ? m_bar->X() : at, m_vertical ? at : m_bar->Y());
    }
    return true;
}

} // namespace Controls

} // namespace Widgets
