#pragma once

#include "core/EventManager.h"
#include "base/Singleton.h"
#include "base/Symbol.h"

namespace KRN {

// The global events the save games send just before nodes are written into
// the save data: "userDataSaved" (the level's persistent nodes) and
// "transcendingNodeSaved" (the node that travels on). Components whose
// dumped state must differ from their live one listen to both; the
// listening lives here, in the kernel, so that they need not know the save
// games.
class SaveEvents {
public:
    static constexpr const char* UserDataSaved = "userDataSaved";
    static constexpr const char* TranscendingNodeSaved = "transcendingNodeSaved";
    static constexpr const char* Names[] = {UserDataSaved, TranscendingNodeSaved};

    // Connects the listener's method to both events and records the
    // subscriptions with the event manager.
    template <class C, void (C::*Method)(void*)>
    static void listen(C* listener)
    {
        EventManager* events = Singleton<EventManager>::instance();
        for (const char* name : Names) {
            Event* saved = events->getEvent(Symbolize(name));
            saved->template connectMethod<C, Method>(listener);
            events->addSubscriber(listener, saved);
        }
    }
    // Disconnects the listener and drops its records, so components made and
    // freed all level long do not pile records up under their pool slot.
    static void stopListening(const void* listener)
    {
        if (!Singleton<EventManager>::exists())
            return;
        EventManager* events = Singleton<EventManager>::instance();
        for (const char* name : Names) {
            const Symbol symbol = FindSymbol(name);
            if (Event* saved = symbol.empty() ? nullptr : events->findEvent(symbol)) {
                saved->disconnect(const_cast<void*>(listener));
                events->removeSubscriber(listener, saved);
            }
        }
    }
};

} // namespace KRN
