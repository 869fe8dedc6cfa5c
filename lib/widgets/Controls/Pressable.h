#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Events.h"

namespace Widgets::Controls {

// The press shared by the toolkit's buttons, on top of any control class:
// depressed from a left press on it to the next left release, holding the
// mouse meanwhile, and pressed only when that release happens over it. A
// toggle flips its toggle state on every press.
template <class ControlBase>
class Pressable : public ControlBase {
public:
    explicit Pressable(Base* parent) : ControlBase(parent) {}

    void OnMouseClickLeft(int x, int y, bool down) override;
    // Another press, then onDoubleClick.
    void OnMouseDoubleClickLeft(int x, int y) override;
    // Space presses and releases it at its centre, so a press and release
    // of Space presses it.
    bool OnKeySpace(bool down) override;
    void AcceleratePressed() override { OnPress(); }

    virtual void OnPress();
    virtual bool IsDepressed() const { return m_depressed; }
    virtual void SetIsToggle(bool toggle) { m_toggle = toggle; }
    virtual bool IsToggle() const { return m_toggle; }
    virtual bool GetToggleState() const { return m_toggleState; }
    // Fires nothing when the state does not change.
    virtual void SetToggleState(bool on);
    virtual void Toggle() { SetToggleState(!GetToggleState()); }
    // Any event can be wired to press it.
    virtual void ReceiveEventPress(Base*) { OnPress(); }

    Event::Caller onPress;
    Event::Caller onDown;
    // The release after a press, wherever it happened.
    Event::Caller onUp;
    Event::Caller onDoubleClick;
    Event::Caller onToggle;
    Event::Caller onToggleOn;
    Event::Caller onToggleOff;

protected:
    // A release at (x, y), on the canvas, is over this control. The control
    // holding the mouse stays hovered wherever the pointer is, so hovering
    // alone does not say it.
    virtual bool ReleasedOver(int x, int y)
    {
        Canvas* canvas = this->GetCanvas();
        return canvas && canvas->GetControlAt(x, y) == this;
    }

    bool m_depressed = false;

private:
    bool m_toggle = false;
    bool m_toggleState = false;
};

template <class ControlBase>
void Pressable<ControlBase>::OnMouseClickLeft(int x, int y, bool down)
{
    if (down) {
        m_depressed = true;
        MouseFocus = this;
        onDown.Call(this);
    } else {
        if (m_depressed && ReleasedOver(x, y))
            OnPress();
        m_depressed = false;
        MouseFocus = nullptr;
        onUp.Call(this);
    }
    this->Redraw();
}

template <class ControlBase>
void Pressable<ControlBase>::OnMouseDoubleClickLeft(int x, int y)
{
    OnMouseClickLeft(x, y, true);
    onDoubleClick.Call(this);
}

template <class ControlBase>
bool Pressable<ControlBase>::OnKeySpace(bool down)
{
    const Point centre = this->LocalPosToCanvas(Point(this->Width() / 2, this->Height() / 2));
    OnMouseClickLeft(centre.x, centre.y, down);
    return true;
}

template <class ControlBase>
void Pressable<ControlBase>::OnPress()
{
    if (IsToggle())
        SetToggleState(!GetToggleState());
    onPress.Call(this);
}

template <class ControlBase>
void Pressable<ControlBase>::SetToggleState(bool on)
{
    if (m_toggleState == on)
        return;
    m_toggleState = on;
    onToggle.Call(this);
    Event::CallForState(on, onToggleOn, onToggleOff, this);
}

} // namespace Widgets::Controls
