#pragma once

namespace KRN::X11Display {

// True when a connection to the X display can be opened. SFML ends the
// process when it cannot reach the display, so this is asked first. Xlib's
// macros (None, Status, ...) stay inside this pair of files.
bool available();

} // namespace KRN::X11Display
