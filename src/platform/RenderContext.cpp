#include "platform/RenderContext.h"

#include <thread>

namespace KRN {

void RenderContext::init() {}

void RenderContext::shutdown() { m_open = false; }

void RenderContext::postDraw()
{
    if (!m_verticalSync)
        return;
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    Clock::time_point now = Clock::now();
    Clock::time_point next = m_lastSwap + frame;
    if (next > now)
        std::this_thread::sleep_until(next);
    else
        next = now; // late: start a new cadence instead of catching up
    m_lastSwap = next;
}

} // namespace KRN
