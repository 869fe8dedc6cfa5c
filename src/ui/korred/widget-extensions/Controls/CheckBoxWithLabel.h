#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {

class CheckBox;
class LabelClickable;

// A check box with a caption that toggles it too: a click on either, or
// Space, flips the box. Neither part takes the keyboard by Tab.
class CheckBoxWithLabel : public Base {
public:
    explicit CheckBoxWithLabel(Base* parent);

    bool OnKeySpace(bool down) override;

    virtual CheckBox* Checkbox() { return m_checkBox; }
    virtual LabelClickable* Label() { return m_label; }

private:
    CheckBox* m_checkBox;
    LabelClickable* m_label;
};

} // namespace Widgets::Controls
