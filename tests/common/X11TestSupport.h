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
// The GLX extensions of the display of the current GL context, as the driver
// lists them; empty without a current context.
std::string glxExtensions();

} // namespace KRN::Test
