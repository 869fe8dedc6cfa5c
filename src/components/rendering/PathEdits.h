#pragma once

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KRN {

// A path component a renderer bound by handle, while it still sits on the
// renderer's node. A released component keeps resolving until its slot is
// reused, but it has left its node by then.
inline Component* boundComponent(PoolHandle handle, const Node* node)
{
    Component* c = ComponentManager::resolveHandle(handle);
    return c && node && c->owner() == node ? c : nullptr;
}

// Connects a component's handler to an event of its node; deInit ends it.
template <class C, void (C::*Method)(void*)>
void connectNodeEvent(C* component, const char* name)
{
    Node* node = component->owner();
    if (!node)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* e = events->getEvent(node, name)) {
        e->template connectMethod<C, Method>(component);
        events->addSubscriber(component, e);
    }
}

// Connects a filled renderer's handler to the node events after which its
// pieces must be cut again: "depthChanged" (its depth or the node's layer)
// and "pathChanged" (the editor moved points). deInit ends both.
template <class C, void (C::*Method)(void*)>
void followPathEdits(C* renderer)
{
    for (const char* name : {"depthChanged", "pathChanged"})
        connectNodeEvent<C, Method>(renderer, name);
}

} // namespace KRN
