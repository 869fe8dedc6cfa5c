#pragma once

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"

namespace KRN {

// The component a handle names when it is still alive and of class T (or
// derived from it); null for a stale handle, a freed slot or another class.
// For components held across frames whose class may be a base class.
template <class T>
T* resolveComponent(PoolHandle handle)
{
    Component* c = ComponentManager::resolveHandle(handle);
    if (!c || c->state() == Component::Free)
        return nullptr;
    return dynamic_cast<T*>(c);
}

inline PoolHandle handleOf(const Component* c) { return c ? c->handle : PoolHandle(); }

// A component remembered past the moment it was met (a payload field, the
// last of something): held by handle and resolved at each use, so it reads
// null once the component is gone.
template <class T>
class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(T* c) : m_handle(handleOf(c)) {}
    explicit ComponentRef(PoolHandle handle) : m_handle(handle) {}

    T* get() const { return resolveComponent<T>(m_handle); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    PoolHandle handle() const { return m_handle; }

private:
    PoolHandle m_handle;
};

} // namespace KRN
