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

// The swap interval the driver gives the window of the current GL context:
// what vertical sync really is after a request. Drivers without a swap
// control extension (Mesa under Xvfb, among others) have none; some let it be
// set but not read back.
struct SwapInterval {
    enum Control { None, SetOnly, Readable };
    Control control = None;
    int interval = 0; // frames per swap, when readable
};
SwapInterval currentSwapInterval();

// The refresh rate, in frames a second, of the display the window of the
// current GL context is on; 0 where the driver does not tell it.
double refreshRate();

} // namespace KRN::X11Display
