/*
 * Turns pixel areas of a texture into texture coordinates and draws them as one stretched image or
 * as nine parts. Init does the cutting once, so the texture has to be loaded by then; Draw only
 * places the stored parts in the target rectangle. Both Draw methods change the renderer's draw
 * colour and do not restore it.
 */
#include "widgets/Skins/Texturing.h"

#include "widgets/Renderers/Base.h"
#include "widgets/Texture.h"

namespace Widgets::Skin::Texturing {

TexCoords PixelsToCoords(const Texture& texture, float x, float y, float w, float h)
{
    const float tw = float(texture.width);
    const float th = float(texture.height);
    // The right and bottom values are edges, not sizes: x 64 and w 32 in a texture 128 wide give
    // 0.5 and 0.75.
    return {x / tw, y / th, (x + w) / tw, (y + h) / th};
}

void Single::Init(Texture* texture_, float x, float y, float w, float h)
{
    texture = texture_;
    coords = PixelsToCoords(*texture, x, y, w, h);
    width = w;
    height = h;
}

void Single::Draw(Renderer::Base* render, Rect r, Color color) const
{
    render->SetDrawColor(color);
    render->DrawTexturedRect(texture, r, coords.left, coords.top, coords.right, coords.bottom);
}

void Bordered::Init(Texture* texture_, float x, float y, float w, float h, const Margin& m, float drawMarginScale)
{
    texture = texture_;
    const float l = float(m.left);
    const float r = float(m.right);
    const float t = float(m.top);
    const float b = float(m.bottom);
    // Start and size of each column: x 194, w 24 and margins of 8 give starts 194, 202 and 210,
    // each 8 wide.
    const float xs[3] = {x, x + l, x + w - r};
    const float ws[3] = {l, w - l - r, r};
    const float ys[3] = {y, y + t, y + h - b};
    const float hs[3] = {t, h - t - b, b};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            parts[row * 3 + col] = PixelsToCoords(*texture, xs[col], ys[row], ws[col], hs[row]);
    // The scale changes only the drawn margins, not the cut in the texture. Results are truncated,
    // so 5 at scale 0.5 becomes 2.
    margin = Margin(int(t * drawMarginScale), int(b * drawMarginScale), int(l * drawMarginScale),
                    int(r * drawMarginScale));
    width = w - x;
    height = h - y;
}

void Bordered::Draw(Renderer::Base* render, Rect r, Color color) const
{
    render->SetDrawColor(color);
    if (float(r.w) < width && float(r.h) < height) {
        // From the first part's top left to the last part's bottom right is the whole region,
        // squeezed into r with its margins.
        render->DrawTexturedRect(texture, r, parts[0].left, parts[0].top, parts[8].right, parts[8].bottom);
        return;
    }
    const Margin& m = margin;
    const int xs[3] = {r.x, r.x + m.left, r.x + r.w - m.right};
    // Only the middle takes up the change in size: 100 wide with margins of 8 gives 8, 84 and 8.
    const int ws[3] = {m.left, r.w - m.left - m.right, m.right};
    const int ys[3] = {r.y, r.y + m.top, r.y + r.h - m.bottom};
    const int hs[3] = {m.top, r.h - m.top - m.bottom, m.bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // A control smaller than the margins would get parts of negative
            // size, drawn mirrored over their neighbours.
            if (ws[col] <= 0 || hs[row] <= 0)
                continue;
            const TexCoords& c = parts[row * 3 + col];
            render->DrawTexturedRect(texture, Rect(xs[col], ys[row], ws[col], hs[row]), c.left, c.top, c.right,
                                     c.bottom);
        }
}

} // namespace Widgets::Skin::Texturing
