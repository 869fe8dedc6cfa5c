#pragma once

#include "widgets/Controls/Button.h"

namespace Widgets::Controls {

// A two-state box. A click fires the specific event (onChecked or
// onUnChecked), then onCheckChanged, then the button's onToggle; never
// onPress.
class CheckBox : public Button {
public:
    explicit CheckBox(Base* parent);

    void Render(Skin::Base* skin) override;
    void OnPress() override;
    void Toggle() override;

    // Fires nothing when the state does not change.
    virtual void SetChecked(bool checked);
    virtual bool IsChecked() const { return m_checked; }
    // Whether a click may uncheck a checked box.
    virtual bool AllowUncheck() const { return true; }

    void OnCheckStatusChanged();

    Event::Caller onChecked;
    Event::Caller onUnChecked;
    Event::Caller onCheckChanged;

private:
    bool m_checked = false;
};

} // namespace Widgets::Controls
