#pragma once

// Cases on a small test window that look at the scene or at their own
// controls under the editor's screen: the toolbars are hidden and the
// windows moved off the window, so they cover neither pixels nor clicks.
#include "ui/korred/root/NotificationController.h"
#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/WindowControl.h"

namespace KRN::Test {

inline void putEditorScreenAside()
{
    if (!Singleton<WidgetManager>::exists())
        return;
    WidgetManager* widgets = Singleton<WidgetManager>::instance();
    Widgets::Controls::Base* bars[] = {widgets->mainToolbar(), widgets->modeToolbar(), widgets->detailBar(),
                                       widgets->finderBox(),  widgets->statsLabel(),  widgets->animationsWindow()};
    for (Widgets::Controls::Base* c : bars)
        if (c)
            c->SetHidden(true);
    // Shown again by a mode change or a notice: moved away instead.
    if (Widgets::Controls::Base* inspector = widgets->inspectorWindow())
        inspector->SetPos(10000, 0);
    if (widgets->notifications() && widgets->notifications()->window())
        widgets->notifications()->window()->SetPos(10000, 400);
}

} // namespace KRN::Test
