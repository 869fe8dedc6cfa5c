#include "widgets/Renderers/Base.h"

#include "widgets/Colors.h"

#include <algorithm>
#include <cmath>

namespace Widgets::Renderer {

namespace {
// Rounds towards positive infinity: 3 at scale 1.5 gives 5, and -3 gives -4.
int scaledUp(int value, float scale) { return static_cast<int>(std::ceil(static_cast<float>(value) * scale)); }
} // namespace

void Base::DrawMissingImage(Rect rect)
{
    SetDrawColor(Colors::Red);
    DrawFilledRect(rect);
}

void Base::DrawLinedRect(Rect rect)
{
    DrawFilledRect(Rect(rect.x, rect.y, rect.w, 1));
    DrawFilledRect(Rect(rect.x, rect.y + rect.h - 1, rect.w, 1));
    DrawFilledRect(Rect(rect.x, rect.y, 1, rect.h));
    DrawFilledRect(Rect(rect.x + rect.w - 1, rect.y, 1, rect.h));
}

void Base::DrawPixel(int x, int y) { DrawFilledRect(Rect(x, y, 1, 1)); }

// The slight form leaves out just the corner pixels; the other starts its edges two pixels in and
// joins them with one diagonal pixel per corner. At width 10 the top edge is 8 or 6 pixels long.
void Base::DrawShavedCornerRect(Rect rect, bool slight)
{
    const int x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    if (slight) {
        DrawFilledRect(Rect(x + 1, y, w - 2, 1));
        DrawFilledRect(Rect(x + 1, y + h - 1, w - 2, 1));
        DrawFilledRect(Rect(x, y + 1, 1, h - 2));
        DrawFilledRect(Rect(x + w - 1, y + 1, 1, h - 2));
        return;
    }
    DrawPixel(x + 1, y + 1);
    DrawPixel(x + w - 2, y + 1);
    DrawPixel(x + 1, y + h - 2);
    DrawPixel(x + w - 2, y + h - 2);
    DrawFilledRect(Rect(x + 2, y, w - 4, 1));
    DrawFilledRect(Rect(x + 2, y + h - 1, w - 4, 1));
    DrawFilledRect(Rect(x, y + 2, 1, h - 4));
    DrawFilledRect(Rect(x + w - 1, y + 2, 1, h - 4));
}

void Base::Translate(int& x, int& y)
{
    x = scaledUp(x + m_renderOffset.x, m_scale);
    y = scaledUp(y + m_renderOffset.y, m_scale);
}

void Base::Translate(Rect& rect)
{
    Translate(rect.x, rect.y);
    rect.w = scaledUp(rect.w, m_scale);
    rect.h = scaledUp(rect.h, m_scale);
}

void Base::AddClipRegion(Rect rect)
{
    const Point& at = m_renderOffset;
    const Rect& clip = m_clipRegion;
    Rect out(std::max(at.x, clip.x), std::max(at.y, clip.y), rect.w, rect.h);
    // The far edge is tested first because a width measured from out.x also covers an overhang on
    // the near side. With the clip at x 10, width 100, an offset of 0 and width 50 give x 10,
    // width 40. Rectangles that do not meet end with a size of zero or less, which
    // ClipRegionVisible reports as not visible.
    if (at.x + rect.w > clip.x + clip.w)
        out.w = clip.x + clip.w - out.x;
    else if (at.x < clip.x)
        out.w = at.x + rect.w - clip.x;
    if (at.y + rect.h > clip.y + clip.h)
        out.h = clip.y + clip.h - out.y;
    else if (at.y < clip.y)
        out.h = at.y + rect.h - clip.y;
    m_clipRegion = out;
}

} // namespace Widgets::Renderer
