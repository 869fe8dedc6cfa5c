#pragma once

#include "math/Types.h"
#include "ui/korred/modes/DetailbarController.h"

#include <array>
#include <vector>

namespace KRN {
class PathEditor;
} // namespace KRN

namespace Widgets::Controls {
class Button;
class Label;
class NumericSliderBox;
} // namespace Widgets::Controls

namespace Widgets::Controllers {

// The path mode's row in the detail bar: buttons that give the first
// selected node's own path a ready-made shape sized to the node, the weld
// button with its weld-distance box, and buttons that reset, centre and bake
// the selected nodes. A shape is one undo step that reaches the path's Def.
class PathEditorController : public DetailbarController {
public:
    enum ButtonId {
        Line = 0,
        Ellipse,
        Circle,
        Square,
        Rect,
        Triangle,
        Weld,
        Uniform,
        Center,
        Bake,
        ButtonCount
    };

    PathEditorController(Controls::Base* parent, KRN::PathEditor* editor);
    ~PathEditorController() override;

    void onButtonPressed(Controls::Base* control);
    // A value of the box other than 0 becomes the editor's weld distance.
    void onSliderChanged(Controls::Base* control);
    // Closes the step and shows the stored distance again.
    void onSliderBlurred(Controls::Base* control);
    void onSliderFocussed(Controls::Base* control);
    // Escape in the box undoes the last step.
    void onSliderReset(Controls::Base* control);

    // The points of a shape for a node box w wide and h high, about the
    // node's origin; empty for an id that is no shape.
    static std::vector<KRN::V2f> shapePoints(int id, float w, float h, unsigned count);

    KRN::PathEditor* editor() const { return m_editor; }
    // The buttons in the row's order: the weld button comes twice.
    const std::vector<Controls::Button*>& buttons() const { return m_buttons; }
    Controls::NumericSliderBox* weldBox() const { return m_weldBox; }
    unsigned pointCount() const { return m_pointCount; }

private:
    Controls::Label* addLabel(const char* text, const Margin& margin);
    Controls::Button* addButton(int id);
    void applyShape(int id);

    KRN::PathEditor* m_editor;
    std::vector<Controls::Button*> m_buttons;
    Controls::NumericSliderBox* m_weldBox = nullptr;
    unsigned m_pointCount = 32;
    float m_width = 10.0f;
    float m_height = 10.0f;
};

} // namespace Widgets::Controllers
