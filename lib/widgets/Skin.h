#pragma once

#include "widgets/Font.h"
#include "widgets/Structures.h"

namespace Widgets {

namespace Renderer {
class Base;
}

namespace Skin {

// Draws every kind of control: a control's Render calls one operation with
// its state, and the skin turns it into rectangles on the renderer. The
// operations draw nothing here; the textured skins fill them in.
class Base {
public:
    Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;
    virtual ~Base();

    virtual void ReleaseFont(Font* font);

    using Control = Controls::Base;
    virtual void DrawButton(Control*, bool /*depressed*/, bool /*hovered*/) {}
    virtual void DrawTabButton(Control*, bool /*active*/) {}
    virtual void DrawTabControl(Control*, Rect) {}
    virtual void DrawTabTitleBar(Control*) {}
    virtual void DrawMenuItem(Control*, bool /*submenuOpen*/, bool /*checked*/) {}
    virtual void DrawMenuStrip(Control*) {}
    virtual void DrawMenu(Control*, bool /*paddingDisabled*/) {}
    virtual void DrawRadioButton(Control*, bool /*checked*/, bool /*depressed*/) {}
    virtual void DrawCheckBox(Control*, bool /*checked*/, bool /*depressed*/) {}
    virtual void DrawGroupBox(Control*, int /*textStart*/, int /*textHeight*/, int /*textWidth*/) {}
    virtual void DrawTextBox(Control*) {}
    virtual void DrawWindow(Control*, int /*topHeight*/, bool /*inFocus*/) {}
    virtual void DrawHighlight(Control*) {}
    virtual void DrawBackground(Control*) {}
    virtual void DrawStatusBar(Control*) {}
    virtual void DrawShadow(Control*) {}
    virtual void DrawScrollBarBar(Control*, bool /*depressed*/, bool /*hovered*/, bool /*horizontal*/,
                                  float /*fade*/)
    {
    }
    virtual void DrawScrollBar(Control*, bool /*horizontal*/, bool /*depressed*/, float /*fade*/) {}
    virtual void DrawScrollButton(Control*, int /*direction*/, bool /*depressed*/) {}
    virtual void DrawProgressBar(Control*, bool /*horizontal*/, float /*progress*/) {}
    virtual void DrawListBox(Control*) {}
    virtual void DrawListBoxLine(Control*, bool /*selected*/) {}
    virtual void DrawSlider(Control*, bool /*horizontal*/, int /*numNotches*/, int /*barSize*/) {}
    virtual void DrawComboBox(Control*) {}
    virtual void DrawComboBoxButton(Control*, bool /*depressed*/) {}
    virtual void DrawKeyboardHighlight(Control*, const Rect&, int /*offset*/) {}
    virtual void DrawToolTip(Control*) {}
    virtual void DrawNumericUpDownButton(Control*, bool /*depressed*/, bool /*up*/) {}
    virtual void DrawTreeButton(Control*, bool /*open*/, bool /*small*/) {}
    virtual void DrawTreeControl(Control*) {}
    virtual void DrawTreeNode(Control*, bool /*open*/, bool /*selected*/, int /*labelHeight*/, int /*labelWidth*/,
                              int /*halfWay*/, int /*lastBranch*/, bool /*isRoot*/)
    {
    }
    virtual void DrawPropertyRow(Control*, int /*labelWidth*/, bool /*beingEdited*/) {}
    virtual void DrawPropertyTreeNode(Control*, int /*borderLeft*/, int /*borderTop*/) {}
    virtual void DrawColorDisplay(Control*, Color) {}
    virtual void DrawModalControl(Control*) {}
    virtual void DrawMenuDivider(Control*) {}
    virtual void DrawImageCheckBox(Control*, bool /*checked*/, bool /*hovered*/, int /*index*/) {}
    virtual void DrawImageButton(Control*, bool /*first*/, bool /*second*/, int /*index*/) {}
    virtual void DrawImageMenuItem(Control*, bool /*checked*/, bool /*depressed*/, int /*index*/) {}
    virtual void DrawPopUpWindow(Control*, int /*topHeight*/, unsigned int /*direction*/, bool /*inFocus*/) {}
    virtual void DrawSliderButton(Control*, bool /*active*/, bool /*hovered*/) {}
    virtual void DrawMarker(Control*, bool /*selected*/, bool /*hovered*/) {}
    virtual void DrawPill(Control*, bool /*selected*/, bool /*hovered*/, Color) {}

    virtual void SetRender(Renderer::Base* renderer) { m_render = renderer; }
    virtual Renderer::Base* GetRender() { return m_render; }

    // Five filled rectangles in the current draw colour on a 5 x 5 grid of r.
    virtual void DrawArrowDown(Rect r);
    virtual void DrawArrowUp(Rect r);
    virtual void DrawArrowLeft(Rect r);
    virtual void DrawArrowRight(Rect r);
    virtual void DrawCheck(Rect r);

    virtual void DrawMaterialTestbild(Control*, const char* /*material*/) {}
    virtual void DrawColorPickerOverlay(Control*) {}

    virtual Font* GetDefaultFont() { return &m_defaultFont; }
    // The engine font is loaded lazily by the renderer.
    virtual void SetDefaultFont(const String& name, float size);

private:
    Font m_defaultFont{"editorFont", 10.0f, nullptr};
    Renderer::Base* m_render = nullptr;
};

} // namespace Skin

} // namespace Widgets
