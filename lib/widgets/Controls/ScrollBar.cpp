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

float ClampAmount(float amount)
{
    // A NaN lands on 0 too.
    return amount > 1.0f ? 1.0f : std::max(0.0f, amount);
}

// The thumb's length on a track: the share of the content in view, at least
// twice the bar's thickness. Only called with content and a track.
float ThumbLength(float viewable, float content, int track, int thickness)
{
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
    m_bar->SetHidden(false);
}

void BaseScrollBar::OnHoverLeft(Base*)
{
    m_hoverLevel = 0.0f;
    m_bar->SetFading(true);
}

void BaseScrollBar::SetContentSize(float size)
{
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
    m_scrolledAmount = amount;
    Invalidate();
    BarMovedNotification();
    return true;
}

void BaseScrollBar::BarMovedNotification() { OnBarMoved(this); }

void BaseScrollBar::OnBarMoved(Base*) { onBarMoved.Call(this); }

float BaseScrollBar::GetNudgeAmount() { return m_contentSize > 0.0f ? m_nudgeAmount / m_contentSize : 0.0f; }

bool BaseScrollBar::NothingToScroll(int trackLength) const { return !(m_contentSize > 0.0f) || trackLength <= 0; }

// Horizontal

HorizontalScrollBar::HorizontalScrollBar(Base* parent) : BaseScrollBar(parent)
{
    m_bar->SetHorizontal();
    m_bar->onDragged.Add(this, &HorizontalScrollBar::OnBarMoved);
}

void HorizontalScrollBar::Layout(Skin::Base* skin)
{
    BaseScrollBar::Layout(skin);
    m_bar->SetHeight(GetButtonSize());
    const int track = Width();
    if (NothingToScroll(track)) {
        m_bar->SetHidden(true);
    } else {
        const float length = ThumbLength(m_viewableContentSize, m_contentSize, track, GetButtonSize());
        m_bar->SetWidth(static_cast<int>(std::min(length, static_cast<float>(track))));
        m_bar->SetHidden(length >= static_cast<float>(track));
    }
    if (!m_bar->IsDepressed())
        SetScrolledAmount(GetScrolledAmount(), true);
}

void HorizontalScrollBar::OnMouseClickLeft(int x, int y, bool down)
{
    if (down) {
        m_depressed = true;
        MouseFocus = this;
        return;
    }
    const Point local = CanvasPosToLocal(Point(x, y));
    if (local.x < m_bar->X())
        NudgeLeft(this);
    else if (local.x > m_bar->X() + m_bar->Width())
        NudgeRight(this);
    m_depressed = false;
    MouseFocus = nullptr;
}

void HorizontalScrollBar::SetBarSize(int size) { m_bar->SetWidth(size); }

int HorizontalScrollBar::GetBarSize() { return m_bar->Width(); }

int HorizontalScrollBar::GetBarPos() { return m_bar->X() - Height(); }

void HorizontalScrollBar::OnBarMoved(Base* control)
{
    if (m_bar->IsDepressed()) {
        SetScrolledAmount(CalculateScrolledAmount(), false);
        BaseScrollBar::OnBarMoved(control);
    } else if (GetParent()) {
        GetParent()->Invalidate();
    }
}

void HorizontalScrollBar::ScrollToLeft() { SetScrolledAmount(0.0f, true); }

void HorizontalScrollBar::ScrollToRight() { SetScrolledAmount(1.0f, true); }

float HorizontalScrollBar::GetNudgeAmount()
{
    if (NothingToScroll(Width()))
        return 0.0f;
    // A held track pages by a whole view.
    return (m_depressed ? m_viewableContentSize : m_nudgeAmount) / m_contentSize;
}

void HorizontalScrollBar::NudgeLeft(Base*)
{
    if (!IsDisabled())
        SetScrolledAmount(GetScrolledAmount() - GetNudgeAmount(), true);
}

void HorizontalScrollBar::NudgeRight(Base*)
{
    if (!IsDisabled())
        SetScrolledAmount(GetScrolledAmount() + GetNudgeAmount(), true);
}

float HorizontalScrollBar::CalculateScrolledAmount()
{
    const int travel = Width() - m_bar->Width();
    return travel > 0 ? static_cast<float>(m_bar->X()) / static_cast<float>(travel) : 0.0f;
}

