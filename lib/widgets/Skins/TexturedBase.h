/*
 * Declares the skin that maps control states to pieces of a single texture. Init fills the
 * colours, the texture and the regions together, and the draw overrides then only read them. Some
 * controls share a look by forwarding to another override, so changing that one changes them too.
 * Derived skins can reach the same state directly, while other code gets read-only access.
 */
#pragma once

#include "widgets/Skin.h"
#include "widgets/Skins/Texturing.h"
#include "widgets/Texture.h"

namespace Widgets::Skin {

// Draws from one skin texture: nine-slice and single-image regions plus a
// set of flat colours. Give it the renderer before Init, which loads the
// texture through it and computes every region from the loaded size.
class TexturedBase : public Base {
public:
    // Flat colours for what is not drawn from the texture. All are opaque white until Init runs.
    struct Colors {
        Color border;
        Color controlOutlineLight;
        Color controlOutlineLighter;
        Color background;
        Color backgroundDark;
        Color control;
        Color controlBorderHighlight{255, 255, 255, 255};
        Color controlDarker;
        Color controlOutlineNormal;
        Color controlBright;
        Color controlDark;
        Color highlightBackground;
        Color highlightBorder;
        Color tooltipBackground;
        Color tooltipBorder;
        Color modal;
    };

    // Pieces of the texture by control and state. Bordered ones keep their margins when stretched,
    // while Single ones scale as a whole. They hold no texture until Init, so drawing has to wait
    // for it.
    struct Regions {
        Texturing::Bordered button;
        Texturing::Bordered buttonHover;
        Texturing::Bordered buttonDown;
        Texturing::Bordered menuStrip;
        Texturing::Bordered menu;
        Texturing::Bordered menuIconColumn;
        Texturing::Bordered menuItemOpen;
        Texturing::Bordered shadow;
        Texturing::Bordered textBox;
        Texturing::Bordered textBoxFocus;
        Texturing::Bordered tabActive;
        Texturing::Bordered tabInactive;
        Texturing::Bordered tabControl;
        Texturing::Bordered tabControlInner;
        Texturing::Bordered tabTitleBar;
        Texturing::Bordered window;
        Texturing::Bordered windowInactive;
        Texturing::Bordered scrollThumb;

        Texturing::Single checkBoxOff;
        Texturing::Single checkBoxOn;
        Texturing::Single radioOff;
        Texturing::Single radioOn;
        Texturing::Single treeOpen;
        Texturing::Single treeClosed;
        Texturing::Single marker;
    };

    // An override can call this version first and then replace single colours or regions; doing it
    // the other way round would lose the changes.
    virtual void Init(const TextObject& textureName);

    void DrawButton(Control* c, bool depressed, bool hovered) override;
    void DrawTabButton(Control* c, bool active) override;
    void DrawTabControl(Control* c, Rect rect) override;
    void DrawTabTitleBar(Control* c) override;
    void DrawMenuStrip(Control* c) override;
    void DrawMenu(Control* c, bool paddingDisabled) override;
    void DrawRadioButton(Control* c, bool checked, bool depressed) override;
    void DrawCheckBox(Control* c, bool checked, bool depressed) override;
    void DrawTextBox(Control* c) override;
    // Calls the virtual DrawTextBox, so a derived skin's text box also changes the combo box,
    // focus frame included.
    void DrawComboBox(Control* c) override { DrawTextBox(c); }
    void DrawWindow(Control* c, int topHeight, bool inFocus) override;
    void DrawHighlight(Control* c) override;
    void DrawBackground(Control* c) override;
    void DrawStatusBar(Control* c) override { DrawBackground(c); }
    void DrawMenuDivider(Control* c) override { DrawBackground(c); }
    void DrawShadow(Control* c) override;
    void DrawScrollButton(Control* c, int direction, bool depressed) override;
    void DrawListBoxLine(Control* c, bool selected) override;
    void DrawToolTip(Control* c) override;
    void DrawColorDisplay(Control* c, Color color) override;
    void DrawModalControl(Control* c) override;

    const Colors& GetColors() const { return m_colors; }
    const Regions& GetRegions() const { return m_regions; }
    const Texture& GetTexture() const { return m_texture; }

protected:
    Colors m_colors;
    Texture m_texture;
    // Each region points at m_texture, and its coordinates fit only the size the texture had
    // during Init.
    Regions m_regions;
};

} // namespace Widgets::Skin
