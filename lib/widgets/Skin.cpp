/*
 * Builds arrow and check glyphs from filled rectangles on a 5 by 5 grid, and keeps the skin's
 * default font. The glyph methods share one helper that maps cells to pixels, use the draw colour
 * already set on the renderer, and draw nothing while no renderer is set.
 */
#include "widgets/Skin.h"

#include "widgets/Renderers/Base.h"

namespace Widgets::Skin {

// A renderer that was set has to outlive the skin, because the font is released through it here.
Base::~Base() { ReleaseFont(&m_defaultFont); }

void Base::ReleaseFont(Font* font)
{
    if (font && m_render)
        m_render->FreeFont(font);
}

namespace {

// One cell run of the 5 x 5 grid; the float cell sizes are truncated only at the end.
Rect GridCells(const Rect& r, float x, float y, float w, float h)
{
    // Position and size are truncated separately: with r.x 0 and r.w 12 a cell is 2.4 wide, so
    // column 2 starts at 4 and is 2 wide.
    const float cw = r.w / 5.0f;
    const float ch = r.h / 5.0f;
    return Rect(static_cast<int>(r.x + x * cw), static_cast<int>(r.y + y * ch), static_cast<int>(w * cw),
                static_cast<int>(h * ch));
}

constexpr float arrowSpan[5] = {1, 2, 3, 2, 1};
// Inset plus span is 4 in each entry, which gives the up and left arrows their straight far edge.
constexpr float arrowInset[5] = {3, 2, 1, 2, 3};

} // namespace

void Base::DrawArrowDown(Rect r)
{
    if (!m_render)
        return;
    for (int k = 0; k < 5; ++k)
        m_render->DrawFilledRect(GridCells(r, k, 1, 1, arrowSpan[k]));
}

void Base::DrawArrowUp(Rect r)
{
    if (!m_render)
        return;
    for (int k = 0; k < 5; ++k)
        m_render->DrawFilledRect(GridCells(r, k, arrowInset[k], 1, arrowSpan[k]));
}

void Base::DrawArrowLeft(Rect r)
{
    if (!m_render)
        return;
    for (int k = 0; k < 5; ++k)
        m_render->DrawFilledRect(GridCells(r, arrowInset[k], k, arrowSpan[k], 1));
}

void Base::DrawArrowRight(Rect r)
{
    if (!m_render)
        return;
    for (int k = 0; k < 5; ++k)
        m_render->DrawFilledRect(GridCells(r, 1, k, arrowSpan[k], 1));
}

void Base::DrawCheck(Rect r)
{
    if (!m_render)
        return;
    constexpr float cells[5][2] = {{0, 3}, {1, 4}, {2, 3}, {3, 1}, {4, 0}};
    for (const auto& cell : cells)
        m_render->DrawFilledRect(GridCells(r, cell[0], cell[1], 2, 2));
}

void Base::SetDefaultFont(const String& name, float size)
{
    m_defaultFont.facename = name;
    m_defaultFont.size = size;
}

} // namespace Widgets::Skin
