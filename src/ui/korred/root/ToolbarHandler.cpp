/*
 * Turns GUI events into calls on the WidgetManager singleton: toolbar events travel as the
 * control's name, list picks and new levels as the control itself, a new package as the text typed
 * for it.
 */
#include "ui/korred/root/ToolbarHandler.h"

#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/TextBox.h"

namespace Widgets {

void ToolbarHandler::onToolPressed(Controls::Base* control)
{
    if (control)
        ::the<KRN::WidgetManager>()->onToolbarButtonPressed(control->GetName());
}

void ToolbarHandler::onToolChecked(Controls::Base* control) { onToolPressed(control); }

void ToolbarHandler::onToolToggled(Controls::Base* control)
{
    // Only menu items are bound here; anything else counts as unchecked.
    auto* item = dynamic_cast<Controls::MenuItem*>(control);
    if (control)
        ::the<KRN::WidgetManager>()->onToolbarButtonToggled(control->GetName(), item && item->GetChecked());
}

void ToolbarHandler::onWindowClosed(Controls::Base* control)
{
    if (control)
        ::the<KRN::WidgetManager>()->toggleMenuItem(control->GetName());
}

// Unlike the toolbar handlers, this passes the pointer on without a null test.
void LevelPanelHandler::onSelected(Controls::Base* list) { ::the<KRN::WidgetManager>()->onLoadLevel(list); }

void LevelPanelHandler::onNewLevel(Controls::Base* control) { ::the<KRN::WidgetManager>()->onNewLevel(control); }

void PackagesPanelHandler::onSelected(Controls::Base* list) { ::the<KRN::WidgetManager>()->onLoadPackage(list); }

void PackagesPanelHandler::onNewPackage(Controls::Base* control)
{
    // The static cast checks nothing, so the user data must have been stored as a Base pointer;
    // only the dynamic cast tests for a text box. A null control, null user data or another
    // control type still makes the call, with an empty name.
    auto* box = control ? dynamic_cast<Controls::TextBox*>(static_cast<Controls::Base*>(control->UserData)) : nullptr;
    ::the<KRN::WidgetManager>()->onNewPacakge(box ? box->GetText() : String());
}

} // namespace Widgets
