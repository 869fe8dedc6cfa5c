#pragma once

#include "base/Singleton.h"
#include "math/Types.h"
#include "platform/window/CursorShape.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace KRN {

namespace Internal {
class RenderWindow;
}

// Paces frames to a display's refresh rate where vertical sync does not:
// each frame ends one period after the last, and a frame that is already
// late starts a new cadence instead of hurrying to catch up.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    // The rate of a display that does not tell its own.
    static constexpr double DefaultRate = 60.0;

    FramePacer() { setRate(DefaultRate); }
    // A rate no display has (0 for one that does not tell it) means the
    // default.
    void setRate(double hz);
    static double usableRate(double hz) { return std::isfinite(hz) && hz > 0.0 ? hz : DefaultRate; }
    void pace();

    // The clock and the sleep, for tests.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::function<void(Clock::time_point)> sleepUntil = [](Clock::time_point t) { std::this_thread::sleep_until(t); };

private:
    Clock::duration m_period{};
    Clock::time_point m_last{};
};

// The one application window with its OpenGL context. Its properties
// "RenderContext.windowSize", "RenderContext.fullscreen" and
// "RenderContext.verticalSync" are registered when it is made, so the
// configuration ("rendering": "windowSize", "fullscreen", "verticalSync")
// can be bound to them before init opens the window.
//
// Frames end in postDraw. While vertical sync is on but the driver does not
// give it (and in a headless context, which opens no window: engine tests
// and tools), postDraw paces the loop at the display's rate as a
// synchronised swap would: the rate the driver tells, else 60 frames a
// second.
class RenderContext {
public:
    // Tells whether the configuration entry of that group and key was read
    // from an XML file. Installed by the configuration store; without one no
    // entry counts as read from XML.
    using XmlEntryQuery = bool (*)(const char* group, const char* key);

    // The window size before the configuration sets one, and in place of one
    // that no window can have.
    static constexpr V2u DefaultWindowSize{1920, 1080};

    RenderContext();
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Focus on, then the window opens (unless headless).
    void init();
    // Closes and destroys the window.
    void shutdown();

    void setHeadless(bool headless) { m_headless = headless; }
    bool headless() const { return m_headless; }
    bool isOpen() const { return m_open; }

    // The live window's size in pixels; the saved size while no window exists.
    V2u windowSize() const;
    V2u savedWindowSize() const;
    // The size a windowed window opens with. Unless the configuration read it
    // from XML it is clamped to the desktop (at most its width, and its height
    // less 40); a size no window can have (a side 0 or past what drivers
    // allow) is logged and replaced by the default. A change re-creates an
    // open window.
    void setWindowSize(const V2u& size);
    bool fullscreen() const;
    // A change re-creates an open window.
    void setFullscreen(const bool& on);
    bool verticalSync() const;
    // Applied to an open window at once.
    void useVerticalSync(const bool& on);

    static void setXmlEntryQuery(XmlEntryQuery query) { s_xmlEntryQuery = query; }

    void preDraw() {}
    // Swaps the buffers: the end of every frame.
    void postDraw();
    FramePacer& pacer() { return m_pacer; }
    // This platform has no display rotation.
    float getRotation() const { return 0.0f; }

    // True after init and after gaining focus, false after losing it.
    bool hasFocus() const;
    void setFocus(bool focus);
    void setCursorVisible(bool visible);
    // Whether the window open now shows the system cursor (true for one
    // just opened).
    bool cursorVisible() const;
    // Engine coordinates: window pixels with the origin at the bottom-left.
    void setCursorPosition(V2i position);
    // The system cursor shown over the window; nothing changes without a
    // window.
    void setCursorShape(CursorShape shape);
    CursorShape cursorShape() const;
    // Hidden until the mouse next moves; false shows it again at once.
    void hideCursorUntilMouseMoves(bool hidden);

    // The window wrapper, for the event pump.
    Internal::RenderWindow& window() { return *m_window; }

private:
    // Opens the window and paces frames at its display's rate.
    void createWindow();
    void recreate();

    std::unique_ptr<Internal::RenderWindow> m_window;
    bool m_open = false;
    bool m_headless = false;
    FramePacer m_pacer;
    static inline XmlEntryQuery s_xmlEntryQuery = nullptr;
};

} // namespace KRN
