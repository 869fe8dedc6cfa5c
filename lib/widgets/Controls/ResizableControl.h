#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::ControlsInternal {
class Resizer;
}

namespace Widgets::Controls {

// A control with two resize handles: one along its bottom edge and one in
// the bottom-right corner. It is never smaller than its minimum size and,
// with clamp movement on, never placed outside its parent.
class ResizableControl : public Base {
public:
    explicit ResizableControl(Base* parent);
    ~ResizableControl() override;

    virtual void SetClampMovement(bool clamp) { m_clampMovement = clamp; }
    virtual bool GetClampMovement() { return m_clampMovement; }
    virtual void SetMinimumSize(const Point& size) { m_minimumSize = size; }
    // Hides the handles and pads the control by a handle's width instead.
    virtual void DisableResizing();
    virtual void OnResized() {}

    using Base::SetBounds;
    bool SetBounds(int x, int y, int w, int h) override;
    Point GetMinimumSize() override { return m_minimumSize; }

    ControlsInternal::Resizer* GetBottomHandle() const { return m_bottom; }
    ControlsInternal::Resizer* GetCornerHandle() const { return m_corner; }

    // After every resize by a handle.
    Event::Caller onResize;

private:
    void OnResizedInternal(Base* control);

    Point m_minimumSize{5, 5};
    bool m_clampMovement = false;
    ControlsInternal::Resizer* m_bottom;
    ControlsInternal::Resizer* m_corner;
};

} // namespace Widgets::Controls
