/*
 * Draws a radio button and pairs it with a clickable caption. A press on the caption goes to the
 * button's own press handler, while the space key and Select() set the checked state directly.
 * Neither inner part can be tabbed to or takes keyboard input, so the keyboard deals with the
 * labelled control as a whole.
 */
#include "widgets/Controls/RadioButton.h"

#include "widgets/Controls/LabelClickable.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

RadioButton::RadioButton(Base* parent) : CheckBox(parent)
{
    SetSize(11, 11);
    SetMouseInputEnabled(true);
    SetTabable(false);
}

void RadioButton::Render(Skin::Base* skin) { skin->DrawRadioButton(this, IsChecked(), IsDepressed()); }

LabeledRadioButton::LabeledRadioButton(Base* parent) : Base(parent)
{
    SetSize(200, 19);

    m_radioButton = new RadioButton(this);
    m_radioButton->Dock(Pos::Left);
    m_radioButton->SetMargin(Margin(4, 4, 0, 2));
    m_radioButton->SetTabable(false);
    m_radioButton->SetKeyboardInputEnabled(false);

    m_label = new LabelClickable(this);
    m_label->SetAlignment(Pos::Left | Pos::CenterV);
    m_label->SetText("Radio Button", true);
    m_label->Dock(Pos::Fill);
    m_label->onPress.Add(m_radioButton, &RadioButton::ReceiveEventPress);
    m_label->SetTabable(false);
    m_label->SetKeyboardInputEnabled(false);
}

void LabeledRadioButton::RenderFocus(Skin::Base* skin)
{
    if (KeyboardFocus == this && IsTabable())
        skin->DrawKeyboardHighlight(this, GetRenderBounds(), 0);
}

bool LabeledRadioButton::OnKeySpace(bool down)
{
    // Only the press flips the state; the release changes nothing but still counts as handled.
    if (down)
        m_radioButton->SetChecked(!m_radioButton->IsChecked());
    return true;
}

void LabeledRadioButton::Select() { m_radioButton->SetChecked(true); }

} // namespace Widgets::Controls
