#include "widgets/ToolTip.h"

#include "widgets/Controls/Base.h"

namespace ToolTip {

Widgets::Controls::Base* g_ToolTip = nullptr;

void Enable(Widgets::Controls::Base* control)
{
    if (control && control->GetToolTip())
        g_ToolTip = control;
}

void Disable(Widgets::Controls::Base* control)
{
    if (g_ToolTip == control)
        g_ToolTip = nullptr;
}

void ControlDeleted(Widgets::Controls::Base* control) { Disable(control); }

} // namespace ToolTip
