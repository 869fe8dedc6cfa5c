#pragma once

// What the event-driven movers share: their optional stop event and the
// pose their node was created with.

#include "componentsystem/Component.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KRN::Motion {

// Stores the stop event's name and moves the subscription to it: the old
// one is dropped, the new one made once the component has reached
// SceneLoaded (and recorded, so it ends with the component).
template <class C, void (C::*Method)(void*)>
void setStopEvent(C* self, Symbol* stored, EventHandle* bound, Symbol name)
{
    *stored = name;
    if (!Singleton<EventManager>::exists() && bound->empty())
        return;
    EventManager* events = the<EventManager>();
    if (self->initStage() < InitStage::SceneLoaded || !self->owner()) {
        events->unbind(self, bound);
        return;
    }
    events->rebind<C, Method>(self, self->owner(), bound, name);
}

// The saved Def the node was built from; null for a node made in code.
inline const Node::Def* createdPose(const Node* node) { return node ? node->savedDef() : nullptr; }

// Moves the node, or its whole physical model when it carries a body.
void placeNode(Node* node, V2f position);

inline void markMoved(Node* node)
{
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

} // namespace KRN::Motion
