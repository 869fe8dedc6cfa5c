#pragma once

#include "widgets/Controls/Label.h"

#include "widgets/Controls/ImagePanel.h"

namespace Widgets::Controls {

// The clickable label: depressed from a left press on it to the next left
// release, holding the mouse meanwhile, and pressed only when that release
// happens over it. A toggle button flips its toggle state on every press.
class Button : public Label {
public:
    explicit Button(Base* parent);

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;
    // Space presses and releases the button at its centre, so a press and
    // release of Space presses it.
    bool OnKeySpace(bool down) override;
    void AcceleratePressed() override;
    void Layout(Skin::Base* skin) override;
    void SizeToContents() override;

    virtual void OnPress();
    virtual bool IsDepressed() const { return m_depressed; }
    virtual void SetIsToggle(bool toggle) { m_toggle = toggle; }
    virtual bool IsToggle() const { return m_toggle; }
    virtual bool GetToggleState() const { return m_toggleStatus; }
    // Fires nothing when the state does not change.
    virtual void SetToggleState(bool on);
    virtual void Toggle();
    // An image left of the text; an empty name removes it.
    virtual void SetImage(const TextObject& name, bool center = false);
    // Any event can be wired to press a button.
    virtual void ReceiveEventPress(Base* control);

    // The image child, null without one.
    ImagePanel* GetImage() const { return m_image; }

    Event::Caller onPress;
    Event::Caller onDown;
    Event::Caller onUp;
    Event::Caller onDoubleClick;
    Event::Caller onToggle;
    Event::Caller onToggleOn;
    Event::Caller onToggleOff;

protected:
    ImagePanel* m_image = nullptr;
    bool m_depressed = false;
    bool m_toggle = false;
    bool m_toggleStatus = false;
    bool m_centerImage = false;
};

} // namespace Widgets::Controls
