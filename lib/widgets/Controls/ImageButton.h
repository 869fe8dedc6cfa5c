#pragma once

#include "widgets/Controls/ImagePanel.h"

namespace Widgets::Controls {

// A small button drawn from the skin's icon sheet (close buttons, the buttons
// inside list and inspector rows). It loads no texture of its own.
class ImageButton : public ImagePanel {
public:
    // An index into the skin's button icons.
    using Icon = int;

    explicit ImageButton(Base* parent);

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;
    bool OnKeySpace(bool down) override;
    void AcceleratePressed() override;
    void SizeToContents() override;

    virtual void OnPress();
    virtual bool IsDepressed() { return m_depressed; }
    virtual void SetIcon(Icon icon) { m_icon = icon; }
    virtual void SetIsToggle(bool toggle) { m_toggle = toggle; }
    virtual bool IsToggle() { return m_toggle; }
    virtual bool GetToggleState() { return m_toggleState; }
    virtual void SetToggleState(bool on);
    virtual void Toggle() { SetToggleState(!GetToggleState()); }
    virtual void ReceiveEventPress(Base* control);

    Icon GetIcon() const { return m_icon; }

    Event::Caller onPress;
    Event::Caller onDown;
    Event::Caller onUp;
    Event::Caller onDoubleClick;
    Event::Caller onToggle;
    Event::Caller onToggleOn;
    Event::Caller onToggleOff;

private:
    // The last pointer position lies inside the button.
    bool PointerOver();

    bool m_depressed = false;
    bool m_toggle = false;
    bool m_toggleState = false;
    Icon m_icon = 2;
};

} // namespace Widgets::Controls
