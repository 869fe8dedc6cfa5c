/*
 * Links listeners to events and calls them. AddInternal records a link on both sides, so that
 * whichever object goes first can tell the other through CleanLinks. Call checks its copied
 * entries against the live map by serial, while a chain of Walk records on the stack lets the
 * destructor reach the calls still running.
 */
#include "widgets/Events.h"

#include <tuple>
#include <vector>

namespace Widgets::Event {

Handler::~Handler() { CleanLinks(); }

void Handler::RegisterCaller(Caller* caller) { m_callers.insert(caller); }

void Handler::UnRegisterCaller(Caller* caller) { m_callers.erase(caller); }

void Handler::CleanLinks()
{
    while (!m_callers.empty()) {
        Caller* caller = *m_callers.begin();
        // Taken out before the call, because RemoveHandler comes back through UnRegisterCaller to
        // erase the same element; that second erase then finds nothing.
        m_callers.erase(m_callers.begin());
        caller->RemoveHandler(this);
    }
}

// One running Call; a nested Call of the same caller pushes another.
struct Caller::Walk {
    Walk* outer;
    bool callerDestroyed;
};

Caller::~Caller()
{
    // Outer calls are marked too, since each of them returns into a Caller that is gone.
    for (Walk* walk = m_walk; walk; walk = walk->outer)
        walk->callerDestroyed = true;
    CleanLinks();
}

void Caller::AddInternal(Handler* handler, Handler::Function function)
{
    if (!handler || !function)
        return;
    m_entries.emplace(handler, Caller::handler{function, m_nextSerial++});
    handler->RegisterCaller(this);
}

void Caller::RemoveHandler(Handler* handler)
{
    handler->UnRegisterCaller(this);
    m_entries.erase(handler);
}

void Caller::RemoveHandlers() { m_entries.clear(); }

void Caller::Call(Controls::Base* control)
{
    // The walk runs over a copy: receivers may unlink, destroy or add
    // receivers of this event while it runs.
    std::vector<std::tuple<Handler*, Handler::Function, uint64_t>> calls;
    calls.reserve(m_entries.size());
    for (const auto& [receiver, entry] : m_entries)
        calls.emplace_back(receiver, entry.function, entry.serial);

    Walk walk{m_walk, false};
    m_walk = &walk;
    for (const auto& [receiver, function, serial] : calls) {
        bool live = false;
        auto [from, to] = m_entries.equal_range(receiver);
        // An entry with serial 3 that was removed and added again as 7 does not match its copy and
        // waits for the next call.
        for (auto it = from; it != to && !live; ++it)
            live = it->second.serial == serial;
        if (!live)
            continue;
        (receiver->*function)(control);
        // m_walk went with the caller, so it must not be restored here.
        if (walk.callerDestroyed)
            return;
    }
    m_walk = walk.outer;
}

void Caller::CleanLinks()
{
    for (const auto& [receiver, entry] : m_entries)
        receiver->UnRegisterCaller(this);
    m_entries.clear();
}

} // namespace Widgets::Event