bool HorizontalScrollBar::SetScrolledAmount(float amount, bool forceUpdate)
{
    amount = NothingToScroll(Width()) ? 0.0f : ClampAmount(amount);
    if (!BaseScrollBar::SetScrolledAmount(amount, forceUpdate))
        return false;
    if (forceUpdate)
        m_bar->MoveTo(static_cast<int>(amount * static_cast<float>(Width() - m_bar->Width())), m_bar->Y());
    return true;
}

// Vertical

VerticalScrollBar::VerticalScrollBar(Base* parent) : BaseScrollBar(parent)
{
    m_bar->SetVertical();
    m_bar->onDragged.Add(this, &VerticalScrollBar::OnBarMoved);
}

void VerticalScrollBar::Layout(Skin::Base* skin)
{
    BaseScrollBar::Layout(skin);
    m_bar->SetWidth(GetButtonSize());
    const int track = Height();
    if (NothingToScroll(track)) {
        m_bar->SetHidden(true);
    } else {
        const float length = ThumbLength(m_viewableContentSize, m_contentSize, track, GetButtonSize());
        m_bar->SetHeight(static_cast<int>(std::min(length, static_cast<float>(track))));
        m_bar->SetHidden(length >= static_cast<float>(track));
    }
    if (Hidden())
        SetScrolledAmount(0.0f, true);
    if (!m_bar->IsDepressed())
        SetScrolledAmount(GetScrolledAmount(), true);
}

void VerticalScrollBar::OnMouseClickLeft(int x, int y, bool down)
{
    if (m_autoHideInactive && m_viewableContentSize > m_contentSize * 2.0f)
        return;
    if (down) {
        m_depressed = true;
        MouseFocus = this;
        return;
    }
    const Point local = CanvasPosToLocal(Point(x, y));
    if (local.y < m_bar->Y())
        NudgeUp(this);
    else if (local.y > m_bar->Y() + m_bar->Height())
        NudgeDown(this);
    m_depressed = false;
    MouseFocus = nullptr;
}

void VerticalScrollBar::SetBarSize(int size) { m_bar->SetHeight(size); }

int VerticalScrollBar::GetBarSize() { return m_bar->Height(); }

int VerticalScrollBar::GetBarPos() { return m_bar->Y() - Width(); }

void VerticalScrollBar::OnBarMoved(Base* control)
{
    if (m_bar->IsDepressed())
        SetScrolledAmount(CalculateScrolledAmount(), false);
    else if (GetParent())
        GetParent()->Invalidate();
    BaseScrollBar::OnBarMoved(control);
}

void VerticalScrollBar::ScrollToTop() { SetScrolledAmount(0.0f, true); }

void VerticalScrollBar::ScrollToBottom() { SetScrolledAmount(1.0f, true); }

float VerticalScrollBar::GetNudgeAmount()
{
    if (NothingToScroll(Height()))
        return 0.0f;
    return (m_depressed ? m_viewableContentSize : m_nudgeAmount) / m_contentSize;
}

void VerticalScrollBar::NudgeUp(Base*)
{
    if (!IsDisabled())
        SetScrolledAmount(GetScrolledAmount() - GetNudgeAmount(), true);
}

void VerticalScrollBar::NudgeDown(Base*)
{
    if (!IsDisabled())
        SetScrolledAmount(GetScrolledAmount() + GetNudgeAmount(), true);
}

float VerticalScrollBar::CalculateScrolledAmount()
{
    const int travel = Height() - m_bar->Height();
    return travel > 0 ? static_cast<float>(m_bar->Y()) / static_cast<float>(travel) : 0.0f;
}

bool VerticalScrollBar::SetScrolledAmount(float amount, bool forceUpdate)
{
    amount = NothingToScroll(Height()) ? 0.0f : ClampAmount(amount);
    if (!BaseScrollBar::SetScrolledAmount(amount, forceUpdate))
        return false;
    if (forceUpdate)
        m_bar->MoveTo(m_bar->X(), static_cast<int>(amount * static_cast<float>(Height() - m_bar->Height())));
    return true;
}

} // namespace Controls

} // namespace Widgets
