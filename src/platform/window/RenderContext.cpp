/*
 * Carries the configured size, fullscreen and vertical sync into the one RenderWindow and ends
 * each frame. The size and fullscreen setters store the value first and then call recreate, so
 * they work before init too, when there is nothing to rebuild. createWindow opens the window and
 * hands its refresh rate to the pacer, and postDraw swaps, then sleeps in the pacer when vertical
 * sync is wanted but the swap does not wait.
 */
#include "platform/window/RenderContext.h"

#include "core/PropertyRegistrar.h"
#include "platform/os/Logger.h"
#include "platform/window/RenderWindow.h"


namespace KRN {

RenderContext::RenderContext() : m_window(std::make_unique<Internal::RenderWindow>())
{
    PropertyRegistrar<RenderContext> p("RenderContext");
    // Bound to the saved size, not the live one: a fullscreen window opens at the desktop's size,
    // and reading that back would lose the windowed size.
    p.rw("windowSize", &RenderContext::savedWindowSize, &RenderContext::setWindowSize, DefaultWindowSize, " ");
    p.rw("fullscreen", &RenderContext::fullscreen, &RenderContext::setFullscreen, true, " ");
    p.rw("verticalSync", &RenderContext::verticalSync, &RenderContext::useVerticalSync, true, " ");
}

// Defaulted here because the header only declares RenderWindow, and unique_ptr needs the complete
// type to delete it.
RenderContext::~RenderContext() = default;

void RenderContext::init()
{
    m_window->focus = true;
    m_open = true;
    if (m_headless) {
        KRN_LOG("* Running without a window");
        return;
    }
    createWindow();
}

void RenderContext::createWindow()
{
    m_window->create();
    // Must follow create, which reads the rate; a rate of 0 becomes 60 Hz in the pacer.
    m_pacer.setRate(m_window->refreshRate());
}

void RenderContext::shutdown()
{
    m_window->close();
    m_open = false;
}

void RenderContext::recreate()
{
    if (m_open && !m_headless)
        createWindow();
}

V2u RenderContext::windowSize() const { return m_window->isOpen() ? m_window->size() : m_window->savedSize; }

V2u RenderContext::savedWindowSize() const { return m_window->savedSize; }

void RenderContext::setWindowSize(const V2u& requested)
{
    V2u size = requested;
    const bool fromXml = s_xmlEntryQuery && s_xmlEntryQuery("rendering", "windowSize");
    // A headless context never asks the display for its size.
    const V2u desktop = m_headless ? V2u(0) : m_window->desktopSize();
    const bool desktopKnown = !m_headless && m_window->desktopKnown();
    if (!fromXml && desktopKnown)
        size = Internal::RenderWindow::clampToDesktop(size, desktop);
    // A size from the user's options is used as it is, unless no window can
    // have it (a side 0, negative ones read as 4294966496, past what drivers
    // allow): window creation would hang or crash on it.
    if (!Internal::RenderWindow::sizeFits(size)) {
        const V2u fallback =
            desktopKnown ? Internal::RenderWindow::clampToDesktop(DefaultWindowSize, desktop) : DefaultWindowSize;
        KRN_LOG("windowSize %u %u is no size a window can have; using %u %u", size.x, size.y, fallback.x,
                fallback.y);
        size = fallback;
    }
    // Compared after clamping: on a 1920x1080 desktop a request for 1920x1080 becomes 1920x1040,
    // and asking again does not rebuild the window.
    if (size == m_window->savedSize)
        return;
    m_window->savedSize = size;
    recreate();
}

bool RenderContext::fullscreen() const { return m_window->fullscreen; }

void RenderContext::setFullscreen(const bool& on)
{
    if (on == m_window->fullscreen)
        return;
    m_window->fullscreen = on;
    recreate();
}

bool RenderContext::verticalSync() const { return m_window->verticalSync; }

void RenderContext::useVerticalSync(const bool& on)
{
    m_window->verticalSync = on;
    if (m_open)
        m_window->applyVerticalSync();
}

void RenderContext::postDraw()
{
    const bool open = m_window->isOpen();
    if (open)
        m_window->display();
    // Without a synchronised swap the loop would run as fast as it can.
    if (m_window->verticalSync && !(open && m_window->verticalSyncActive()))
        m_pacer.pace();
}

void FramePacer::setRate(double hz)
{
    // At 60 Hz this is 16,666,666 ns on a nanosecond clock; the cast drops the fraction.
    m_period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / usableRate(hz)));
}

void FramePacer::pace()
{
    const Clock::time_point current = now();
    // With a 16 ms period and the last frame at 100, a call at 110 sleeps until 116, while a call
    // at 130 returns at once and makes 146 the next deadline.
    Clock::time_point next = m_last + m_period;
    if (next > current)
        sleepUntil(next);
    else
        next = current;
    // The deadline is kept, not the time the sleep really ended, so late wake-ups do not add up.
    m_last = next;
}

bool RenderContext::hasFocus() const { return m_window->focus; }

void RenderContext::setFocus(bool focus) { m_window->focus = focus; }

void RenderContext::setCursorVisible(bool visible) { m_window->setCursorVisible(visible); }

bool RenderContext::cursorVisible() const { return m_window->cursorVisible(); }

void RenderContext::setCursorShape(CursorShape shape) { m_window->setCursorShape(shape); }

CursorShape RenderContext::cursorShape() const { return m_window->cursorShape(); }

void RenderContext::hideCursorUntilMouseMoves(bool hidden) { m_window->hideCursorUntilMoved(hidden); }

void RenderContext::setCursorPosition(V2i position)
{
    if (!m_window->isOpen())
        return;
    const int height = int(m_window->size().y);
    // Flips to the top-left origin: in a window 1080 high, y 100 becomes 980.
    m_window->setCursorPosition(V2i(position.x, height - position.y));
}

} // namespace KRN
