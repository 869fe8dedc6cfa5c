/*
 * Sets up a clickable label and has the skin draw it as a pill, passing on its pressed and hovered
 * state and its background colour.
 */
#include "ui/korred/widget-extensions/Controls/Pill.h"

#include "widgets/Skin.h"

namespace Widgets::Controls {

Pill::Pill(Base* parent) : Pressable<Label>(parent)
{
    // The skin draws the background colour as the pill's.
    m_backgroundColor = Colors::White;
    SetShouldDrawBackground(true);
    SetSize(100, 20);
    SetMouseInputEnabled(true);
    SetKeyboardInputEnabled(false);
    SetAlignment(Pos::Left | Pos::CenterV);
    SetTextPadding(Margin(8, 3, 1, 8));
    SetPadding(Padding(1, 5, 6, 6));
    SetTabable(true);
    AddAccelerator("Ctrl + c", &Pill::OnCopy, this);
    AddAccelerator("Ctrl + x", &Pill::OnCut, this);
    AddAccelerator("Ctrl + v", &Pill::OnPaste, this);
}

Pill::~Pill() = default;

void Pill::SetSelected(bool selected)
{
    // Selection uses the same flag as a press, so both look alike to the skin.
    m_depressed = selected;
    Redraw();
}

void Pill::Render(Skin::Base* skin)
{
    // Without a skin, or with the background switched off, no pill is drawn.
    if (skin && ShouldDrawBackground())
        skin->DrawPill(this, m_depressed, IsHovered(), m_backgroundColor);
}

} // namespace Widgets::Controls
