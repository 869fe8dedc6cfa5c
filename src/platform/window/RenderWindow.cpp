/*
 * Owns the SFML window through repeated closing and opening, and keeps beside it what must outlast
 * a single window: the display connection, a GL resource, the loaded cursors and the wanted
 * settings. create does most of the work: it closes the old window, reads the desktop, chooses
 * size, style and position, opens the window and loads the GL entry points. It then announces the
 * live size and restores the cursor shape and vertical sync. The cursor and vertical sync methods
 * check for a window themselves, so callers may use them while none is open.
 */
#include "platform/window/RenderWindow.h"

#include "base/Fatal.h"
#include "platform/linux/X11Display.h"
#include "platform/os/Logger.h"
#include "platform/window/InputEvents.h"
#include "platform/window/RenderContext.h"

#include <GL/glew.h>
#include <SFML/Window.hpp>
#include <SFML/Window/GlResource.hpp>

#include <algorithm>
#include <cstdint>

namespace KRN::Internal {

// Empty on purpose: the constructor and destructor of sf::GlResource do the counting, and they are
// protected, so a derived class is needed to make one.
class RenderWindow::GlObjectsHold : sf::GlResource {};

RenderWindow::RenderWindow() = default;

RenderWindow::~RenderWindow()
{
    close();
    m_glObjectsHold.reset(); // after the window, before the display
    m_cursors.clear(); // cursors belong to the display: after the window, before the display
    m_displayHold.reset(); // the display goes after the window
}

bool RenderWindow::displayAvailable() { return X11Display::available(); }

V2u RenderWindow::desktopSize()
{
    if (!m_desktopRead && displayAvailable()) {
        // Set only once a display is available, so a call without one returns (0, 0) and the next
        // call tries again.
        m_desktopRead = true;
        m_displayHold = std::make_unique<sf::Cursor>();
        sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
        m_desktop = V2u(desktop.width, desktop.height);
    }
    return m_desktop;
}

// For a 1280x720 window on a 1920x1080 desktop the room is 360, so it gets a title bar and goes to
// x 320, y 180 - 30 = 150. At 1920x1040 the room is exactly 40, still enough for the bar, and y 20
// - 30 is raised to 0.
RenderWindow::Placement RenderWindow::placeWindowed(V2u saved, V2u desktop)
{
    Placement p;
    // The window opens with the saved height, whatever its shape: placed by
    // any other height it could reach past the desktop's bottom.
    p.placementHeight = saved.y;
    // A window as high as the desktop or higher leaves no room for a title
    // bar either.
    const int64_t room = int64_t(desktop.y) - int64_t(p.placementHeight);
    p.titleBar = room >= TitleBarRoom;
    // Signed 64-bit, since unsigned subtraction would wrap for a window wider than the desktop:
    // 2560 on 1920 gives -320, which becomes 0 below.
    const int64_t x = (int64_t(desktop.x) - int64_t(saved.x)) / 2;
    const int64_t y = room / 2 - (p.titleBar ? TitleBarLift : 0);
    p.x = static_cast<unsigned>(std::max<int64_t>(0, x));
    p.y = static_cast<unsigned>(std::max<int64_t>(0, y));
    return p;
}

V2u RenderWindow::clampToDesktop(V2u size, V2u desktop)
{
    // Compared before subtracting, or the unsigned height would wrap: a desktop 30 high gives 0
    // rather than 4294967286.
    const unsigned room = desktop.y > unsigned(TitleBarRoom) ? desktop.y - unsigned(TitleBarRoom) : 0;
    return V2u(std::min(size.x, desktop.x), std::min(size.y, room));
}

bool RenderWindow::sizeFits(V2u size)
{
    return size.x > 0 && size.y > 0 && size.x <= MaxSide && size.y <= MaxSide;
}

void RenderWindow::create()
{
    close();
    const V2u desktop = desktopSize();
    const V2u size = fullscreen ? desktop : savedSize;
    KRN_LOGN("* Creating Renderwindow (%u x %u - %s) .... ", size.x, size.y, fullscreen ? "fullscreen" : "windowed");
    // Relies on the desktopSize call above, which does the reading that desktopKnown reports.
    if (!desktopKnown())
        KRN_FATAL("There is no display to open the window on: set DISPLAY, or run the game under xvfb-run.");

    // Stays all zero in fullscreen, so the positioning further down puts that window at 0/0.
    Placement placement;
    sf::Uint32 style = sf::Style::Fullscreen;
    if (!fullscreen) {
        placement = placeWindowed(savedSize, desktop);
        style = placement.titleBar ? (sf::Style::Titlebar | sf::Style::Close) : sf::Style::None;
    }
    m_window = std::make_unique<sf::Window>(sf::VideoMode(size.x, size.y, 32), Title, style,
                                            sf::ContextSettings(24, 8, 0, 2, 1));
    if (!m_window->isOpen())
        KRN_FATAL("The window could not be opened.");
    // Made once a window is open (there is a display to make it on), so it
    // is there before the next switch closes this window.
    if (!m_glObjectsHold)
        m_glObjectsHold = std::make_unique<GlObjectsHold>();
    X11Display::setOwnerProcess(m_window->getSystemHandle());
    KRN_LOG("success");

    // A new context: GLEW loads the entry points for it (cheap when the
    // driver is the same, as it is when the window is opened again).
    m_window->setActive(true);
    // Has to be set before glewInit, which reads it; GLEW then also fetches entry points of
    // extensions the driver does not list.
    glewExperimental = GL_TRUE;
    if (GLenum result = glewInit(); result != GLEW_OK)
        KRN_LOG("* glewInit failed: %s", reinterpret_cast<const char*>(glewGetErrorString(result)));
    const sf::ContextSettings settings = m_window->getSettings();
    // Folds the version into one number, 2.1 into 21 and 3.0 into 30; an older context is logged
    // and still used.
    if (settings.majorVersion * 10 + settings.minorVersion < 21)
        KRN_LOG("* The OpenGL context is version %u.%u, below 2.1", settings.majorVersion, settings.minorVersion);

    KRN_LOGN("* Positioning Renderwindow to %u/%u.... ", placement.x, placement.y);
    m_window->setPosition(sf::Vector2i(int(placement.x), int(placement.y)));
    // Asked of the window itself, as it may have been given another size than requested. The local
    // variable size hides the method, hence this->.
    const V2u live = this->size();
    InputEvents::OnResize.emit(live.x, live.y);
    KRN_LOG("success");

    if (m_cursorShape != CursorShape::Arrow) {
        const CursorShape shape = m_cursorShape;
        // Set back to what a new window shows; otherwise setCursorShape would find the shape
        // unchanged and return without touching the window. If loading fails, Arrow remains, which
        // is then true.
        m_cursorShape = CursorShape::Arrow;
        setCursorShape(shape);
    }
    // A new window shows its cursor.
    m_cursorVisible = true;
    m_hiddenUntilMoved = false;

    m_refreshRate = X11Display::refreshRate();
    KRN_LOGN("* Setting vsync to %i.... ", verticalSync ? 1 : 0);
    applyVerticalSync();
    // What the driver really gave.
    if (m_verticalSyncActive == verticalSync)
        KRN_LOG("success");
    else if (verticalSync)
        KRN_LOG("not available: frames are paced to the display's rate (%.0f Hz%s)",
                FramePacer::usableRate(m_refreshRate), m_refreshRate > 0.0 ? "" : ", the driver does not tell it");
    else
        KRN_LOG("kept on by the driver");
}

void RenderWindow::close()
{
    // Cleared even when no window is open, so postDraw does not count on a swap that waits.
    m_verticalSyncActive = false;
    m_refreshRate = 0.0;
    if (!m_window)
        return;
    m_window->close();
    m_window.reset();
}

bool RenderWindow::isOpen() const { return m_window && m_window->isOpen(); }

V2u RenderWindow::size() const
{
    if (!m_window)
        return V2u(0, 0);
    sf::Vector2u s = m_window->getSize();
    return V2u(s.x, s.y);
}

bool RenderWindow::pollEvent(sf::Event& event) { return m_window && m_window->pollEvent(event); }

void RenderWindow::display()
{
    if (m_window)
        m_window->display();
}

void RenderWindow::applyVerticalSync()
{
    // False until proven below, which covers both the missing window and a driver without swap
    // control.
    m_verticalSyncActive = false;
    if (!m_window)
        return;
    m_window->setVerticalSyncEnabled(verticalSync);
    const X11Display::SwapInterval swap = X11Display::currentSwapInterval();
    switch (swap.control) {
    case X11Display::SwapInterval::Readable:
        m_verticalSyncActive = swap.interval > 0;
        break;
    case X11Display::SwapInterval::SetOnly:
        // The interval cannot be read back here, so the request is taken as granted.
        m_verticalSyncActive = verticalSync;
        break;
    case X11Display::SwapInterval::None:
        break;
    }
}

void RenderWindow::setCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    // An explicit choice ends a pending hide, so the next mouse move does not alter it.
    m_hiddenUntilMoved = false;
    if (m_window)
        m_window->setMouseCursorVisible(visible);
}

