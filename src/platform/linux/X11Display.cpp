#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace KRN::X11Display {

namespace {

// A busy X server (a virtual one under load, say) turns a connection away
// now and then; it takes it a moment later.
::Display* open()
{
    constexpr int Attempts = 8;
    for (int attempt = 0;; ++attempt) {
        if (::Display* display = XOpenDisplay(nullptr))
            return display;
        if (attempt + 1 == Attempts)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * (attempt + 1)));
    }
}

} // namespace

bool available()
{
    ::Display* display = open();
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

void setOwnerProcess(unsigned long window)
{
    ::Display* display = open();
    if (!display)
        return;
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace KRN::X11Display
