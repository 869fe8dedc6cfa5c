#include "widgets/Controls/ImageButton.h"

#include "widgets/InputHandler.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

ImageButton::ImageButton(Base* parent) : ImagePanel(parent)
{
    SetMouseInputEnabled(true);
    SizeToContents();
    SetMargin(Margin(0, 0, 0, 0));
    SetPadding(Padding(0, 0, 0, 0));
}

void ImageButton::SizeToContents() { SetSize(13, 13); }

void ImageButton::OnMouseClickLeft(int, int, bool down)
{
    if (down) {
        m_depressed = true;
        MouseFocus = this;
        onDown.Call(this);
    } else {
        // Released over the button it was pressed on: a press. The button
        // holding the mouse stays hovered wherever the pointer goes, so the
        // pointer itself must be over it too.
        if (IsHovered() && m_depressed && PointerOver())
            OnPress();
        m_depressed = false;
        MouseFocus = nullptr;
        onUp.Call(this);
    }
    Redraw();
}

bool ImageButton::PointerOver()
{
    const Point p = CanvasPosToLocal(Input::GetMousePosition());
    return p.x >= 0 && p.y >= 0 && p.x < Width() && p.y < Height();
}

void ImageButton::OnMouseDoubleClickLeft(int x, int y)
{
    OnMouseClickLeft(x, y, true);
    onDoubleClick.Call(this);
}

bool ImageButton::OnKeySpace(bool down)
{
    OnMouseClickLeft(0, 0, down);
    return true;
}

void ImageButton::AcceleratePressed() { OnPress(); }

void ImageButton::ReceiveEventPress(Base*) { OnPress(); }

void ImageButton::OnPress()
{
    if (IsToggle())
        SetToggleState(!GetToggleState());
    onPress.Call(this);
}

void ImageButton::SetToggleState(bool on)
{
    if (m_toggleState == on)
        return;
    m_toggleState = on;
    onToggle.Call(this);
    if (on)
        onToggleOn.Call(this);
    else
        onToggleOff.Call(this);
}

void ImageButton::Render(Skin::Base* skin)
{
    if (!skin)
        return;
    // A toggle shows its state, a plain button its hover; the second flag
    // marks the press, or the hover of a toggle.
    const bool first = IsToggle() ? GetToggleState() : IsHovered();
    const bool second = m_depressed || (IsToggle() && IsHovered());
    skin->DrawImageButton(this, first, second, m_icon);
}

} // namespace Widgets::Controls
