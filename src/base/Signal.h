#pragma once

#include "base/Symbol.h"

#include <cstddef>
#include <map>

namespace KRN {

// Told when a signal it watches is destroyed, so that records kept about the
// signal elsewhere (the event registry's subscriptions) never outlive it.
class SignalObserver {
public:
    virtual void signalDestroyed(const void* signal) = 0;

protected:
    ~SignalObserver() = default;
};

// Multicast callbacks bound to object methods.
//
// Receivers sit in a doubly linked list, newest first; a map from receiving
// object to its binding allows one binding per object. Emission walks the
// list with a position marker (a binding without a stub, local to the
// emitting call) placed right behind the receiver being called, so a
// receiver may disconnect itself, any other receiver or all of them, and
// receivers connected meanwhile land in front of the walk and are not
// called by it. Nested emissions of the same signal skip the markers of the
// outer one. Deleting a signal from inside its own emission is not supported.
template <typename R, typename... Args>
class SignalBase {
public:
    SignalBase() { m_head.prev = m_head.next = &m_head; }
    ~SignalBase()
    {
        disconnectAll();
        if (m_observer)
            m_observer->signalDestroyed(this);
    }
    SignalBase(const SignalBase&) = delete;
    SignalBase& operator=(const SignalBase&) = delete;

    // Binds Method of object; nothing when the object already has a binding
    // in this signal, whatever method it bound.
    template <typename C, R (C::*Method)(Args...)>
    void connectMethod(C* object)
    {
        bind(static_cast<void*>(object), &callMethod<C, Method>);
    }

    template <typename C, R (C::*Method)(Args...) const>
    void connectMethod(const C* object)
    {
        bind(const_cast<void*>(static_cast<const void*>(object)), &callConstMethod<C, Method>);
    }

    void disconnect(const void* object)
    {
        auto it = m_bindings.find(object);
        if (it == m_bindings.end())
            return;
        unlink(it->second);
        delete it->second;
        m_bindings.erase(it);
    }

    void disconnectAll()
    {
        for (auto& entry : m_bindings) {
            unlink(entry.second);
            delete entry.second;
        }
        m_bindings.clear();
    }

    void emit(Args... args)
    {
        Binding marker;
        Link* current = m_head.next;
        while (current != &m_head) {
            Binding* binding = static_cast<Binding*>(current);
            if (!binding->stub) { // an outer emission's marker
                current = current->next;
                continue;
            }
            insertAfter(binding, &marker);
            binding->stub(binding->object, args...);
            current = marker.next;
            unlink(&marker);
        }
    }

    bool isConnected(const void* object) const { return m_bindings.count(object) != 0; }
    std::size_t numConnections() const { return m_bindings.size(); }

    Symbol name() const { return m_name; }
    void setName(Symbol name) { m_name = name; }

    // At most one observer; it is told (with this signal's address) when the
    // signal is destroyed.
    SignalObserver* observer() const { return m_observer; }
    void setObserver(SignalObserver* observer) { m_observer = observer; }

private:
    using Stub = R (*)(void*, Args...);

    struct Link {
        Link* prev = nullptr;
        Link* next = nullptr;
    };
    struct Binding : Link {
        void* object = nullptr;
        Stub stub = nullptr;
    };

    template <typename C, R (C::*Method)(Args...)>
    static R callMethod(void* object, Args... args)
    {
        return (static_cast<C*>(object)->*Method)(args...);
    }

    template <typename C, R (C::*Method)(Args...) const>
    static R callConstMethod(void* object, Args... args)
    {
        return (static_cast<const C*>(object)->*Method)(args...);
    }

    void bind(void* object, Stub stub)
    {
        if (m_bindings.count(object))
            return;
        Binding* binding = new Binding;
        binding->object = object;
        binding->stub = stub;
        insertAfter(&m_head, binding);
        m_bindings.emplace(object, binding);
    }

    static void insertAfter(Link* position, Link* link)
    {
        link->prev = position;
        link->next = position->next;
        position->next->prev = link;
        position->next = link;
    }

    static void unlink(Link* link)
    {
        link->prev->next = link->next;
        link->next->prev = link->prev;
        link->prev = link->next = nullptr;
    }

    Link m_head;
    std::map<const void*, Binding*> m_bindings;
    Symbol m_name;
    SignalObserver* m_observer = nullptr;
};

template <typename R>
class Signal0 : public SignalBase<R> {};

template <typename R, typename A1>
class Signal1 : public SignalBase<R, A1> {};

template <typename R, typename A1, typename A2>
class Signal2 : public SignalBase<R, A1, A2> {};

template <typename R, typename A1, typename A2, typename A3>
class Signal3 : public SignalBase<R, A1, A2, A3> {};

template <typename R, typename A1, typename A2, typename A3, typename A4>
class Signal4 : public SignalBase<R, A1, A2, A3, A4> {};

} // namespace KRN