namespace {

sf::Cursor::Type systemCursor(CursorShape shape)
{
    // Without a default label, compilers that check enum switches can point out a shape added
    // later; a value outside the list ends as Arrow.
    switch (shape) {
    case CursorShape::Text: return sf::Cursor::Text;
    case CursorShape::Cross: return sf::Cursor::Cross;
    case CursorShape::SizeAll: return sf::Cursor::SizeAll;
    case CursorShape::Hand: return sf::Cursor::Hand;
    case CursorShape::SizeHorizontal: return sf::Cursor::SizeHorizontal;
    case CursorShape::SizeVertical: return sf::Cursor::SizeVertical;
    case CursorShape::NotAllowed: return sf::Cursor::NotAllowed;
    case CursorShape::Arrow: break;
    }
    return sf::Cursor::Arrow;
}

} // namespace

bool RenderWindow::setCursorShape(CursorShape shape)
{
    if (!m_window)
        return false;
    if (shape == m_cursorShape)
        return true;
    // The lookup adds an empty entry for a shape not seen before, which is either filled or erased
    // below.
    std::unique_ptr<sf::Cursor>& cursor = m_cursors[shape];
    if (!cursor) {
        auto loaded = std::make_unique<sf::Cursor>();
        if (!loaded->loadFromSystem(systemCursor(shape))) {
            // Removes the empty entry, so a later call tries to load again. The reference cursor
            // dangles from here on, hence the immediate return.
            m_cursors.erase(shape);
            return false;
        }
        cursor = std::move(loaded);
    }
    m_window->setMouseCursor(*cursor);
    m_cursorShape = shape;
    return true;
}

void RenderWindow::hideCursorUntilMoved(bool hidden)
{
    // A cursor already hidden by setCursorVisible(false) is not marked, so moving the mouse does
    // not bring it back. m_cursorVisible itself stays true during a temporary hide.
    m_hiddenUntilMoved = hidden && m_cursorVisible;
    if (m_window && m_cursorVisible)
        m_window->setMouseCursorVisible(!hidden);
}

void RenderWindow::mouseMoved()
{
    if (!m_hiddenUntilMoved)
        return;
    m_hiddenUntilMoved = false;
    if (m_window)
        m_window->setMouseCursorVisible(m_cursorVisible);
}

void RenderWindow::setCursorPosition(V2i position)
{
    // Passing the window makes the position relative to it rather than to the desktop.
    if (m_window)
        sf::Mouse::setPosition(sf::Vector2i(position.x, position.y), *m_window);
}

} // namespace KRN::Internal
