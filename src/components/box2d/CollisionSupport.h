#pragma once

// What the collision reactions share: companions on the node found by class
// and name and held by handle, and switching a node event on and off.

#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "memory/ObjectPool.h"

namespace KRN::Collisions {

// The node's own T (or derived) bearing exactly that name; none for the empty
// name (no fallback to an unnamed one, no search below the node).
template <class T>
PoolHandle named(const Node* node, Symbol name)
{
    if (!node || name.empty())
        return PoolHandle();
    const Component* c = node->getComponentByType(T::_info.type, true, name, false, false);
    return c ? c->handle : PoolHandle();
}

// Connects (or disconnects) the subscriber's method to the node's event and
// keeps the event manager's record in step.
template <class C, void (C::*Method)(void*)>
void listen(C* subscriber, Node* node, const char* event, bool on)
{
    if (!node)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    Event* e = events->getEvent(node, event);
    if (!e)
        return;
    if (on) {
        e->template connectMethod<C, Method>(subscriber);
        events->addSubscriber(subscriber, e);
    } else {
        e->disconnect(subscriber);
        events->removeSubscriber(subscriber, e);
    }
}

} // namespace KRN::Collisions
