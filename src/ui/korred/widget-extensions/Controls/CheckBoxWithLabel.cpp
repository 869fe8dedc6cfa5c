/*
 * Builds a row from a check box on the left and a label filling the rest, and sends label clicks
 * and Space to the box, which alone holds the checked state.
 */
#include "ui/korred/widget-extensions/Controls/CheckBoxWithLabel.h"

#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/LabelClickable.h"

namespace Widgets::Controls {

CheckBoxWithLabel::CheckBoxWithLabel(Base* parent)
    : Base(parent), m_checkBox(new CheckBox(this)), m_label(new LabelClickable(this))
{
    SetSize(200, 19);
    m_checkBox->Dock(Pos::Left);
    m_checkBox->SetMargin(Margin(3, 3, 0, 3));
    m_checkBox->SetTabable(false);
    m_label->Dock(Pos::Fill);
    m_label->SetTabable(false);
    m_label->onPress.Add(m_checkBox, &CheckBox::ReceiveEventPress);
    SetTabable(false);
}

bool CheckBoxWithLabel::OnKeySpace(bool down)
{
    // Only the press flips the box; the release is reported as handled too.
    if (down)
        m_checkBox->SetChecked(!m_checkBox->IsChecked());
    return true;
}

} // namespace Widgets::Controls
