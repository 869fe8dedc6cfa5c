#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Controls/ScrollBar.h"

namespace Widgets::Controls {

// A viewport: children go into an inner panel that is moved under a
// vertical bar on the right and a horizontal one at the bottom. The bars
// show only when the content is larger than the control; the wheel scrolls
// vertically with momentum (horizontally, without, when vertical scrolling
// is off).
class ScrollControl : public Base {
public:
    explicit ScrollControl(Base* parent);
    ~ScrollControl() override;

    virtual void SetScroll(bool h, bool v);
    virtual void SetAutoHideBars(bool autoHide) { m_autoHideBars = autoHide; }
    virtual void SetAutoHideInactiveBars(bool autoHide);
    virtual bool CanScrollH() { return m_canScrollH; }
    virtual bool CanScrollV() { return m_canScrollV; }
    virtual void UpdateScrollBars();
    virtual void SetShowVScroll(bool show);
    virtual void SetShowHScroll(bool show);
    virtual void SetMinHeight(int height) { m_minHeight = height; }
    virtual void SetMaxHeight(int height) { m_maxHeight = height; }
    virtual void SetInnerSize(int w, int h);
    virtual void SetPhysical(bool physical) { m_physical = physical; }
    virtual bool IsPhysical() { return m_physical; }
    virtual void VBarMoved(Base* control);
    virtual void HBarMoved(Base* control);
    // In pixels of the inner panel.
    virtual void SetVScroll(float y);
    virtual void SetHScroll(float x);
    virtual void ScrollToBottom();
    virtual void ScrollToTop();
    virtual void ScrollToLeft();
    virtual void ScrollToRight();
    // Deletes every child of the inner panel.
    virtual void Clear();

    void Think() override;
    // The parent's inner panel is left out: the position is taken as if this
    // control lay straight in its parent.
    Point LocalPosToCanvas(const Point& in = Point()) override;
    void OnChildBoundsChanged(Rect oldChildBounds, Base* child) override;
    void Render(Skin::Base*) override {}
    bool OnMouseWheeled(int delta) override;
    void Layout(Skin::Base* skin) override;

    VerticalScrollBar* GetVScroll() const { return m_vertical; }
    HorizontalScrollBar* GetHScroll() const { return m_horizontal; }
    float GetVerticalVelocity() const { return m_verticalVelocity; }
    bool GetAutoHideBars() const { return m_autoHideBars; }
    bool GetAutoHideInactiveBars() const { return m_autoHideInactive; }
    int GetMinHeight() const { return m_minHeight; }
    int GetMaxHeight() const { return m_maxHeight; }

private:
    VerticalScrollBar* m_vertical;
    HorizontalScrollBar* m_horizontal;
    bool m_canScrollH = true;
    bool m_canScrollV = true;
    bool m_updatePending = true;
    bool m_autoHideBars = false;
    bool m_autoHideInactive = false;
    bool m_physical = true;
    float m_verticalVelocity = 0.0f;
    int m_minHeight = 0;
    int m_maxHeight = 0;
};

} // namespace Widgets::Controls
