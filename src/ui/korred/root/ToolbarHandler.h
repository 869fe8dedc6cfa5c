#pragma once

#include "widgets/Events.h"

namespace Widgets {

// Forwards the editor's toolbar buttons, by their control names, to the GUI
// root, which dispatches on the name.
class ToolbarHandler : public Event::Handler {
public:
    // A plain or image button pressed.
    void onToolPressed(Controls::Base* control);
    // The same; bound to no control.
    void onToolChecked(Controls::Base* control);
    // A toggle button checked or unchecked.
    void onToolToggled(Controls::Base* control);
    // A pop-up hidden: nothing follows from it.
    void onWindowClosed(Controls::Base* control);
};

// The level list of the Levels pop-up and the "New Level" dialog.
class LevelPanelHandler : public Event::Handler {
public:
    void onSelected(Controls::Base* list);
    // The dialog's "Ok" or Return in its name box.
    void onNewLevel(Controls::Base* control);
};

// The package list of the Packages pop-up and the "New Scene" dialog.
class PackagesPanelHandler : public Event::Handler {
public:
    void onSelected(Controls::Base* list);
    // The dialog's "Save" or Return in its name box: the name is the text of
    // the text box in the control's user data.
    void onNewPackage(Controls::Base* control);
};

} // namespace Widgets
