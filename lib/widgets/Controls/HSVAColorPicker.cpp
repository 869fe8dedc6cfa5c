/*
 * Joins the colour square, the hue and opacity strips, two swatches and two hexadecimal boxes into
 * one picker. The colour is not stored separately: GetColor reads it from the square's cursor and
 * hue and from the opacity strip. A strip's change goes through the square, whose own event leads
 * to ColorBoxChanged, where onColorChanged fires and the boxes and the m_after swatch are
 * refreshed. Typed text takes the other way, through SetColor, which moves the strips and the
 * square and so sets off the same events.
 */
#include "widgets/Controls/HSVAColorPicker.h"

#include "widgets/Controls/ColorControls.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/TextBox.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Widgets::Controls {

namespace {

// The leading hexadecimal digits of a text; none give 0.
uint32_t PickerHexNumber(const String& text)
{
    uint32_t n = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Each digit moves the earlier ones up four bits: "1f" gives 1, then 31. Past eight digits
        // the first ones drop out.
        n = (n << 4) | uint32_t(digit);
    }
    return n;
}

// The typed text of a hexadecimal box, or null when the control is none or
// holds nothing.
const String* PickerTypedHex(Base* control)
{
    auto* box = dynamic_cast<TextBoxHex*>(control);
    if (!box || box->GetText().empty())
        return nullptr;
    return &box->GetText();
}

// Rewrites a box without its events, unless it is being typed in.
void PickerRewrite(Base* control, const String& text)
{
    auto* box = dynamic_cast<TextBoxHex*>(control);
    // Typing leads back here through SetColor, so without this test the box would be rewritten
    // under the user's cursor.
    if (!box || KeyboardFocus == box)
        return;
    box->SetText(text, false);
    // The new text may be shorter than the old, so both ends of the selection are kept within it.
    box->SetCursorPos(std::min(box->GetCursorPos(), text.size()));
    box->SetCursorEnd(std::min(box->GetCursorEnd(), text.size()));
}

} // namespace

HSVAColorPicker::HSVAColorPicker(Base* parent) : Base(parent)
{
    SetMouseInputEnabled(true);
    SetSize(200, 220);
    SetCacheToTexture();

    m_lerpBox = new ColorLerpBox(this);
    m_lerpBox->SetPos(20, 25);
    // Added after construction, so the event the square fires in its own constructor does not
    // reach ColorBoxChanged while m_alphaSlider is still null.
    m_lerpBox->onSelectionChanged.Add<HSVAColorPicker>(this, &HSVAColorPicker::ColorBoxChanged);

    m_colorSlider = new ColorSlider(this);
    m_colorSlider->SetPos(m_lerpBox->X() + m_lerpBox->Width() + 5, 25);
    m_colorSlider->onSelectionChanged.Add<HSVAColorPicker>(this, &HSVAColorPicker::ColorSliderChanged);

    m_alphaSlider = new AlphaSlider(this);
    m_alphaSlider->SetPos(m_colorSlider->X() + m_colorSlider->Width() + 5, 25);
    m_alphaSlider->onSelectionChanged.Add<HSVAColorPicker>(this, &HSVAColorPicker::ColorSliderChanged);

    // With the default sizes this is (128 + 10 + 10 + 15) / 2 = 81, so the two swatches together
    // span about the width of the square and the strips.
    const int swatchWidth = (m_lerpBox->Width() + m_colorSlider->Width() + m_alphaSlider->Width() + 15) / 2;
    m_after = new ControlsInternal::ColorDisplay(this);
    m_after->SetSize(swatchWidth, 17);
    m_after->SetPos(m_lerpBox->X(), 5);

    m_before = new ControlsInternal::ColorDisplay(this);
    m_before->SetSize(swatchWidth, 17);
    m_before->SetPos(m_after->X() + m_after->Width(), 5);
    m_before->onClicked.Add<HSVAColorPicker>(this, &HSVAColorPicker::OnColorBoxClicked);

    auto* label = new Label(this);
    label->SetText("#");
    label->SizeToContents();
    label->SetPos(m_lerpBox->X(), m_lerpBox->Height() + 28);

    auto* hex = new TextBoxHex(this);
    hex->SetName("HexColor");
    hex->SetPos(m_lerpBox->X() + label->Width() + 3, m_lerpBox->Height() + 27);
    hex->SetSize(m_lerpBox->Width() + m_colorSlider->Width() - 53 - label->Width(), 16);
    hex->SetSelectAllOnFocus(true);
    hex->onTextChanged.Add<HSVAColorPicker>(this, &HSVAColorPicker::NumericTyped);

    auto* alpha = new TextBoxHex(this);
    alpha->SetName("Alpha");
    alpha->SetPos(hex->X() + hex->Width() + 3, hex->Y());
    alpha->SetSize(42, 16);
    alpha->SetSelectAllOnFocus(true);
    alpha->onTextChanged.Add<HSVAColorPicker>(this, &HSVAColorPicker::AlphaTyped);
}

