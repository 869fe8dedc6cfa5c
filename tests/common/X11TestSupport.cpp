#include "common/X11TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace KRN::Test {

namespace {

bool hasTitle(::Display* display, Window window, const std::string& title)
{
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value)
        return false;
    const bool same = property.nitems == title.size() &&
                      std::memcmp(property.value, title.data(), title.size()) == 0;
    XFree(property.value);
    return same;
}

Window search(::Display* display, Window window, const std::string& title)
{
    if (hasTitle(display, window, title))
        return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = search(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

} // namespace

unsigned long findWindowByTitle(const std::string& title)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    Window found = search(display, DefaultRootWindow(display), title);
    XCloseDisplay(display);
    return found;
}

bool requestWindowClose(unsigned long window)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace KRN::Test
