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

// Kept open for the life of the process: an X server with no client left
// resets, and turns connections away while it does, so closing the check's
// connection could make the window's own connection fail a moment later.
::Display* shared()
{
    static ::Display* display = nullptr;
    if (!display)
        display = open();
    return display;
}

} // namespace

bool available() { return shared() != nullptr; }

void setOwnerProcess(unsigned long window)
{
    ::Display* display = shared();
    if (!display)
        return;
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSync(display, False);
}

} // namespace KRN::X11Display
