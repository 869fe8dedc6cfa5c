#pragma once

#include "components/logic/OnEvent.h"

namespace KRN {

// Subscribes its event like every OnEvent and keeps a saved event name,
// "eventName"; receiving the event does nothing.
class TrackEvent : public OnEvent {
    KRN_COMPONENT(TrackEvent, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        FixedSymbol eventName;
    };

    static void declareProperties(ComponentProperties<TrackEvent>& p);

    void onEvent(void*) override {}

    FixedSymbol eventName;
};

} // namespace KRN
