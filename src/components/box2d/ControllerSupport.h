#pragma once

// What the physics controllers share: finding their body and trigger (held
// by handle, so a component destroyed meanwhile reads as none) and the
// directions they steer along.

#include "components/box2d/Box2dBody.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "memory/ObjectPool.h"

namespace KRN::Controllers {

// d normalised; a difference of length exactly 0 stays the zero vector.
inline V2f direction(V2f d)
{
    const float length = glm::length(d);
    return length == 0.0f ? V2f(0.0f, 0.0f) : d / length;
}

// The translation of the node's world matrix.
inline V2f worldPosition(Node* node) { return V2f(node->transformation()[2]); }

// The first body of exactly that class on the node; the null handle without.
inline PoolHandle bodyOf(const Node* node)
{
    const Component* body = node ? node->getComponentByType(Box2dBody::_info.type) : nullptr;
    return body ? body->handle : PoolHandle();
}

// A removed component keeps resolving until its slot is reused: only a live
// one counts.
inline Box2dBody* body(PoolHandle handle) { return resolveComponent<Box2dBody>(handle); }

// The node's Trigger of that name, else its last Trigger; its first one for
// the empty name. Children are not searched.
inline PoolHandle triggerOf(const Node* node, Symbol name)
{
    const Component* trigger =
        node ? node->getComponentByType(Trigger::_info.type, false, name, true, false) : nullptr;
    return trigger ? trigger->handle : PoolHandle();
}

inline Trigger* trigger(PoolHandle handle) { return handle ? Trigger::getComponent(handle) : nullptr; }

} // namespace KRN::Controllers
