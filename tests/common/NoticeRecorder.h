#pragma once
// The kernel's notices (Notices::notify) as a test reads them: what the
// layers below the editor report, taken where they send it, so their tests
// need no editor to see it.
#include "core/Notices.h"
#include "memory/ObjectPool.h"

#include <string>
#include <string_view>
#include <vector>

namespace KRN::Test {

// Subscribes while it lives and records every notice in the order given,
// repeats included; the subscriber before it (the editor's, or an outer
// recorder) comes back at its end. One at a time per scope: the innermost
// records.
class NoticeRecorder {
public:
    struct Notice {
        WarnLevel::Levels level;
        std::string text;
        PoolHandle nodeHandle; // the node the notice is about, or none
        // Null once the node is gone.
        Node* node() const;
    };

    NoticeRecorder();
    ~NoticeRecorder();
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    const std::vector<Notice>& notices() const { return m_notices; }
    // How many notices came so far: a mark for since().
    size_t mark() const { return m_notices.size(); }
    // The notices given after the mark.
    std::vector<Notice> since(size_t mark) const;
    // Their texts, in order.
    std::vector<std::string> texts() const;
    // How many notices hold the fragment in their text.
    size_t count(std::string_view fragment) const;
    void clear() { m_notices.clear(); }

private:
    static void take(WarnLevel::Levels level, const char* text, Node* node);

    NoticeRecorder* m_outer;
    Notices::Subscriber m_previous;
    std::vector<Notice> m_notices;
};

} // namespace KRN::Test
