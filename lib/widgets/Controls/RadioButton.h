#pragma once

#include "widgets/Controls/CheckBox.h"

namespace Widgets::Controls {

class LabelClickable;

// A check box that a click never unchecks.
class RadioButton : public CheckBox {
public:
    explicit RadioButton(Base* parent);

    void Render(Skin::Base* skin) override;
    bool AllowUncheck() const override { return false; }
};

// A radio button with a caption; clicking the caption presses the radio
// button. Space flips the radio button, unchecking a checked one too.
class LabeledRadioButton : public Base {
public:
    explicit LabeledRadioButton(Base* parent);

    void RenderFocus(Skin::Base* skin) override;
    bool OnKeySpace(bool down) override;

    virtual RadioButton* GetRadioButton() { return m_radioButton; }
    virtual LabelClickable* GetLabel() { return m_label; }
    virtual void Select();

private:
    RadioButton* m_radioButton;
    LabelClickable* m_label;
};

} // namespace Widgets::Controls
