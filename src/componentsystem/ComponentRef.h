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

} // namespace KRN
