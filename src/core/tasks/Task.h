#pragma once

#include "memory/ObjectPool.h"

#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace KRN {

class Component;
class TaskBase;

// Who made a task, for the log lines about it: the receiving object and a
// function that names it (null: nameless).
struct TaskOwner {
    const void* object = nullptr;
    std::string (*describe)(const void* object) = nullptr;

    std::string text() const;
};

// "<class> on <node>" for a component.
std::string describeComponentTaskOwner(const Component* component);

// A component names itself and its node; another class may offer
// taskOwnerText().
template <class C>
std::string describeTaskOwner(const void* object)
{
    const C* owner = static_cast<const C*>(object);
    if constexpr (std::is_base_of_v<Component, C>)
        return describeComponentTaskOwner(owner);
    else if constexpr (requires { owner->taskOwnerText(); })
        return owner->taskOwnerText();
    else
        return std::string();
}

template <class C>
TaskOwner taskOwner(const C* object)
{
    return TaskOwner{object, &describeTaskOwner<C>};
}

// Deadline (seconds of game time) to task; equal deadlines keep their
// insertion order.
using TaskSchedule = std::multimap<float, TaskBase*>;

// A deferred call of a member function, run by the task manager when its
// deadline in game time has come. Tasks are heap objects owned by the task
// manager and addressed by handle; making one registers it (not scheduled yet).
class TaskBase : public PooledObject {
public:
    // Registers the task; when the pool is full and refuses, the handle
    // stays null (see adopt).
    explicit TaskBase(TaskOwner owner = TaskOwner());
    virtual ~TaskBase() = default;
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    // The deferred call.
    virtual void complete() = 0;

    bool pending() const { return m_pending; }
    float interval() const { return m_interval; }
    bool repeat() const { return m_repeat; }
    bool killWhenDone() const { return m_killWhenDone; }
    bool killed() const { return m_killed; }
    const TaskOwner& owner() const { return m_owner; }

    // The handle of a task just made with new, or the null handle (and the
    // task deleted) when the pool refused it.
    static PoolHandle adopt(TaskBase* task);

private:
    friend class TaskManager;

    TaskOwner m_owner;
    // Where the task sits in its owner's list of tasks.
    u32 m_ownerSlot = 0;
    bool m_pending = false;
    float m_interval = 0.0f;
    bool m_repeat = false;
    bool m_killWhenDone = true;
    bool m_killed = false;
    bool m_scheduled = false;
    TaskSchedule::iterator m_entry;
    // The task manager's pass that last ran the task: a task runs at most
    // once per pass.
    unsigned long long m_ranInPass = 0;
};

// A call without arguments:
//     PoolHandle h = Task0<void>::createTask<Bird, &Bird::land>(this);
//     Singleton<TaskManager>::instance()->addTask(0.5f, h, true, false);
template <typename R>
class Task0 : public TaskBase {
public:
    template <class C, R (C::*Method)()>
    static PoolHandle createTask(C* object)
    {
        return adopt(new Task0(taskOwner(object), object, &call<C, Method>));
    }

    void complete() override { m_stub(m_object); }

private:
    using Stub = R (*)(void*);
    Task0(TaskOwner owner, void* object, Stub stub) : TaskBase(owner), m_object(object), m_stub(stub) {}

    template <class C, R (C::*Method)()>
    static R call(void* object)
    {
        return (static_cast<C*>(object)->*Method)();
    }

    void* m_object;
    Stub m_stub;
};

// A call with one stored argument. A is the method's parameter type; the
// task keeps a copy of the value (references are not kept).
template <typename R, typename A>
class Task1 : public TaskBase {
public:
    using Stored = std::remove_cvref_t<A>;

    template <class C, R (C::*Method)(A)>
    static PoolHandle createTask(C* object, Stored a)
    {
        return adopt(new Task1(taskOwner(object), object, &call<C, Method>, std::move(a)));
    }

    void complete() override { m_stub(m_object, m_a); }

    // The value the next call receives; it may be replaced until then (a
    // task that passes its own handle learns it only after it is made).
    const Stored& argument() const { return m_a; }
    void setArgument(Stored a) { m_a = std::move(a); }

private:
    using Stub = R (*)(void*, Stored&);
    Task1(TaskOwner owner, void* object, Stub stub, Stored a)
        : TaskBase(owner), m_object(object), m_stub(stub), m_a(std::move(a))
    {
    }

    template <class C, R (C::*Method)(A)>
    static R call(void* object, Stored& a)
    {
        return (static_cast<C*>(object)->*Method)(a);
    }

    void* m_object;
    Stub m_stub;
    Stored m_a;
};

// A call with two stored arguments, kept as copies.
template <typename R, typename A, typename B>
class Task2 : public TaskBase {
public:
    using StoredA = std::remove_cvref_t<A>;
    using StoredB = std::remove_cvref_t<B>;

    template <class C, R (C::*Method)(A, B)>
    static PoolHandle createTask(C* object, StoredA a, StoredB b)
    {
        return adopt(new Task2(taskOwner(object), object, &call<C, Method>, std::move(a), std::move(b)));
    }

    void complete() override { m_stub(m_object, m_a, m_b); }

private:
    using Stub = R (*)(void*, StoredA&, StoredB&);
    Task2(TaskOwner owner, void* object, Stub stub, StoredA a, StoredB b)
        : TaskBase(owner), m_object(object), m_stub(stub), m_a(std::move(a)), m_b(std::move(b))
    {
    }

    template <class C, R (C::*Method)(A, B)>
    static R call(void* object, StoredA& a, StoredB& b)
    {
        return (static_cast<C*>(object)->*Method)(a, b);
    }

    void* m_object;
    Stub m_stub;
    StoredA m_a;
    StoredB m_b;
};

namespace detail {
template <class F>
struct TaskMethod;
template <class R, class C, class... Args>
struct TaskMethod<R (C::*)(Args...)> {
    using Class = C;
    using Result = R;
    static constexpr size_t arity = sizeof...(Args);
};
} // namespace detail

// The task template that fits the method, made in one call:
//     PoolHandle h = createTask<&Bird::land>(this, 2.0f);
namespace detail {
// The method's parameters are deduced from its type, in a function of its
// own rather than a lambda (clang does not take the method there).
template <auto Method, class R, class K, class... P, class C, class... Args>
PoolHandle createTaskFor(R (K::*)(P...), C* object, Args&&... args)
{
    if constexpr (sizeof...(P) == 0)
        return Task0<R>::template createTask<K, Method>(object);
    else if constexpr (sizeof...(P) == 1)
        return Task1<R, P...>::template createTask<K, Method>(object, std::forward<Args>(args)...);
    else
        return Task2<R, P...>::template createTask<K, Method>(object, std::forward<Args>(args)...);
}
} // namespace detail

template <auto Method, class C, class... Args>
PoolHandle createTask(C* object, Args&&... args)
{
    using Traits = detail::TaskMethod<decltype(Method)>;
    static_assert(Traits::arity == sizeof...(Args), "one value per argument of the method");
    return detail::createTaskFor<Method>(Method, object, std::forward<Args>(args)...);
}

} // namespace KRN
