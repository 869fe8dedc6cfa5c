/*
 * Fills a palette and a set of texture regions in Init, then paints controls from them, one method
 * per kind of control. A draw method takes the control's render bounds, chooses a region or colour
 * from its flags and hands both to the renderer; it keeps nothing for the next call. Common
 * regions come from the base skin's m_regions, the editor's own from m_editor. Init has to run
 * before the first draw, because accent, white, grey and the editor's regions get their values
 * there.
 */
#include "ui/korred/toolkit/KorredSkin.h"

#include "widgets/Controls/Base.h"
#include "widgets/Renderers/Base.h"

#include <algorithm>

namespace Widgets::Skin {

namespace {

// Icon sheets are indexed by data; an index off the sheet draws nothing.
template <std::size_t N>
const Texturing::Single* SheetIcon(const Texturing::Single (&sheet)[N], int index)
{
    // The cast keeps the comparison signed, so -1 fails the first test instead of turning into a
    // huge index. On a sheet of 16, index 15 is the last one drawn and 16 gives null.
    return index >= 0 && index < int(N) ? &sheet[index] : nullptr;
}

unsigned char FadeAlpha(float fade, float full)
{
    // The clamp comes before the cast because a product above 255 does not fit an unsigned char. A
    // fade of 0.5 with full 255 gives 127.5, cut to 127; a fade of 1.5 counts as 1.
    return static_cast<unsigned char>(std::clamp(fade, 0.0f, 1.0f) * full);
}

} // namespace

void KorredSkin::Init(const TextObject& textureName)
{
    // The base goes first, so the colours and the font set below are the ones that stay.
    TexturedBase::Init(textureName);

    Colors& c = m_colors;
    c.border = Color(128, 128, 128, 128);
    c.controlOutlineLight = Color(144, 144, 144, 128);
    c.controlOutlineLighter = Color(210, 210, 210, 128);
    c.background = Color(80, 80, 80, 255);
    c.backgroundDark = Color(33, 33, 33, 255);
    c.control = Color(100, 100, 100, 255);
    c.controlDarker = Color(33, 33, 33, 255);
    c.controlOutlineNormal = Color(112, 112, 112, 128);
    c.controlBright = Color(33, 33, 33, 255);
    c.controlDark = Color(66, 66, 66, 255);
    c.highlightBackground = Color(215, 121, 0, 128);
    c.highlightBorder = Color(255, 137, 32, 128);
    c.tooltipBackground = Color(100, 100, 100, 255);
    c.tooltipBorder = Color(0, 0, 0, 255);
    c.modal = Color(25, 25, 25, 150);
    // The same orange as highlightBorder, but opaque: accent tints whole icons, while the border
    // colour is half transparent.
    accent = Color(255, 137, 32, 255);
    white = Color(255, 255, 255, 255);
    grey = Color(128, 128, 128, 255);

    SetDefaultFont("editorFont", 12.0f);

    Texture* t = &m_texture;
    EditorRegions& r = m_editor;
    for (int i = 0; i < 16; ++i) {
        // Plain and checked icons alternate in one row of 8 pixel cells, so each set advances by
        // 16. Icon 3 is at x 128 plain and at x 136 checked.
        r.checkIcons[i].Init(t, float(80 + 16 * i), 200, 8, 8);
        r.checkedIcons[i].Init(t, float(88 + 16 * i), 200, 8, 8);
        // The button icons stand in two columns of 13 pixel cells: 0 to 5 at x 72, the rest at x
        // 85 starting again from the top. Icon 5 is at y 65, icon 6 at y 0.
        if (i < 6)
            r.buttonIcons[i].Init(t, 72, float(13 * i), 13, 13);
        else
            r.buttonIcons[i].Init(t, 85, float(13 * (i - 6)), 13, 13);
    }
    // Icons 0 to 15 take every second 16 pixel cell and 16 to 31 fill the gaps between them: icon
    // 1 is at x 32, icon 17 at x 48.
    for (int i = 0; i < 32; ++i)
        r.menuIcons[i].Init(t, float(i < 16 ? 32 * i : 32 * (i - 16) + 16), 232, 16, 16);
    r.popUpPointerUp.Init(t, 64, 122, 24, 13);
    r.popUpPointerLeft.Init(t, 88, 122, 13, 24);
    r.materialTestImage.Init(t, 0, 49, 32, 32);
    r.colorPickerOverlay.Init(t, 128, 162, 64, 64);
    // The three pill looks share one size and one margin, so a change of state swaps the picture
    // without moving the borders.
    const Margin pillMargin(6, 6, 6, 5);
    r.pill.Init(t, 136, 0, 24, 16, pillMargin);
    r.pillSelected.Init(t, 136, 16, 24, 16, pillMargin);
    r.pillHovered.Init(t, 136, 32, 24, 16, pillMargin);
    r.sliderButton.Init(t, 176, 128, 9, 8);
    r.smallTreeOpen.Init(t, 159, 90, 9, 9);
    r.smallTreeClosed.Init(t, 169, 90, 9, 9);
    // These pixels lie inside the cell of button icon 0, so changing that art changes both.
    r.navArrow.Init(t, 72, 0, 11, 11);
}

void KorredSkin::DrawMenuItem(Control* c, bool submenuOpen, bool checked)
{
    (submenuOpen || checked ? m_regions.menuItemOpen : m_regions.button)
        .Draw(GetRender(), c->GetRenderBounds(), white);
}

// Only the fade alters the thumb; pressed, hovered and direction are ignored. White keeps the
// region's own colours.
void KorredSkin::DrawScrollBarBar(Control* c, bool, bool, bool, float fade)
{
    m_regions.scrollThumb.Draw(GetRender(), c->GetRenderBounds(), Color(255, 255, 255, FadeAlpha(fade, 255.0f)));
}

// The track is at most half opaque: a full fade gives alpha 128, a fade of 0.5 gives 64.
void KorredSkin::DrawScrollBar(Control* c, bool, bool, float fade)
{
    const Color& dark = m_colors.backgroundDark;
    GetRender()->SetDrawColor(Color(dark.r, dark.g, dark.b, FadeAlpha(fade, 128.0f)));
    GetRender()->DrawFilledRect(c->GetRenderBounds());
}

// Draws the notches only. They stand a whole number of pixels apart, so 205 pixels with 20 notches
// gives steps of 10 and the remainder stays at the end. With no notches the loop never runs, which
// also avoids a division by zero.
void KorredSkin::DrawSlider(Control* c, bool horizontal, int numNotches, int barSize)
{
    const Rect r = c->GetRenderBounds();
    GetRender()->SetDrawColor(grey);
    for (int i = 0; i < numNotches; ++i) {
        const bool major = i % 10 == 0;
        // Multiples of ten are multiples of five too, so a major notch is both thicker and longer.
        const bool medium = i % 5 == 0;
        // A major notch is 3 pixels thick and starts one pixel earlier, which keeps it centred on
        // the line of a thin one. With barSize 16 a thin notch covers pixel 7 and a major one 6 to
        // 8.
        const int along = barSize / 2 - 1 - (major ? 1 : 0);
        if (horizontal)
            GetRender()->DrawFilledRect(
                Rect(i * (r.w / numNotches) + along, barSize / 2, major ? 3 : 1, medium ? r.h / 2 : r.h / 4));
        else
            GetRender()->DrawFilledRect(
                Rect(0, i * (r.h / numNotches) + along, medium ? r.w / 2 : r.w / 4, major ? 3 : 1));
    }
}

void KorredSkin::DrawComboBoxButton(Control* c, bool)
{
    const Rect r = c->GetRenderBounds();
    GetRender()->SetDrawColor(white);
    // The arrow takes no colour of its own, so the draw colour must be set before it. Starting 2
    // pixels before the middle centres its 5: a width of 15 gives pixels 5 to 9.
    DrawArrowDown(Rect(r.w / 2 - 2, r.h / 2 - 2, 5, 5));
}

void KorredSkin::DrawKeyboardHighlight(Control*, const Rect& rect, int)
{
    GetRender()->SetDrawColor(m_colors.highlightBorder);
    GetRender()->DrawLinedRect(rect);
}

void KorredSkin::DrawNumericUpDownButton(Control* c, bool, bool up)
{
    const Rect r = c->GetRenderBounds();
    GetRender()->SetDrawColor(Color(255, 255, 255, 240));
    const Rect arrow(r.w / 2 - 2, r.h / 2 - 2, 5, 5);
    if (up)
        DrawArrowUp(arrow);
    else
        DrawArrowDown(arrow);
}

void KorredSkin::DrawTreeButton(Control* c, bool open, bool small)
{
    const Rect r = c->GetRenderBounds();
    // The small pair of buttons comes from the editor's regions, the normal pair from the base
    // skin's.
    if (small)
        (open ? m_editor.smallTreeOpen : m_editor.smallTreeClosed)
            .Draw(GetRender(), Rect(r.x + 6, r.y + 2, r.w - 4, r.h - 4), white);
    else
        (open ? m_regions.treeOpen : m_regions.treeClosed)
            .Draw(GetRender(), Rect(r.x + 3, r.y + 1, r.w - 2, r.h - 2), white);
}

void KorredSkin::DrawPropertyRow(Control* c, int labelWidth, bool beingEdited)
{
    const Rect r = c->GetRenderBounds();
    // Only the label's part of the row is filled, and only during editing.
    if (beingEdited) {
        GetRender()->SetDrawColor(m_colors.highlightBackground);
        GetRender()->DrawFilledRect(Rect(0, r.y, labelWidth, r.h));
    }
    GetRender()->SetDrawColor(m_colors.controlOutlineLighter);
}

void KorredSkin::DrawImageCheckBox(Control* c, bool checked, bool, int index)
{
    // Only the first five icons have a checked look.
    const Texturing::Single* icon =
        checked && index >= 0 && index <= 4 ? &m_editor.checkedIcons[index] : SheetIcon(m_editor.checkIcons, index);
    // Null means the index is off the sheet. A checked icon from 5 up still draws, with its plain
    // look.
    if (icon)
        icon->Draw(GetRender(), c->GetRenderBounds(), white);
}

// The first flag wins over the second: white if first is set, otherwise accent for second and grey
// for neither.
void KorredSkin::DrawImageButton(Control* c, bool first, bool second, int index)
{
    if (const Texturing::Single* icon = SheetIcon(m_editor.buttonIcons, index))
        icon->Draw(GetRender(), c->GetRenderBounds(), first ? white : (second ? accent : grey));
}

void KorredSkin::DrawImageMenuItem(Control* c, bool checked, bool, int index)
{
    if (const Texturing::Single* icon = SheetIcon(m_editor.menuIcons, index))
        icon->Draw(GetRender(), c->GetRenderBounds(), checked ? accent : white);
}

// The window is inset by 13 pixels on every side, whatever the direction, which leaves room for a
// pointer 13 deep that ends where the window begins. The pointer is centred on its side: a height
// of 100 puts the 24 pixel one at 38. Directions other than 2 and 8 draw no pointer.
void KorredSkin::DrawPopUpWindow(Control* c, int, unsigned int direction, bool inFocus)
{
    const Rect r = c->GetRenderBounds();
    if (direction == 2)
        m_editor.popUpPointerLeft.Draw(GetRender(), Rect(r.x, int(r.y + r.h * 0.5f - 24 * 0.5f), 13, 24), white);
    else if (direction == 8)
        m_editor.popUpPointerUp.Draw(GetRender(), Rect(int(r.x + r.w * 0.5f - 24 * 0.5f), r.y, 24, 13), white);
    (inFocus ? m_regions.window : m_regions.windowInactive)
        .Draw(GetRender(), Rect(r.x + 13, r.y + 13, r.w - 26, r.h - 26), white);
}

void KorredSkin::DrawSliderButton(Control* c, bool active, bool)
{
    const Rect r = c->GetRenderBounds();
    // Drawn at the region's own 9 by 8 size in the top left corner, so larger bounds do not
    // stretch it.
    m_editor.sliderButton.Draw(GetRender(), Rect(r.x, r.y, 9, 8), active ? accent : white);
}

void KorredSkin::DrawMarker(Control* c, bool selected, bool hovered)
{
    m_regions.marker.Draw(GetRender(), c->GetRenderBounds(), selected || hovered ? accent : grey);
}

// Hovering wins over selection and ignores the pill's colour; the tint applies only to the other
// two looks.
void KorredSkin::DrawPill(Control* c, bool selected, bool hovered, Color color)
{
    const Rect r = c->GetRenderBounds();
    if (hovered)
        m_editor.pillHovered.Draw(GetRender(), r, white);
    else
        (selected ? m_editor.pillSelected : m_editor.pill).Draw(GetRender(), r, color);
}

void KorredSkin::DrawMaterialTestbild(Control* c, const char* material)
{
    // The renderer draws the material itself, so it gets the region's bare texture coordinates
    // instead of a call to the region's Draw.
    const Texturing::TexCoords& t = m_editor.materialTestImage.coords;
    GetRender()->SetDrawColor(white);
    GetRender()->DrawMaterialRect(&m_texture, material, c->GetRenderBounds(), t.left, t.top, t.right, t.bottom);
}

void KorredSkin::DrawColorPickerOverlay(Control* c)
{
    m_editor.colorPickerOverlay.Draw(GetRender(), c->GetRenderBounds(), white);
}

void KorredSkin::DrawNavArrow(Control* c, bool highlighted)
{
    m_editor.navArrow.Draw(GetRender(), c->GetRenderBounds(), highlighted ? accent : white);
}

} // namespace Widgets::Skin
