#include "platform/sound/RefusalLog.h"

#include "base/Fatal.h"

#include <utility>

namespace KRN::Mixer {

RefusalLog::RefusalLog(size_t kinds, uint64_t interval, Writer writer)
    : m_kinds(kinds), m_interval(interval), m_writer(std::move(writer))
{
}

bool RefusalLog::mayWrite(const Kind& kind, uint64_t now) const
{
    // A time from before the last line (another clock's) waits for the interval too.
    return !kind.written || (now >= kind.lastLine && now - kind.lastLine >= m_interval);
}

void RefusalLog::write(Kind& kind, const std::string& text, uint64_t more, uint64_t now)
{
    kind.written = true;
    kind.lastLine = now;
    kind.waiting = 0;
    kind.latest.clear();
    if (more == 0)
        m_writer(text);
    else
        m_writer(text + " (and " + std::to_string(more) + " more of its kind since the last such line)");
}

void RefusalLog::refuse(size_t kind, std::string text, uint64_t now)
{
    std::lock_guard lock(m_mutex);
    KRN_FATAL_IF(kind >= m_kinds.size(), "refusal kind %zu of %zu", kind, m_kinds.size());
    Kind& k = m_kinds[kind];
    if (mayWrite(k, now)) {
        write(k, text, k.waiting, now);
        return;
    }
    ++k.waiting;
    k.latest = std::move(text);
    m_anyWaiting = true;
}

void RefusalLog::flush(uint64_t now, bool everything)
{
    std::lock_guard lock(m_mutex);
    if (!m_anyWaiting)
        return;
    m_anyWaiting = false;
    for (Kind& k : m_kinds) {
        if (k.waiting == 0)
            continue;
        if (everything || mayWrite(k, now))
            write(k, std::string(k.latest), k.waiting - 1, now);
        else
            m_anyWaiting = true;
    }
}

} // namespace KRN::Mixer
