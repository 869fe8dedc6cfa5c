#pragma once

#include "widgets/Controls/RadioButton.h"
#include "widgets/Controls/Watched.h"

namespace Widgets::Controls {

// A column of labelled radio buttons of which one is selected: the first
// option added at once, later the one whose radio button gets checked. It
// takes the size of its options.
class RadioButtonController : public Base {
public:
    explicit RadioButtonController(Base* parent);

    void Render(Skin::Base*) override {}
    void PostLayout(Skin::Base* skin) override;

    virtual void OnRadioClicked(Base* control);
    virtual void OnChange();
    // Named optionName, or by its text when that is empty.
    virtual LabeledRadioButton* AddOption(const String& text, const String& optionName = "");
    virtual LabeledRadioButton* GetSelected() { return m_selected; }
    // Empty without options.
    virtual const String& GetSelectedName();
    virtual String GetSelectedLabel();

    Event::Caller onSelectionChange;

private:
    Watched<LabeledRadioButton> m_selected;
};

} // namespace Widgets::Controls
