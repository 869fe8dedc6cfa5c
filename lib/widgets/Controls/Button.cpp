/*
 * Draws a label as a push button with an optional image child. Setting the image reserves room for
 * it in the text padding, and each layout then places it, after the label's own layout has run.
 */
#include "widgets/Controls/Button.h"

#include "widgets/Skin.h"

#include <algorithm>

namespace Widgets::Controls {

Button::Button(Base* parent) : Pressable<Label>(parent)
{
    SetSize(60, 20);
    SetMouseInputEnabled(true);
    SetIsToggle(false);
    SetAlignment(Pos::Center);
    SetTextPadding(Margin(0, 0, 3, 3));
    SetKeyboardInputEnabled(false);
    SetTabable(false);
}

void Button::Render(Skin::Base* skin)
{
    if (!ShouldDrawBackground())
        return;
    // A press shows only while the pointer is over the button; a toggle that is on stays down
    // wherever the pointer is.
    const bool depressed = (IsDepressed() && IsHovered()) || (IsToggle() && GetToggleState());
    skin->DrawButton(this, depressed, IsHovered() && ShouldDrawHover());
}

void Button::SetImage(const TextObject& name, bool center)
{
    if (name.Get().empty()) {
        delete m_image;
        m_image = nullptr;
        return;
    }
    if (!m_image)
        m_image = new ImagePanel(this);
    m_image->SetImage(name);
    m_image->SizeToContents();
    m_image->SetPos(GetPadding().left, 2);
    m_centerImage = center;
    Margin padding = GetTextPadding();
    // With no padding or margins, a 16 wide image gives 16 + 0 + 4 = 20; a larger existing padding
    // wins.
    padding.left = std::max(padding.left, m_image->Right() + GetPadding().left + 4);
    SetTextPadding(padding);
}

void Button::SizeToContents()
{
    Label::SizeToContents();
    if (m_image && Height() < m_image->Height() + 4)
        SetHeight(m_image->Height() + 4);
}

void Button::Layout(Skin::Base* skin)
{
    Label::Layout(skin);
    if (!m_image)
        return;
    const Padding& padding = GetPadding();
    int x = m_image->X();
    // Width 60, no padding, image 16: x = 22.
    if (m_centerImage)
        x = padding.left + (Width() - padding.left - padding.right - m_image->Width()) / 2;
    m_image->SetPos(x, (Height() - m_image->Height()) / 2);
}

} // namespace Widgets::Controls
