#pragma once

#include "widgets/Structures.h"

#include <cstdint>
#include <map>
#include <set>
#include <type_traits>

// Events of the toolkit. A Caller is one event of one object; a Handler is
// anything that listens. Receivers are called in ascending order of their
// address (two functions of one receiver in the order they were added), and
// both sides unlink each other when either goes.

namespace Widgets::Event {

class Caller;

class Handler {
public:
    using Function = void (Handler::*)(Controls::Base*);

    Handler() = default;
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;
    virtual ~Handler();

    void RegisterCaller(Caller* caller);
    void UnRegisterCaller(Caller* caller);
    void CleanLinks();

    // The callers this handler is linked to.
    const std::set<Caller*>& Callers() const { return m_callers; }

private:
    std::set<Caller*> m_callers;
};

class Caller {
public:
    Caller() = default;
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;
    ~Caller();

    void AddInternal(Handler* handler, Handler::Function function);
    // A receiver's own member function, taken as the Handler's.
    template <typename T>
    void Add(std::type_identity_t<T>* handler, void (T::*function)(Controls::Base*))
    {
        AddInternal(handler, static_cast<Handler::Function>(function));
    }

    void RemoveHandler(Handler* handler);
    void RemoveHandlers();
    // Calls every entry with the control that fired. An entry removed by an
    // earlier one during the call (its receiver unlinked or destroyed) is
    // skipped; one added during the call waits for the next call. The caller
    // itself may be destroyed by a receiver: the walk then stops.
    void Call(Controls::Base* control);
    void CleanLinks();

    // Entries waiting to be called.
    size_t NumHandlers() const { return m_entries.size(); }

    struct handler {
        Handler::Function function;
        uint64_t serial; // tells a live entry from one removed during a call
    };

private:
    struct Walk;

    // Ordered by the receiver's address; equal keys keep their insertion order.
    std::multimap<Handler*, handler> m_entries;
    uint64_t m_nextSerial = 0;
    Walk* m_walk = nullptr; // the innermost Call running, for the destructor
};

// One of two events of a switch, as its new state says.
inline void CallForState(bool on, Caller& whenOn, Caller& whenOff, Controls::Base* control)
{
    (on ? whenOn : whenOff).Call(control);
}

} // namespace Widgets::Event
