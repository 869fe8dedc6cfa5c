/*
 * Keeps a column of options exclusive. AddOption() connects a radio button's onChecked event to
 * OnRadioClicked(), which remembers the matching option, unchecks the others and then raises
 * onSelectionChange through OnChange().
 */
#include "widgets/Controls/RadioButtonController.h"

#include "widgets/Controls/LabelClickable.h"

namespace Widgets::Controls {

RadioButtonController::RadioButtonController(Base* parent) : Base(parent)
{
    SetTabable(false);
    SetKeyboardInputEnabled(false);
    SetMargin(Margin(4, 4, 0, 0));
}

void RadioButtonController::PostLayout(Skin::Base*) { SizeToChildren(true, true); }

void RadioButtonController::OnRadioClicked(Base* control)
{
    for (Base* child : GetChildren()) {
        // Children of another type are skipped, so other controls may sit among the options.
        auto* option = dynamic_cast<LabeledRadioButton*>(child);
        if (!option)
            continue;
        if (option->GetRadioButton() == control)
            m_selected = option;
        else
            option->GetRadioButton()->SetChecked(false);
    }
    // Comes after the loop, so that listeners asking for the selection find it updated.
    OnChange();
}

void RadioButtonController::OnChange() { onSelectionChange.Call(this); }

LabeledRadioButton* RadioButtonController::AddOption(const String& text, const String& optionName)
{
    auto* option = new LabeledRadioButton(this);
    option->SetName(optionName.empty() ? text : optionName);
    option->GetLabel()->SetText(text, true);
    option->GetRadioButton()->onChecked.Add(this, &RadioButtonController::OnRadioClicked);
    option->Dock(Pos::Top);
    option->SetKeyboardInputEnabled(false);
    option->SetTabable(false);
    Invalidate();
    if (!m_selected) {
        m_selected = option;
        option->GetRadioButton()->SetChecked(true);
    }
    return option;
}

const String& RadioButtonController::GetSelectedName()
{
    // The name is returned by reference, so the empty answer needs a string that outlives the
    // call.
    static const String none;
    return m_selected ? m_selected->GetName() : none;
}

String RadioButtonController::GetSelectedLabel() { return m_selected ? m_selected->GetLabel()->GetText() : String(); }

} // namespace Widgets::Controls