HSVAColorPicker::~HSVAColorPicker() = default;

Color HSVAColorPicker::GetColor()
{
    Color color = m_lerpBox->GetSelectedColor();
    color.a = m_alphaSlider->GetSelectedAlpha();
    return color;
}

void HSVAColorPicker::SetColor(Color color, bool onlyHue, bool reset)
{
    UpdateControls(color);
    if (reset)
        m_before->SetColor(color);
    // Each of these three calls ends in ColorBoxChanged, so onColorChanged fires three times, and
    // during the first two GetColor can still give a mix of old and new.
    m_colorSlider->SetColor(color);
    m_alphaSlider->SetAlpha(color.a);
    m_lerpBox->SetColor(color, onlyHue);
    // The events above filled the swatch from GetColor, which is rounded to marker positions; this
    // puts the exact colour back.
    m_after->SetColor(color);
}

void HSVAColorPicker::ColorBoxChanged(Base*)
{
    onColorChanged.Call(this);
    UpdateControls(GetColor());
    Invalidate();
}

void HSVAColorPicker::ColorSliderChanged(Base*)
{
    // Passing only the hue keeps the cursor, and with it the saturation and value. For the opacity
    // strip the hue is merely set again; the square's event then carries the new alpha along.
    m_lerpBox->SetColor(m_colorSlider->GetSelectedColor(), true);
    Invalidate();
}

void HSVAColorPicker::OnColorBoxClicked(Base* control)
{
    // With reset false the m_before swatch keeps its colour and can be clicked again later.
    if (control == m_before)
        SetColor(m_before->GetColor(), false, false);
}

void HSVAColorPicker::NumericTyped(Base* control)
{
    const String* text = PickerTypedHex(control);
    if (!text)
        return;
    const uint32_t n = PickerHexNumber(*text);
    // "ff8000" gives 255, 128, 0. Shorter text fills the low channels first, so "ff" alone is
    // blue. The alpha stays as the strip has it.
    SetColor(Color((n >> 16) & 255, (n >> 8) & 255, n & 255, GetColor().a), false, false);
}

void HSVAColorPicker::AlphaTyped(Base* control)
{
    const String* text = PickerTypedHex(control);
    if (!text)
        return;
    Color color = GetColor();
    color.a = static_cast<unsigned char>(PickerHexNumber(*text) & 255);
    SetColor(color, false, false);
}

void HSVAColorPicker::UpdateControls(Color color)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x%02x%02x", color.r, color.g, color.b);
    // The names must match those given in the constructor, since the boxes are not kept as
    // members.
    PickerRewrite(FindChildByName("HexColor"), text);
    std::snprintf(text, sizeof(text), "%02x", color.a);
    PickerRewrite(FindChildByName("Alpha"), text);
    m_after->SetColor(color);
}

} // namespace Widgets::Controls
