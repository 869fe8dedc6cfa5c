#pragma once

#include "core/Singleton.h"

#include <chrono>

namespace KRN {

// The application window with its OpenGL context. Not built yet: no window
// is opened, so there is nothing to draw into or swap. Frame pacing, which the
// display's vertical sync gives a window, is kept: with vertical sync on, the
// swap waits for the next 1/60 s, so a windowless run does not spin.
class RenderContext {
public:
    // Opens the window.
    void init();
    // Closes the window.
    void shutdown();
    // Nothing to prepare before drawing.
    void preDraw() {}
    // Swaps the buffers: the end of every frame.
    void postDraw();

    bool isOpen() const { return m_open; }
    bool verticalSync() const { return m_verticalSync; }
    void useVerticalSync(bool on) { m_verticalSync = on; }

private:
    using Clock = std::chrono::steady_clock;

    bool m_open = false;
    bool m_verticalSync = true;
    Clock::time_point m_lastSwap = Clock::now();
};

} // namespace KRN
