#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

namespace Widgets::ControlsInternal {
class ColorDisplay;
}

namespace Widgets::Controls {

class AlphaSlider;
class ColorLerpBox;
class ColorSlider;
class Label;
class TextBoxHex;

// A colour and its opacity picked on a saturation/value square, a hue strip
// and an alpha strip, or typed as hexadecimal; a swatch of the current
// colour and one of the colour last set with reset, which a click brings
// back. All its state lives in its children.
class HSVAColorPicker : public Base {
public:
    explicit HSVAColorPicker(Base* parent);
    ~HSVAColorPicker() override;

    // The box's colour (from its hue in whole degrees) with the alpha
    // strip's alpha.
    Color GetColor();
    // Each of the hue strip, the alpha strip and the box fires
    // onColorChanged once, so one call fires it three times.
    void SetColor(Color color, bool onlyHue = false, bool reset = false);

    void ColorBoxChanged(Base* control);
    void ColorSliderChanged(Base* control);
    void OnColorBoxClicked(Base* control);
    void NumericTyped(Base* control);
    void AlphaTyped(Base* control);
    // Writes the colour into the hexadecimal boxes, without their events,
    // and into the current-colour swatch. A box with the keyboard focus
    // keeps what is being typed in it.
    void UpdateControls(Color color);

    ColorLerpBox* GetColorBox() const { return m_lerpBox; }
    ColorSlider* GetHueSlider() const { return m_colorSlider; }
    AlphaSlider* GetAlphaSlider() const { return m_alphaSlider; }
    ControlsInternal::ColorDisplay* GetCurrentSwatch() const { return m_after; }
    ControlsInternal::ColorDisplay* GetInitialSwatch() const { return m_before; }

    Event::Caller onColorChanged;

protected:
    ColorLerpBox* m_lerpBox;
    ColorSlider* m_colorSlider;
    AlphaSlider* m_alphaSlider;
    ControlsInternal::ColorDisplay* m_after;
    ControlsInternal::ColorDisplay* m_before;
};

} // namespace Widgets::Controls
