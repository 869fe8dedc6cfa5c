/*
 * Declares the editor's skin together with the row colours of its item kinds. Init fills the
 * palette, the three shared tints and EditorRegions; the draw overrides then read them, and
 * GetEditorRegions lets other code read the same regions. KorredItemColor stands apart from the
 * skin and works without one.
 */
#pragma once

#include "widgets/Skins/TexturedBase.h"

namespace Widgets::Skin {

// Row colours of the editor's item kinds: material, node, template,
// component, property.
inline constexpr Color KorredRed(178, 32, 38, 255);
inline constexpr Color KorredPink(188, 55, 177, 255);
inline constexpr Color KorredGreen(44, 166, 38, 255);
inline constexpr Color KorredBlue(44, 32, 178, 255);
inline constexpr Color KorredYellow(178, 178, 38, 255);

// The row colour of an item kind (0 material ... 4 property), null for any
// other number.
inline const Color* KorredItemColor(int kind)
{
    // The order of the array is the numbering of the kinds, so 2 gives green. Being static, it
    // outlives the call, and the returned pointer stays valid without anyone owning it.
    static constexpr Color colors[] = {KorredRed, KorredPink, KorredGreen, KorredBlue, KorredYellow};
    return kind >= 0 && kind < 5 ? &colors[kind] : nullptr;
}

// The editor's dark skin with the orange accent, and the regions of the
// editor's own controls.
class KorredSkin : public TexturedBase {
public:
    // The lookup in the drawing code takes its bounds from these array sizes, but the loops in
    // Init spell out 16 and 32. A change of size needs both.
    struct EditorRegions {
        Texturing::Single checkIcons[16];
        // Init sets all sixteen, while DrawImageCheckBox uses only the first five.
        Texturing::Single checkedIcons[16];
        Texturing::Single menuIcons[32];
        Texturing::Single buttonIcons[16];
        Texturing::Single popUpPointerUp;
        Texturing::Single popUpPointerLeft;
        Texturing::Single materialTestImage;
        Texturing::Single colorPickerOverlay;
        // The pills are bordered regions, set up with a margin, unlike the plain images around
        // them.
        Texturing::Bordered pill;
        Texturing::Bordered pillSelected;
        Texturing::Bordered pillHovered;
        Texturing::Single sliderButton;
        Texturing::Single smallTreeOpen;
        Texturing::Single smallTreeClosed;
        Texturing::Single navArrow;
    };

    void Init(const TextObject& textureName) override;

    void DrawMenuItem(Control* c, bool submenuOpen, bool checked) override;
    void DrawScrollBarBar(Control* c, bool depressed, bool hovered, bool horizontal, float fade) override;
    void DrawScrollBar(Control* c, bool horizontal, bool depressed, float fade) override;
    // This and the next three overrides are empty, so the skin paints nothing for list boxes,
    // trees and tree nodes.
    void DrawListBox(Control*) override {}
    void DrawTreeControl(Control*) override {}
    void DrawTreeNode(Control*, bool, bool, int, int, int, int, bool) override {}
    void DrawPropertyTreeNode(Control*, int, int) override {}
    void DrawSlider(Control* c, bool horizontal, int numNotches, int barSize) override;
    void DrawComboBoxButton(Control* c, bool depressed) override;
    void DrawKeyboardHighlight(Control* c, const Rect& rect, int offset) override;
    void DrawNumericUpDownButton(Control* c, bool depressed, bool up) override;
    void DrawTreeButton(Control* c, bool open, bool small) override;
    void DrawPropertyRow(Control* c, int labelWidth, bool beingEdited) override;
    void DrawImageCheckBox(Control* c, bool checked, bool hovered, int index) override;
    void DrawImageButton(Control* c, bool first, bool second, int index) override;
    void DrawImageMenuItem(Control* c, bool checked, bool depressed, int index) override;
    void DrawPopUpWindow(Control* c, int topHeight, unsigned int direction, bool inFocus) override;
    void DrawSliderButton(Control* c, bool active, bool hovered) override;
    void DrawMarker(Control* c, bool selected, bool hovered) override;
    void DrawPill(Control* c, bool selected, bool hovered, Color color) override;
    void DrawMaterialTestbild(Control* c, const char* material) override;
    void DrawColorPickerOverlay(Control* c) override;
    // New in this class and not an override, so a caller needs a KorredSkin and cannot reach it
    // through the base skin.
    virtual void DrawNavArrow(Control* c, bool highlighted);

    // Shared tints, set in Init. White leaves a region's colours as they are; accent and grey mark
    // states.
    Color accent;
    Color white;
    Color grey;

    // The reference is into the skin itself: it lasts as long as the skin does, and the regions
    // are set up only after Init.
    const EditorRegions& GetEditorRegions() const { return m_editor; }

private:
    EditorRegions m_editor;
};

} // namespace Widgets::Skin
