#include "ui/korred/widget-extensions/Controls/Pill.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

Pill::Pill(Base* parent) : Label(parent)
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
    m_pressed = selected;
    Redraw();
}

void Pill::Render(Skin::Base* skin)
{
    if (skin && ShouldDrawBackground())
        skin->DrawPill(this, m_pressed, IsHovered(), m_backgroundColor);
}

void Pill::OnMouseClickLeft(int x, int y, bool down)
{
    if (down) {
        m_pressed = true;
        MouseFocus = this;
        onDown.Call(this);
    } else {
        // Holding the mouse keeps the pill hovered wherever the pointer is,
        // so over it means under the pointer.
        Canvas* canvas = GetCanvas();
        if (m_pressed && canvas && canvas->GetControlAt(x, y) == this)
            onPress.Call(this);
        m_pressed = false;
        MouseFocus = nullptr;
        onUp.Call(this);
    }
    Redraw();
}

void Pill::OnMouseDoubleClickLeft(int x, int y) { OnMouseClickLeft(x, y, true); }

} // namespace Widgets::Controls
