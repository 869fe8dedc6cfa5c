#pragma once

#include "math/Types.h"
#include "platform/window/CursorShape.h"

#include <map>
#include <memory>

namespace sf {
class Cursor;
class Event;
class Window;
} // namespace sf

namespace KRN::Internal {

// The SFML window and its OpenGL context (2.1 compatibility, 24-bit depth,
// 8-bit stencil), with the configured size, fullscreen and vertical sync.
//
// SFML ends the process when it cannot reach the X server, so the display is
// checked before SFML is asked anything about it; the desktop mode is read
// on first need for the same reason, so a windowless run never touches X.
class RenderWindow {
public:
    static constexpr const char* Title = "TARNVALE";
    // Below this much room between window and desktop height, no title bar.
    static constexpr int TitleBarRoom = 40;
    // A window with a title bar sits this much higher than centred.
    static constexpr int TitleBarLift = 30;

    RenderWindow();
    ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    // True when an X display can be opened.
    static bool displayAvailable();

    // Opens the window, closing an open one first; logs every step. Without a
    // display there is nothing to open the window on: that is fatal.
    void create();
    void close();
    bool isOpen() const;

    // Where a window of the saved size goes on the desktop: the title-bar
    // decision and the centring use its own height; a position that would be
    // off the desktop's top-left becomes 0.
    struct Placement {
        unsigned placementHeight = 0;
        bool titleBar = false;
        unsigned x = 0;
        unsigned y = 0;
    };
    static Placement placeWindowed(V2u saved, V2u desktop);
    // At most the desktop's width and its height less the title-bar room.
    static V2u clampToDesktop(V2u size, V2u desktop);
    // The largest window side drivers commonly give a framebuffer (X11 itself
    // stops at 32767); larger windows hang or crash window creation.
    static constexpr unsigned MaxSide = 16384;
    // Whether a window of that size can be opened: no side 0 and none past
    // MaxSide. (A window larger than the desktop opens.)
    static bool sizeFits(V2u size);

    // The live size; (0, 0) without a window.
    V2u size() const;
    // The next event of the window open now; false when it has none, or
    // there is no window. Asked anew for every event, so a window re-created
    // by a handler of the last one is the one asked next.
    bool pollEvent(sf::Event& event);
    // Swaps the buffers.
    void display();
    // Asks the driver for the configured vertical sync and reads back what it gave.
    void applyVerticalSync();
    // Whether the buffer swap really waits for the display.
    bool verticalSyncActive() const { return m_verticalSyncActive; }
    // The display's refresh rate as the driver told it when the window
    // opened; 0 when it did not (or no window is open).
    double refreshRate() const { return m_refreshRate; }
    void setCursorVisible(bool visible);
    // What was last asked of the window open now: a window opened again
    // shows its cursor.
    bool cursorVisible() const { return m_cursorVisible; }
    // Window pixels, top-left origin.
    void setCursorPosition(V2i position);
    // Shows the system cursor of that shape; false without a window (or when
    // the system has no such cursor), and the shape shown stays.
    bool setCursorShape(CursorShape shape);
    // The shape shown; a window opened again shows it too.
    CursorShape cursorShape() const { return m_cursorShape; }
    // Hides the cursor until the mouse next moves over the window; false
    // gives the cursor back at once.
    void hideCursorUntilMoved(bool hidden);
    bool cursorHiddenUntilMoved() const { return m_hiddenUntilMoved; }
    // The event pump tells of every mouse move.
    void mouseMoved();

    sf::Window* window() const { return m_window.get(); }

    bool fullscreen = true;
    bool verticalSync = true;
    V2u savedSize{1920, 1080};
    bool focus = false;

    // The desktop video mode, read once; (0, 0) when there is no display.
    V2u desktopSize();
    bool desktopKnown() const { return m_desktopRead && m_desktop.x > 0; }

private:
    class GlObjectsHold;

    // Keeps the textures, buffers and shaders from the first window on: they
    // live in the context SFML shares with every window's, which SFML drops
    // when no window or other GL resource is left, as there is none between
    // closing a window and opening the next.
    std::unique_ptr<GlObjectsHold> m_glObjectsHold;
    // Holds SFML's connection to the display from the first question on, so
    // closing and opening the window again never reconnects (a busy X server
    // may turn a connection away, and SFML ends the process then).
    std::unique_ptr<sf::Cursor> m_displayHold;
    std::unique_ptr<sf::Window> m_window;
    // Loaded on first use and kept: the window must not lose the cursor it
    // shows.
    std::map<CursorShape, std::unique_ptr<sf::Cursor>> m_cursors;
    CursorShape m_cursorShape = CursorShape::Arrow;
    bool m_cursorVisible = true;
    bool m_hiddenUntilMoved = false;
    V2u m_desktop{0, 0};
    bool m_desktopRead = false;
    bool m_verticalSyncActive = false;
    double m_refreshRate = 0.0;
};

} // namespace KRN::Internal
