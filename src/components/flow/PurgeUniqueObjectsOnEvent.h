#pragma once

#include "components/logic/EventSubscription.h"

namespace KRN {

// In hard mode (configuration "hardMode" of the group "progress"), its event
// makes the registry forget every consumed object of every template.
class PurgeUniqueObjectsOnEvent : public EventComponent<PurgeUniqueObjectsOnEvent> {
    KRN_COMPONENT(PurgeUniqueObjectsOnEvent, EventComponent<PurgeUniqueObjectsOnEvent>, 0)
public:
    struct Def : EventComponent<PurgeUniqueObjectsOnEvent>::Def {};

    static void declareProperties(ComponentProperties<PurgeUniqueObjectsOnEvent>& p) { declareEvent(p); }
    void update(UpdateStage::Enum) {}

    void onEvent(void* payload);
};

} // namespace KRN
