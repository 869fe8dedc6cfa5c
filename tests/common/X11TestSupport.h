#pragma once

#include <string>

namespace KRN::Test {

// Talks to the X server the way a window manager or a user would, for tests
// that run a real window under Xvfb. Windows are X window ids.

// The first window (searched depth-first) with that title whose owner process
// (_NET_WM_PID) is `pid`; 0 when none.
unsigned long findWindow(const std::string& title, long pid);
// Asks the window to close, as its close button does (WM_DELETE_WINDOW);
// false when no display could be opened.
bool requestWindowClose(unsigned long window);
// The modifier keys held with a key, as X reports them.
enum KeyModifiers : unsigned { NoModifiers = 0, ShiftHeld = 1, ControlHeld = 4 };
// A key of that X keysym ("f": XK_f) pressed or released on the window, as
// the X server sends it when the window has the keyboard; false when no
// display could be opened or the keyboard has no such key.
bool sendKey(unsigned long window, unsigned long keysym, unsigned modifiers, bool pressed);
// The pointer moved to a pixel of the window (x from the left, y from the
// top, as X counts them); false when no display could be opened.
bool sendPointer(unsigned long window, int x, int y);
// The pointer moved there, then its left button pressed and let go there.
bool sendClick(unsigned long window, int x, int y);
// Gives the window another size, as a window manager does whatever size
// hints the window set; false when no display could be opened.
bool resizeWindow(unsigned long window, unsigned width, unsigned height);
// The GLX extensions of the display of the current GL context, as the driver
// lists them; empty without a current context.
std::string glxExtensions();

} // namespace KRN::Test
