/*
 * Finds a window by title and process id and drives it through the X server. findWindow walks the
 * window tree; the other functions take the id it gives and send key, pointer, close or resize
 * requests. Each call opens a connection of its own, waits with XSync where it sent something, and
 * closes it. A result of true tells that the request went out, not that the window acted on it.
 * glxExtensions stands apart and uses the GLX display already current on the calling thread.
 */
#include "common/X11TestSupport.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace KRN::Test {

namespace {

// Windows of other processes come and go while the tree is walked: an error
// about a window that is gone only means it is not the one looked for.
int ignoreErrors(::Display*, XErrorEvent*) { return 0; }

// Xvfb under load turns a connection away now and then.
::Display* openDisplay()
{
    // The handler holds for the whole process and stays set after the call. Xlib's default handler
    // would end the process on such an error.
    XSetErrorHandler(&ignoreErrors);
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::Display* display = XOpenDisplay(nullptr))
            return display;
        // The waits grow from 10 to 80 ms, 360 ms in all before it gives up.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * (attempt + 1)));
    }
    return nullptr;
}

bool hasTitle(::Display* display, Window window, const std::string& title)
{
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value)
        return false;
    // The lengths are compared first, so memcmp never reads past the shorter text.
    const bool same = property.nitems == title.size() &&
                      std::memcmp(property.value, title.data(), title.size()) == 0;
    XFree(property.value);
    return same;
}

bool ownedBy(::Display* display, Window window, long pid)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // With True the atom is only looked up, not made: 0 means that no client has used the name
    // yet, so no window can carry the property.
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == 0 || XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                                            &count, &after, &data) != Success)
        return false;
    // Xlib hands items of format 32 back as longs, even where a long has 64 bits, hence the cast.
    // The data is freed below whether or not it matched.
    const bool owned = data && count == 1 && format == 32 && long(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data)
        XFree(data);
    return owned;
}

// Depth first, the window itself before its children; 0 means not found. Title and process id must
// both match, so a window with the same title in another process is passed over.
Window search(::Display* display, Window window, const std::string& title, long pid)
{
    if (hasTitle(display, window, title) && ownedBy(display, window, pid))
        return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Also fails for a window that closed during the walk; the search goes on with its siblings.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    // Stops at the first match but still reaches the XFree below, as the child list belongs to the
    // caller of XQueryTree.
    for (unsigned i = 0; i < count && !found; ++i)
        found = search(display, children[i], title, pid);
    if (children)
        XFree(children);
    return found;
}

} // namespace

unsigned long findWindow(const std::string& title, long pid)
{
    ::Display* display = openDisplay();
    if (!display)
        return 0;
    Window found = search(display, DefaultRootWindow(display), title, pid);
    XCloseDisplay(display);
    return found;
}

// Sends the message a window manager sends when the user closes a window, so the program can end
// in its own way.
bool requestWindowClose(unsigned long window)
{
    ::Display* display = openDisplay();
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
    // With an empty event mask the event goes to the client that made the window, whatever events
    // it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Waits until the server has handled the request, before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool sendKey(unsigned long window, unsigned long keysym, unsigned modifiers, bool pressed)
{
    ::Display* display = openDisplay();
    if (!display)
        return false;
    // The keycode comes from the server's present keyboard map; 0 means that no key there gives
    // this keysym.
    const KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
    if (code == 0) {
        XCloseDisplay(display);
        return false;
    }
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xkey.type = pressed ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    // Times of their own: SFML takes a release and a press of one key at
    // one time for an auto-repeat.
    static Time time = 1;
    event.xkey.time = ++time;
    event.xkey.same_screen = True;
    event.xkey.keycode = code;
    // Modifiers appear only in the state field; no events for the modifier keys themselves are
    // sent.
    event.xkey.state = modifiers;
    XSendEvent(display, window, True, pressed ? KeyPressMask : KeyReleaseMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

namespace {

// Shared by motions and buttons so that times rise from call to call: a first sendClick uses 2 for
// the motion, 3 for the press and 4 for the release.
Time pointerTime = 1;

void sendMotion(::Display* display, unsigned long window, int x, int y)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.window = window;
    event.xmotion.root = DefaultRootWindow(display);
    event.xmotion.time = ++pointerTime;
    // Relative to the window; the root coordinates stay 0.
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.same_screen = True;
    XSendEvent(display, window, True, PointerMotionMask, &event);
}

} // namespace

bool sendPointer(unsigned long window, int x, int y)
{
    ::Display* display = openDisplay();
    if (!display)
        return false;
    sendMotion(display, window, x, y);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool sendClick(unsigned long window, int x, int y)
{
    ::Display* display = openDisplay();
    if (!display)
        return false;
    // The motion goes first, on the same connection, so the program has the pointer at this place
    // when the press arrives.
    sendMotion(display, window, x, y);
    XEvent event;
    for (const bool pressed : {true, false}) {
        std::memset(&event, 0, sizeof event);
        event.xbutton.type = pressed ? ButtonPress : ButtonRelease;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.time = ++pointerTime;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        // The state tells which buttons were down just before the event: none at the press, button
        // 1 at the release.
        event.xbutton.state = pressed ? 0 : Button1Mask;
        event.xbutton.same_screen = True;
        XSendEvent(display, window, True, pressed ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool resizeWindow(unsigned long window, unsigned width, unsigned height)
{
    ::Display* display = openDisplay();
    if (!display)
        return false;
    // Only a request: a window manager may settle on another size.
    XResizeWindow(display, window, width, height);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

std::string glxExtensions()
{
    ::Display* display = glXGetCurrentDisplay();
    // Needs a GLX context with a drawable current on this thread; without one the result is empty.
    if (!display || !glXGetCurrentDrawable())
        return {};
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    return extensions ? extensions : "";
}

} // namespace KRN::Test
