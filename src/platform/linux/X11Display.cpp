#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>

namespace KRN::X11Display {

bool available()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace KRN::X11Display
