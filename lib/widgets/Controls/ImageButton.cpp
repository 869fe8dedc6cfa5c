#include "widgets/Controls/ImageButton.h"

#include "widgets/InputHandler.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

ImageButton::ImageButton(Base* parent) : Pressable<ImagePanel>(parent)
{
    SetMouseInputEnabled(true);
    SizeToContents();
    SetMargin(Margin(0, 0, 0, 0));
    SetPadding(Padding(0, 0, 0, 0));
}

void ImageButton::SizeToContents() { SetSize(13, 13); }

bool ImageButton::ReleasedOver(int, int)
{
    const Point p = CanvasPosToLocal(Input::GetMousePosition());
    return IsHovered() && p.x >= 0 && p.y >= 0 && p.x < Width() && p.y < Height();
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
