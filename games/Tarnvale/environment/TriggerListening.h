#pragma once

#include "components/logic/Trigger.h"
#include "core/EventManager.h"

namespace KorrinGames {

// Connects a component to the enter and leave signals of a Trigger on its
// node, whatever their names, as a subscriber its deInit disconnects.
template <class C, void (C::*Enter)(void*), void (C::*Leave)(void*)>
void listenToTrigger(KRN::Trigger* trigger, C* listener)
{
    KRN::EventManager* events = the<KRN::EventManager>();
    if (KRN::Event* enter = trigger->enterSignal()) {
        enter->template connectMethod<C, Enter>(listener);
        events->addSubscriber(listener, enter);
    }
    if (KRN::Event* leave = trigger->leaveSignal()) {
        leave->template connectMethod<C, Leave>(listener);
        events->addSubscriber(listener, leave);
    }
}

} // namespace KorrinGames
