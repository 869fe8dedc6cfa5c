#pragma once

#include "ui/korred/modes/DetailbarController.h"

#include <array>

namespace KRN {
class ForceGridEditor;
}

namespace Widgets::Controls {
class Label;
class NumericSliderBox;
} // namespace Widgets::Controls

namespace Widgets::Controllers {

// The wind mode's panel in the detail bar: number boxes for the brush's
// width, strength and force, and the force length of the cell under the
// mouse. The boxes are filled from the editor once and afterwards only
// write into it: a change by the mouse wheel does not show in them.
class ForceGridEditorController : public DetailbarController {
public:
    enum Box { Width = 0, Strength = 1, Force = 2 };
    static constexpr int BoxWidth = 170;

    ForceGridEditorController(Controls::Base* parent, KRN::ForceGridEditor* editor);
    ~ForceGridEditorController() override;

    // Also hears "Korred_ForceParametersChanged" while shown.
    void show() override;
    void hide() override;
    // The read-out follows the editor's hovered cell.
    void OnMouseMoved(unsigned x, unsigned y) override;

    void onSliderChanged(Controls::Base* control);
    // The brush is not on the undo stack: focus, blur and Escape change nothing.
    void onSliderBlurred(Controls::Base*) {}
    void onSliderReset(Controls::Base*) {}
    void onSliderFocussed(Controls::Base*) {}
    // The boxes keep what they show.
    void onForceParametersChanged(void*) {}

    Controls::NumericSliderBox* box(Box which) const { return m_boxes[size_t(which)]; }
    Controls::Label* readOut() const { return m_readOut; }
    KRN::ForceGridEditor* editor() const { return m_editor; }

private:
    void listen(bool on);

    KRN::ForceGridEditor* m_editor; // not owned
    std::array<Controls::NumericSliderBox*, 3> m_boxes{};
    Controls::Label* m_readOut = nullptr;
    bool m_hearsChanges = false;
};

} // namespace Widgets::Controllers
