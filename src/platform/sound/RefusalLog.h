#pragma once

// Refusals logged without flooding the log. Each refusal has a kind (what
// was refused where, whatever the value). The first of a kind is written at
// once; later ones of that kind wait until `interval` has passed since the
// kind's last line, and the line then written says how many it stands for:
// "<text> (and 41 more of its kind since the last such line)". So a value
// refused every frame writes one line an interval, and none goes uncounted:
// what still waits is written by flush.
//
// Times are the caller's, in any unit that only grows (the mixer gives its
// clock in frames). Thread-safe; the writer runs under the log's own lock, so
// lines keep their order, and must not call back into it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace KRN::Mixer {

class RefusalLog {
public:
    using Writer = std::function<void(const std::string& line)>;

    // Kinds are numbered 0 to kinds - 1.
    RefusalLog(size_t kinds, uint64_t interval, Writer writer);

    // A refusal of that kind at time now: written, or counted for later.
    void refuse(size_t kind, std::string text, uint64_t now);
    // Writes the refusals that wait where their kind may write again at now,
    // or, with everything, all that wait (before the log goes away).
    void flush(uint64_t now, bool everything = false);

private:
    struct Kind {
        bool written = false; // a line of the kind was written, at lastLine
        uint64_t lastLine = 0;
        uint64_t waiting = 0; // refusals since that line, not written
        std::string latest;   // the text of the latest of them
    };
    bool mayWrite(const Kind& kind, uint64_t now) const;
    void write(Kind& kind, const std::string& text, uint64_t more, uint64_t now);

    std::mutex m_mutex;
    std::vector<Kind> m_kinds;
    uint64_t m_interval;
    Writer m_writer;
    bool m_anyWaiting = false;
};

} // namespace KRN::Mixer
