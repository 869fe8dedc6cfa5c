/*
 * Remembers one control at a time and draws its tooltip near the mouse. Enable and Disable change
 * the shared pointer, ControlDeleted clears it before it can dangle, and RenderToolTip reads it on
 * each call.
 */
#include "widgets/ToolTip.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/InputHandler.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

namespace ToolTip {

Widgets::Controls::Base* g_ToolTip = nullptr;

void Enable(Widgets::Controls::Base* control)
{
    // A control without a tooltip leaves the current one showing.
    if (control && control->GetToolTip())
        g_ToolTip = control;
}

void Disable(Widgets::Controls::Base* control)
{
    // Only the current owner can clear the pointer, so a late call for an earlier control does no
    // harm.
    if (g_ToolTip == control)
        g_ToolTip = nullptr;
}

void ControlDeleted(Widgets::Controls::Base* control) { Disable(control); }

void RenderToolTip(Widgets::Skin::Base* skin)
{
    using namespace Widgets;
    if (!g_ToolTip || !skin || !skin->GetRender())
        return;
    Controls::Base* tip = g_ToolTip->GetToolTip();
    Controls::Canvas* canvas = g_ToolTip->GetCanvas();
    if (!tip || !canvas)
        return;
    Renderer::Base* render = skin->GetRender();

    const Rect bounds = canvas->GetBounds();
    const Point mouse = Input::GetMousePosition();
    const int w = tip->Width();
    const int h = tip->Height();
    // With the mouse at (300, 200) and a 100 by 20 tip, the corner lands at (250, 150).
    int x = static_cast<int>(mouse.x - 0.5f * w);
    int y = static_cast<int>(mouse.y - 2.5f * h);
    const int minX = static_cast<int>(bounds.x + 0.5f * w);
    const int minY = static_cast<int>(bounds.y + 0.5f * h);
    if (x < minX)
        x = minX;
    if (y < minY)
        y = minY;
    // The right-edge limit counts from the pushed-in left limit.
    if (x + w > minX + (bounds.w - w))
        x = minX + (bounds.w - w) - w;

    const Point oldOffset = render->GetRenderOffset();
    render->AddRenderOffset(Rect(x, y));
    // Ends clipping so the tip can reach beyond the clipped area.
    render->EndClip();
    skin->DrawToolTip(tip);
    tip->DoRender(skin);
    render->SetRenderOffset(oldOffset);
}

} // namespace ToolTip
