#pragma once

#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "ui/korred/modes/DetailbarController.h"

#include <array>
#include <cstdint>
#include <map>

namespace KRN {
class KorredEditorBase;
class RenderBase2D;
} // namespace KRN

namespace Widgets::Controls {
class NumericSliderBox;
namespace Property {
class HSVAColorPanel;
}
} // namespace Widgets::Controls

namespace Widgets::Controllers {

// Hue in degrees [0, 360), saturation and value in 0..1.
KRN::V3f rgb_to_hsv(KRN::V4f colour);
// Alpha 0; computed in double precision.
KRN::V4f hsv_to_rgb(KRN::V3f hsv);

// The colour tool's panel: five sliders shift hue, saturation, luminosity,
// contrast and alpha of every renderer under the selection, each move
// recomputed from the colours taken when the slider was taken; a swatch
// sets one selected renderer's colour directly.
class ColorToolController : public DetailbarController {
public:
    enum Slider : unsigned { Hue, Saturation, Luminosity, Contrast, Alpha, SliderCount };

    ColorToolController(Controls::Base* parent, KRN::KorredEditorBase* editor);
    ~ColorToolController() override;

    void show() override;
    void hide() override;

    void onSelectionChanged(void* selection);
    void updateColorTable();

    void onSliderChanged(Controls::Base* control);
    void onSliderFocussed(Controls::Base* control);
    void onSliderBlurred(Controls::Base* control);
    void onSliderReset(Controls::Base* control);
    void onChangeBlendcolor(Controls::Base* control);

    // Operations Hue, Saturation and Luminosity; the alpha stays.
    static KRN::V4f colorOperation(KRN::V4f colour, unsigned operation, float value);

    Controls::NumericSliderBox* slider(unsigned index) const { return m_sliders[index]; }
    Controls::Property::HSVAColorPanel* colorPanel() const { return m_colorPanel; }
    // Renderers by handle, with the colours the sliders start from.
    const std::map<KRN::PoolHandle, KRN::V4f>& originalColors() const { return m_originalColors; }

private:
    void connectSelection(bool on);
    // Sets a slider without the change counting as the user's move.
    void setSliderQuietly(unsigned index, float value);

    std::map<KRN::PoolHandle, KRN::V4f> m_originalColors;
    KRN::KorredEditorBase* m_editor;
    Controls::Property::HSVAColorPanel* m_colorPanel = nullptr;
    std::array<Controls::NumericSliderBox*, SliderCount> m_sliders{};
    bool m_quiet = false;
    bool m_subscribed = false;
    // The undo history's length when a slider took the focus: Escape reverts
    // only what was pushed since, never an earlier step.
    size_t m_sliderStepStart = SIZE_MAX;
    // The value each slider's last move wrote (NaN: none since the base was
    // taken): the box may report one move more than once, which must not
    // push the same colours again.
    std::array<float, SliderCount> m_written{};
    void forgetWritten();
};

} // namespace Widgets::Controllers
