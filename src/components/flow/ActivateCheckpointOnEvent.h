#pragma once

#include "components/logic/EventSubscription.h"

namespace KRN {

// Its event makes the identity of its node's UniqueObject the registry's
// checkpoint (nothing changes without one) and saves the progress, so a
// saved game later starts in the checkpoint's level.
class ActivateCheckpointOnEvent : public EventComponent<ActivateCheckpointOnEvent> {
    KRN_COMPONENT(ActivateCheckpointOnEvent, EventComponent<ActivateCheckpointOnEvent>, 0)
public:
    struct Def : EventComponent<ActivateCheckpointOnEvent>::Def {};

    static void declareProperties(ComponentProperties<ActivateCheckpointOnEvent>& p) { declareEvent(p); }
    void update(UpdateStage::Enum) {}

    void onEvent(void* payload);
};

} // namespace KRN
