#pragma once

namespace Widgets {
namespace Controls {
class Base;
}
namespace Skin {
class Base;
}
} // namespace Widgets

// The control whose tooltip is shown.
namespace ToolTip {

extern Widgets::Controls::Base* g_ToolTip;

// Shows the control's tooltip when it has one.
void Enable(Widgets::Controls::Base* control);
void Disable(Widgets::Controls::Base* control);
// No pointer outlives its control.
void ControlDeleted(Widgets::Controls::Base* control);

// Centred above the pointer, two and a half tooltip heights up, kept off
// the canvas's left and top edges; drawn unclipped.
void RenderToolTip(Widgets::Skin::Base* skin);

} // namespace ToolTip
