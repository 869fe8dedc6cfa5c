#pragma once

namespace Widgets::Controls {
class Base;
}

// The control whose tooltip is shown.
namespace ToolTip {

extern Widgets::Controls::Base* g_ToolTip;

// Shows the control's tooltip when it has one.
void Enable(Widgets::Controls::Base* control);
void Disable(Widgets::Controls::Base* control);
// No pointer outlives its control.
void ControlDeleted(Widgets::Controls::Base* control);

} // namespace ToolTip
