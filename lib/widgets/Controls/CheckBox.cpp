/*
 * Keeps a two-state flag on top of a button: presses and toggles go through SetChecked, which
 * fires the change events only when the flag really flips.
 */
#include "widgets/Controls/CheckBox.h"

#include "widgets/Skin.h"

namespace Widgets::Controls {

CheckBox::CheckBox(Base* parent) : Button(parent)
{
    SetSize(10, 10);
    // Toggled off before anyone can listen.
    m_checked = true;
    Toggle();
}

void CheckBox::Render(Skin::Base* skin) { skin->DrawCheckBox(this, m_checked, IsDepressed()); }

void CheckBox::OnPress()
{
    // A refused uncheck leaves before Toggle, so onToggle stays silent too.
    if (IsChecked() && !AllowUncheck())
        return;
    Toggle();
    onToggle.Call(this);
}

void CheckBox::Toggle() { SetChecked(!IsChecked()); }

void CheckBox::SetChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    OnCheckStatusChanged();
}

void CheckBox::OnCheckStatusChanged()
{
    Event::CallForState(IsChecked(), onChecked, onUnChecked, this);
    onCheckChanged.Call(this);
}

} // namespace Widgets::Controls
