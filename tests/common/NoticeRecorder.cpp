/*
 * Records notices by putting a static callback where Notices keeps its subscriber. The callback
 * gets no object, so g_current tells it which recorder to fill. Recorders nest like a stack
 * through m_outer and m_previous, and must end in the reverse order of their making, which the
 * destructor asserts.
 */
#include "common/NoticeRecorder.h"

#include "core/Node.h"

#include <cassert>

namespace KRN::Test {

namespace {
NoticeRecorder* g_current = nullptr;
}

Node* NoticeRecorder::Notice::node() const { return Node::get(nodeHandle); }

NoticeRecorder::NoticeRecorder() : m_outer(g_current), m_previous(Notices::subscribe(&NoticeRecorder::take))
{
    g_current = this;
}

NoticeRecorder::~NoticeRecorder()
{
    assert(g_current == this);
    g_current = m_outer;
    Notices::subscribe(m_previous);
}

std::vector<NoticeRecorder::Notice> NoticeRecorder::since(size_t mark) const
{
    // A mark at or past the end, as one taken before clear() can be, gives an empty list.
    if (mark >= m_notices.size())
        return {};
    return {m_notices.begin() + static_cast<std::ptrdiff_t>(mark), m_notices.end()};
}

std::vector<std::string> NoticeRecorder::texts() const
{
    std::vector<std::string> out;
    for (const Notice& notice : m_notices)
        out.push_back(notice.text);
    return out;
}

size_t NoticeRecorder::count(std::string_view fragment) const
{
    size_t n = 0;
    for (const Notice& notice : m_notices)
        n += notice.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

void NoticeRecorder::take(WarnLevel::Levels level, const char* text, Node* node)
{
    // The node is kept by handle, so a notice may outlive it.
    g_current->m_notices.push_back({level, text ? text : "", node ? node->handle : PoolHandle()});
}

} // namespace KRN::Test
