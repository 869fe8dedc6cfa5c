#pragma once

#include "components/logic/EventSubscription.h"

namespace KRN {

// Saves the player's progress when its event comes (as seen from its node,
// so "root.", "parent." and ".global" names work). An empty event never saves.
class SaveProgressOnEvent : public EventComponent<SaveProgressOnEvent> {
    KRN_COMPONENT(SaveProgressOnEvent, EventComponent<SaveProgressOnEvent>, 0)
public:
    struct Def : EventComponent<SaveProgressOnEvent>::Def {};

    static void declareProperties(ComponentProperties<SaveProgressOnEvent>& p) { declareEvent(p); }
    void update(UpdateStage::Enum) {}

    // SavegameManager::saveProgress(nullptr).
    void onEvent(void* payload);
};

} // namespace KRN
