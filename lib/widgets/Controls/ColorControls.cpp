/*
 * Turns pointer positions into colours and back for the picker's square and its hue and opacity
 * strips, and draws them. ColorPickArea follows the press and the drag and hands a clamped local
 * point to Pick; the subclasses store that point and work out the colour from it on request. The
 * marker is therefore the selection itself, and resizing a control can change what is read back.
 * Setting a colour or an alpha from code fires the same onSelectionChanged as a drag.
 */
#include "widgets/Controls/ColorControls.h"

#include "widgets/ColorConversion.h"
#include "widgets/Colors.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <algorithm>
#include <cmath>

namespace Widgets {

namespace {

// The fraction of the height a row lies at; an empty strip has none.
float ColorStripFraction(int y, int height) { return height > 0 ? float(y) / float(height) : 0.0f; }

} // namespace

namespace Controls {

ColorPickArea::ColorPickArea(Base* parent) : Base(parent) { SetMouseInputEnabled(true); }

ColorPickArea::~ColorPickArea() = default;

void ColorPickArea::OnMouseClickLeft(int x, int y, bool down)
{
    // Set before the call to OnMouseMoved, so a press picks at once, while a release finds it
    // false and picks nothing.
    m_depressed = down;
    MouseFocus = down ? this : nullptr;
    OnMouseMoved(x, y, 0, 0);
}

void ColorPickArea::OnMouseMoved(int x, int y, int, int)
{
    if (!m_depressed)
        return;
    const Point local = CanvasPosToLocal(Point(x, y));
    // In a box 128 wide a pointer at 200 picks 128. The inner max keeps the upper bound from
    // falling below 0, which clamp does not allow.
    Pick(Point(std::clamp(local.x, 0, std::max(Width(), 0)), std::clamp(local.y, 0, std::max(Height(), 0))));
    onSelectionChanged.Call(this);
}

ColorLerpBox::ColorLerpBox(Base* parent) : ColorPickArea(parent)
{
    SetColor(Color(255, 128, 0, 255), true);
    SetSize(128, 128);
}

ColorLerpBox::~ColorLerpBox() = default;

void ColorLerpBox::SetColor(Color color, bool onlyHue)
{
    const HSV hsv = ColorToHSV(color);
    // The hue's fraction is dropped, so the colour read back can differ slightly from the one set.
    m_hue = int(hsv.h);
    // In a box of 128 by 128, saturation 0.5 and value 0.75 put the cursor at (64, 32).
    if (!onlyHue)
        m_cursor = Point(int(float(Width()) * hsv.s), int(float(Height()) * (1.0f - hsv.v)));
    onSelectionChanged.Call(this);
}

Color ColorLerpBox::GetColorAtPos(int x, int y)
{
    const float s = Width() > 0 ? float(x) / float(Width()) : 0.0f;
    const float v = 1.0f - (Height() > 0 ? float(y) / float(Height()) : 0.0f);
    return HSVToColor(float(m_hue), s, v);
}

Color ColorLerpBox::GetSelectedColor() { return GetColorAtPos(m_cursor.x, m_cursor.y); }

void ColorLerpBox::Render(Skin::Base* skin)
{
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render)
        return;
    render->SetDrawColor(HSVToColor(float(m_hue), 1.0f, 1.0f));
    render->DrawFilledRect(GetRenderBounds());
    skin->DrawColorPickerOverlay(this);
    render->SetDrawColor(Colors::Black);
    render->DrawLinedRect(GetRenderBounds());
    const Color selected = GetSelectedColor();
    // The channel sum runs to 765; above 509, about two thirds of it, the marker turns black to
    // stand out on a light colour.
    render->SetDrawColor(selected.r + selected.g + selected.b > 509 ? Colors::Black : Colors::White);
    render->DrawShavedCornerRect(Rect(m_cursor.x - 3, m_cursor.y - 3, 6, 6), false);
}

ColorStrip::ColorStrip(Base* parent) : ColorPickArea(parent) { SetSize(10, 128); }

ColorStrip::~ColorStrip() = default;

// Each row inside a margin of 2 at the sides, then the marker: a black bar
// with a white one inside.
void ColorStrip::Render(Skin::Base* skin)
{
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render)
        return;
    for (int y = 0; y < Height(); ++y) {
        render->SetDrawColor(RowColor(y));
        render->DrawFilledRect(Rect(2, y, Width() - 4, 1));
    }
    render->SetDrawColor(Colors::Black);
    render->DrawFilledRect(Rect(0, m_selectedDist - 3, Width(), 4));
    render->SetDrawColor(Colors::White);
    render->DrawFilledRect(Rect(1, m_selectedDist - 2, Width() - 2, 2));
}

ColorSlider::ColorSlider(Base* parent) : ColorStrip(parent) {}

ColorSlider::~ColorSlider() = default;

Color ColorSlider::GetColorAtHeight(int y)
{
    return HSVToColor(ColorStripFraction(y, Height()) * 360.0f, 1.0f, 1.0f);
}

Color ColorSlider::GetSelectedColor() { return GetColorAtHeight(m_selectedDist); }

void ColorSlider::SetColor(Color color)
{
    m_selectedDist = int(float(Height()) * (ColorToHSV(color).h / 360.0f));
    onSelectionChanged.Call(this);
}

AlphaSlider::AlphaSlider(Base* parent) : ColorStrip(parent) { SetShouldDrawBackground(false); }

AlphaSlider::~AlphaSlider() = default;

unsigned char AlphaSlider::GetAlphaAtHeight(int y)
{
    // On a strip 128 high, alpha 128 is stored as row 63 and reads back as 132. The clamp comes
    // before the cast because an unsigned char cannot hold 260.
    const float alpha = std::floor((1.0f - ColorStripFraction(y, Height())) * 260.0f);
    return static_cast<unsigned char>(std::clamp(alpha, 0.0f, 255.0f));
}

unsigned char AlphaSlider::GetSelectedAlpha() { return GetAlphaAtHeight(m_selectedDist); }

void AlphaSlider::SetAlpha(unsigned char alpha)
{
    // Multiplying before dividing keeps the integer result accurate: 255 gives row 0, and 0 gives
    // Height().
    m_selectedDist = (Height() * (255 - int(alpha))) / 255;
    onSelectionChanged.Call(this);
}

Color AlphaSlider::RowColor(int y)
{
    // At half height this draws an opacity of 127, while picking there gives 130.
    const float opacity = (1.0f - ColorStripFraction(y, Height())) * 255.0f;
    return Color(255, 255, 255, static_cast<unsigned char>(int(opacity)));
}

} // namespace Controls

namespace ControlsInternal {

ColorDisplay::ColorDisplay(Controls::Base* parent) : Controls::Base(parent) { SetSize(32, 32); }

ColorDisplay::~ColorDisplay() = default;

void ColorDisplay::Render(Skin::Base* skin)
{
    if (skin)
        skin->DrawColorDisplay(this, m_color);
}

void ColorDisplay::OnMouseClickLeft(int, int, bool down)
{
    if (down)
        onClicked.Call(this);
}

} // namespace ControlsInternal

} // namespace Widgets
