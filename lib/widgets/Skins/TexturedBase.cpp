/*
 * Paints controls from one skin texture and a palette of flat colours. Init fills the palette,
 * loads the texture and cuts it into regions; after that each draw method picks a region or colour
 * from the control's state and sends it to the renderer over the control's render bounds. Later
 * calls paint over earlier ones, so the order inside a method decides what stays visible. Draw
 * methods leave their last colour set on the renderer, so code that draws flat shapes sets its own
 * colour first.
 */
#include "widgets/Skins/TexturedBase.h"

#include "widgets/Controls/Base.h"
#include "widgets/Renderers/Base.h"

namespace Widgets::Skin {

namespace {

constexpr Color texturedWhite(255, 255, 255, 255);

} // namespace

void TexturedBase::Init(const TextObject& textureName)
{
    // Init sets each palette entry except controlBorderHighlight, which keeps the white of its
    // declaration.
    Colors& c = m_colors;
    c.border = Color(80, 80, 80, 255);
    c.controlOutlineLight = Color(144, 144, 144, 255);
    c.controlOutlineLighter = Color(210, 210, 210, 255);
    c.background = Color(248, 248, 248, 255);
    c.backgroundDark = Color(235, 235, 235, 255);
    c.control = Color(240, 240, 240, 255);
    c.controlDarker = Color(180, 180, 180, 255);
    c.controlOutlineNormal = Color(112, 112, 112, 255);
    c.controlBright = Color(255, 255, 255, 255);
    c.controlDark = Color(214, 214, 214, 255);
    c.highlightBackground = Color(255, 137, 32, 128);
    c.highlightBorder = Color(255, 137, 32, 255);
    c.tooltipBackground = Color(255, 255, 225, 255);
    c.tooltipBorder = Color(0, 0, 0, 255);
    c.modal = Color(25, 25, 25, 150);

    SetDefaultFont("Arial", 15.0f);
    // The load has to come before the regions, which divide their pixel positions by the texture's
    // size. In a texture 256 wide, the button's 194 to 218 becomes 0.758 to 0.852.
    m_texture.Load(textureName, GetRender());

    // The regions keep this pointer for drawing, so m_texture must stay at the same address as
    // long as they are used.
    Texture* t = &m_texture;
    Regions& r = m_regions;
    const Margin eight(8, 8, 8, 8);
    r.button.Init(t, 194, 0, 24, 24, eight);
    r.buttonHover.Init(t, 194, 25, 24, 24, eight);
    r.buttonDown.Init(t, 194, 50, 24, 24, eight);
    r.menuStrip.Init(t, 194, 75, 62, 21, eight);
    r.menu.Init(t, 194, 130, 62, 32, eight);
    // The left margin of 24 keeps the icon column at a fixed width; only the 62 - 24 - 8 = 30
    // pixels between the margins stretch sideways.
    r.menuIconColumn.Init(t, 194, 97, 62, 32, Margin(8, 8, 24, 8));
    r.menuItemOpen.Init(t, 219, 50, 24, 24, eight);
    r.shadow.Init(t, 223, 0, 32, 32, eight);
    r.textBox.Init(t, 0, 122, 24, 24, eight);
    r.textBoxFocus.Init(t, 25, 122, 24, 24, eight);
    r.tabActive.Init(t, 0, 97, 24, 24, eight);
    r.tabInactive.Init(t, 25, 97, 24, 24, eight);
    r.tabControl.Init(t, 50, 97, 24, 24, eight);
    // This is the middle part of tabControl: 50 + 8 and 97 + 8 give its corner, and 24 - 8 - 8 its
    // size.
    r.tabControlInner.Init(t, 58, 105, 8, 8, Margin(4, 4, 4, 4));
    r.tabTitleBar.Init(t, 0, 147, 74, 16, Margin(4, 4, 4, 4));
    // The top margin of 20 keeps the title strip at a fixed height, leaving 40 - 20 - 8 = 12 rows
    // to stretch downwards.
    r.window.Init(t, 0, 0, 32, 40, Margin(20, 8, 8, 8));
    r.windowInactive.Init(t, 32, 0, 32, 40, Margin(20, 8, 8, 8));
    r.scrollThumb.Init(t, 203, 187, 10, 10, Margin(4, 4, 4, 4));

    r.checkBoxOff.Init(t, 80, 100, 10, 10);
    r.checkBoxOn.Init(t, 92, 100, 10, 10);
    r.radioOff.Init(t, 110, 97, 16, 16);
    r.radioOn.Init(t, 127, 97, 16, 16);
    r.treeOpen.Init(t, 159, 99, 11, 11);
    r.treeClosed.Init(t, 169, 99, 11, 11);
    r.marker.Init(t, 180, 98, 13, 13);
}

void TexturedBase::DrawButton(Control* c, bool depressed, bool hovered)
{
    const Rect bounds = c->GetRenderBounds();
    (depressed ? m_regions.buttonDown : m_regions.button).Draw(GetRender(), bounds, texturedWhite);
    // The hover image goes over the normal or pressed one, so a button can show both states at
    // once.
    if (hovered)
        m_regions.buttonHover.Draw(GetRender(), bounds, texturedWhite);
}

void TexturedBase::DrawTabButton(Control* c, bool active)
{
    (active ? m_regions.tabActive : m_regions.tabInactive).Draw(GetRender(), c->GetRenderBounds(), texturedWhite);
}

void TexturedBase::DrawTabControl(Control* c, Rect rect)
{
    // The outer frame covers the whole control, so it has to be drawn before the inner panel in
    // the caller's rectangle.
    m_regions.tabControl.Draw(GetRender(), c->GetRenderBounds(), texturedWhite);
    m_regions.tabControlInner.Draw(GetRender(), rect, texturedWhite);
}

void TexturedBase::DrawTabTitleBar(Control* c)
{
    m_regions.tabTitleBar.Draw(GetRender(), c->GetRenderBounds(), texturedWhite);
}

void TexturedBase::DrawMenuStrip(Control* c)
{
    if (c->ShouldDrawBackground())
        m_regions.menuStrip.Draw(GetRender(), c->GetRenderBounds(), texturedWhite);
}

void TexturedBase::DrawMenu(Control* c, bool paddingDisabled)
{
    (paddingDisabled ? m_regions.menu : m_regions.menuIconColumn)
        .Draw(GetRender(), c->GetRenderBounds(), texturedWhite);
}

// The pressed state is ignored; only checked selects the image, which is stretched to the
// control's bounds.
void TexturedBase::DrawRadioButton(Control* c, bool checked, bool)
{
    (checked ? m_regions.radioOn : m_regions.radioOff).Draw(GetRender(), c->GetRenderBounds(), texturedWhite);
}

void TexturedBase::DrawCheckBox(Control* c, bool checked, bool)
{
    (checked ? m_regions.checkBoxOn : m_regions.checkBoxOff).Draw(GetRender(), c->GetRenderBounds(), texturedWhite);
}

void TexturedBase::DrawTextBox(Control* c)
{
    const Rect bounds = c->GetRenderBounds();
    m_regions.textBox.Draw(GetRender(), bounds, texturedWhite);
    if (c->HasFocus())
        m_regions.textBoxFocus.Draw(GetRender(), bounds, texturedWhite);
}

// The title height passed in is ignored: the region's own top margin sets the height of the title
// strip.
void TexturedBase::DrawWindow(Control* c, int, bool inFocus)
{
    (inFocus ? m_regions.window : m_regions.windowInactive).Draw(GetRender(), c->GetRenderBounds(), texturedWhite);
}

void TexturedBase::DrawHighlight(Control* c)
{
    GetRender()->SetDrawColor(Color(255, 100, 255, 255));
    GetRender()->DrawFilledRect(c->GetRenderBounds());
}

void TexturedBase::DrawBackground(Control* c)
{
    const Rect bounds = c->GetRenderBounds();
    GetRender()->SetDrawColor(m_colors.backgroundDark);
    GetRender()->DrawFilledRect(bounds);
    // The outline follows the fill, which would otherwise cover it.
    GetRender()->SetDrawColor(m_colors.controlDarker);
    GetRender()->DrawLinedRect(bounds);
}

void TexturedBase::DrawShadow(Control* c)
{
    const Rect r = c->GetRenderBounds();
    // Growing by 8 on each side matches the region's margins, so its corners and edges fall
    // outside the control and the middle part covers it exactly. A 100 by 50 control gets a 116 by
    // 66 shadow. Clipping to the control's bounds would cut the visible rim away.
    m_regions.shadow.Draw(GetRender(), Rect(r.x - 8, r.y - 8, r.w + 16, r.h + 16), texturedWhite);
}

void TexturedBase::DrawScrollButton(Control* c, int direction, bool depressed)
{
    DrawButton(c, depressed, false);
    // Set after DrawButton, which leaves the draw colour white; the arrows use whatever colour is
    // current.
    GetRender()->SetDrawColor(Color(0, 0, 0, 240));
    const Rect r = c->GetRenderBounds();
    // At 5 by 5 each grid cell of the arrow is exactly one pixel.
    const Rect arrow(r.w / 2 - 2, r.h / 2 - 2, 5, 5);
    // The values are the Pos flags: 16 is Bottom, 8 is Top and 2 is Left. Any other value gives
    // the right arrow.
    if (direction == 16)
        DrawArrowDown(arrow);
    else if (direction == 8)
        DrawArrowUp(arrow);
    else if (direction == 2)
        DrawArrowLeft(arrow);
    else
        DrawArrowRight(arrow);
}

void TexturedBase::DrawListBoxLine(Control* c, bool selected)
{
    // Selection wins over hovering, and a row with neither state draws nothing, so what lies
    // behind it stays visible.
    if (selected)
        GetRender()->SetDrawColor(m_colors.highlightBorder);
    else if (c->IsHovered())
        GetRender()->SetDrawColor(m_colors.highlightBackground);
    else
        return;
    GetRender()->DrawFilledRect(c->GetRenderBounds());
}

void TexturedBase::DrawToolTip(Control* c)
{
    const Rect r = c->GetRenderBounds();
    // The box reaches 3 pixels past the control on each side: 50 by 20 becomes 56 by 26.
    const Rect box(r.x - 3, r.y - 3, r.w + 6, r.h + 6);
    GetRender()->SetDrawColor(m_colors.tooltipBackground);
    GetRender()->DrawFilledRect(box);
    GetRender()->SetDrawColor(m_colors.tooltipBorder);
    GetRender()->DrawLinedRect(box);
}

void TexturedBase::DrawColorDisplay(Control* c, Color color)
{
    const Rect r = c->GetRenderBounds();
    Renderer::Base* render = GetRender();
    // A translucent colour gets a white and grey chequered backing so that its alpha can be seen.
    // An opaque colour would hide the backing, so it is skipped.
    if (color.a < 255) {
        render->SetDrawColor(texturedWhite);
        render->DrawFilledRect(r);
        render->SetDrawColor(Color(128, 128, 128, 128));
        // Grey goes on two opposite quarters. Halves are rounded down, so at width 15 they cover 7
        // + 7 columns and the last stays white.
        render->DrawFilledRect(Rect(0, 0, r.w / 2, r.h / 2));
        render->DrawFilledRect(Rect(r.w / 2, r.h / 2, r.w / 2, r.h / 2));
    }
    render->SetDrawColor(color);
    render->DrawFilledRect(r);
    render->SetDrawColor(Color(0, 0, 0, 255));
    render->DrawLinedRect(r);
}

void TexturedBase::DrawModalControl(Control* c)
{
    if (!c->ShouldDrawBackground())
        return;
    GetRender()->SetDrawColor(m_colors.modal);
    GetRender()->DrawFilledRect(c->GetRenderBounds());
}

} // namespace Widgets::Skin
