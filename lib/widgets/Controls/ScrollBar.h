#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Controls/Dragger.h"
#include "widgets/Events.h"

namespace Widgets {

namespace ControlsInternal {

// The thumb of a scroll bar: it drags itself inside its bar and fades out
// once the pointer has left the bar.
class ScrollBarBar : public Dragger {
public:
    explicit ScrollBarBar(Controls::Base* parent);
    ~ScrollBarBar() override;

    virtual void SetHorizontal() { m_horizontal = true; }
    virtual void SetVertical() { m_horizontal = false; }
    virtual bool IsVertical() { return !m_horizontal; }
    virtual bool IsHorizontal() { return m_horizontal; }
    virtual bool IsDepressed() { return m_depressed; }

    void Think() override;
    void MoveTo(int x, int y) override;
    void Render(Skin::Base* skin) override;
    void OnMouseMoved(int x, int y, int dx, int dy) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void Layout(Skin::Base* skin) override;

    void OnHovered(Controls::Base* control);

    float GetFadeLevel() const { return m_fadeLevel; }
    void SetFadeLevel(float level) { m_fadeLevel = level; }
    bool IsFading() const { return m_fading; }
    void SetFading(bool fading) { m_fading = fading; }

private:
    float m_fadeLevel = 1.0f;
    bool m_horizontal = false;
    bool m_fading = true;
};

} // namespace ControlsInternal

namespace Controls {

// A track with a thumb and no arrow buttons. The scrolled amount runs from 0
// to 1; the content and viewable sizes are in pixels.
class BaseScrollBar : public Base {
public:
    explicit BaseScrollBar(Base* parent);
    ~BaseScrollBar() override;

    virtual void SetBarSize(int size) = 0;
    virtual int GetBarSize() = 0;
    virtual int GetBarPos() = 0;
    virtual void OnBarMoved(Base* control);
    virtual void ScrollToLeft() {}
    virtual void ScrollToRight() {}
    virtual void ScrollToTop() {}
    virtual void ScrollToBottom() {}
    virtual float GetNudgeAmount();
    virtual void SetNudgeAmount(float nudge) { m_nudgeAmount = nudge; }
    virtual void BarMovedNotification();
    virtual void SetAutoHideInactiveBars(bool autoHide) { m_autoHideInactive = autoHide; }
    virtual float CalculateScrolledAmount() { return 0.0f; }
    virtual int CalculateBarSize() { return 0; }
    virtual bool SetScrolledAmount(float amount, bool forceUpdate);
    virtual void SetContentSize(float size);
    virtual void SetViewableContentSize(float size);
    virtual int GetButtonSize() { return 0; }
    virtual float GetScrolledAmount() { return m_scrolledAmount; }
    virtual bool IsDepressed() { return m_depressed; }

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int, int, bool) override {}

    void OnHoverEntered(Base* control);
    void OnHoverLeft(Base* control);

    ControlsInternal::ScrollBarBar* GetBar() const { return m_bar; }
    float GetHoverLevel() const { return m_hoverLevel; }
    float GetContentSize() const { return m_contentSize; }
    float GetViewableContentSize() const { return m_viewableContentSize; }
    bool GetAutoHideInactiveBars() const { return m_autoHideInactive; }

    // The base part runs on every change of the amount; the horizontal bar
    // reaches it only while its thumb is dragged.
    Event::Caller onBarMoved;

protected:
    // Nothing to scroll: no content, or no room for the thumb to travel.
    bool NothingToScroll(int trackLength) const;

    ControlsInternal::ScrollBarBar* m_bar;
    float m_hoverLevel = 0.0f;
    bool m_depressed = false;
    bool m_autoHideInactive = false;
    float m_scrolledAmount = 0.0f;
    float m_contentSize = 0.0f;
    float m_viewableContentSize = 0.0f;
    float m_nudgeAmount = 20.0f;
};

// The horizontal and the vertical bar in one: "along" is the axis the thumb
// travels (x and width for the horizontal bar), "across" the other one.
class AxisScrollBar : public BaseScrollBar {
public:
    void Layout(Skin::Base* skin) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void SetBarSize(int size) override;
    int GetBarSize() override { return ThumbLength(); }
    int GetBarPos() override { return ThumbPos() - GetButtonSize(); }
    void OnBarMoved(Base* control) override;
    float GetNudgeAmount() override;
    float CalculateScrolledAmount() override;
    bool SetScrolledAmount(float amount, bool forceUpdate) override;
    int GetButtonSize() override { return m_vertical ? Width() : Height(); }

protected:
    AxisScrollBar(Base* parent, bool vertical);

    // Towards the start (left, top) or the end, by the nudge amount.
    void Nudge(bool towardsEnd);
    void ScrollToEnd(bool last) { SetScrolledAmount(last ? 1.0f : 0.0f, true); }

private:
    int Track() const { return m_vertical ? Height() : Width(); }
    int ThumbPos() const { return m_vertical ? m_bar->Y() : m_bar->X(); }
    int ThumbLength() const { return m_vertical ? m_bar->Height() : m_bar->Width(); }

    const bool m_vertical;
};

class HorizontalScrollBar : public AxisScrollBar {
public:
    explicit HorizontalScrollBar(Base* parent) : AxisScrollBar(parent, false) {}

    void ScrollToLeft() override { ScrollToEnd(false); }
    void ScrollToRight() override { ScrollToEnd(true); }

    virtual void NudgeLeft(Base*) { Nudge(false); }
    virtual void NudgeRight(Base*) { Nudge(true); }
};

class VerticalScrollBar : public AxisScrollBar {
public:
    explicit VerticalScrollBar(Base* parent) : AxisScrollBar(parent, true) {}

    void ScrollToTop() override { ScrollToEnd(false); }
    void ScrollToBottom() override { ScrollToEnd(true); }

    virtual void NudgeUp(Base*) { Nudge(false); }
    virtual void NudgeDown(Base*) { Nudge(true); }
};

} // namespace Controls

} // namespace Widgets
