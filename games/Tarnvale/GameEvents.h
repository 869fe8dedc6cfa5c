#pragma once

#include "core/EventManager.h"
#include "core/Node.h"

namespace KorrinGames {

// Connects the component's handler to an event of its node and records the
// subscription, so that deInit drops it. Connecting again changes nothing.
template <class C, void (C::*Handler)(void*)>
void listenOnOwnNode(C* component, const char* event)
{
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* e = events->getEvent(component->owner(), event);
    e->template connectMethod<C, Handler>(component);
    events->removeSubscriber(component, e);
    events->addSubscriber(component, e);
}

// The same for a global event.
template <class C, void (C::*Handler)(void*)>
void listenGlobal(C* component, const char* event)
{
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* e = events->getEvent(KRN::Symbolize(event));
    e->template connectMethod<C, Handler>(component);
    events->removeSubscriber(component, e);
    events->addSubscriber(component, e);
}

} // namespace KorrinGames
