#pragma once

#include "components/logic/EventSubscription.h"

namespace KRN {

// Empties the container of its node when its event comes: the registry drops
// every stored list of the node's identity. The container then takes nothing
// in until its template is set again or the level is loaded again.
class PurgeUniqueObjectContainerOnEvent : public EventComponent<PurgeUniqueObjectContainerOnEvent> {
    KRN_COMPONENT(PurgeUniqueObjectContainerOnEvent, EventComponent<PurgeUniqueObjectContainerOnEvent>, 0)
public:
    struct Def : EventComponent<PurgeUniqueObjectContainerOnEvent>::Def {};

    static void declareProperties(ComponentProperties<PurgeUniqueObjectContainerOnEvent>& p) { declareEvent(p); }
    void update(UpdateStage::Enum) {}

    void onEvent(void* payload);
};

} // namespace KRN
