#include "platform/linux/X11Display.h"

#include "utils/StringUtils.h"

#include <GL/glx.h>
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

SwapInterval currentSwapInterval()
{
    constexpr int SwapIntervalEXT = 0x20F1; // GLX_SWAP_INTERVAL_EXT
    SwapInterval result;
    ::Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return result;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (StringUtils::hasWord(extensions, "GLX_EXT_swap_control")) {
        unsigned value = 0;
        glXQueryDrawable(display, drawable, SwapIntervalEXT, &value);
        result.control = SwapInterval::Readable;
        result.interval = int(value);
    } else if (StringUtils::hasWord(extensions, "GLX_MESA_swap_control")) {
        using GetInterval = int (*)();
        auto get = reinterpret_cast<GetInterval>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXGetSwapIntervalMESA")));
        result.control = get ? SwapInterval::Readable : SwapInterval::SetOnly;
        result.interval = get ? get() : 0;
    } else if (StringUtils::hasWord(extensions, "GLX_SGI_swap_control")) {
        result.control = SwapInterval::SetOnly;
    }
    return result;
}

double refreshRate()
{
    ::Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return 0.0;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!StringUtils::hasWord(extensions, "GLX_OML_sync_control"))
        return 0.0;
    using GetMscRate = Bool (*)(::Display*, GLXDrawable, int32_t*, int32_t*);
    auto get = reinterpret_cast<GetMscRate>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXGetMscRateOML")));
    int32_t numerator = 0;
    int32_t denominator = 0;
    if (!get || !get(display, drawable, &numerator, &denominator) || numerator <= 0 || denominator <= 0)
        return 0.0;
    return double(numerator) / double(denominator);
}

} // namespace KRN::X11Display
