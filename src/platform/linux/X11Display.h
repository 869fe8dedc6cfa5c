#pragma once

namespace KRN::X11Display {

// True when a connection to the X display can be opened. SFML ends the
// process when it cannot reach the display, so this is asked first. Xlib's
// macros (None, Status, ...) stay inside this pair of files.
bool available();

// Tells the window system which process owns the window (_NET_WM_PID), as
// window managers expect, so the window can be told apart from other windows
// of the same title.
void setOwnerProcess(unsigned long window);

} // namespace KRN::X11Display
