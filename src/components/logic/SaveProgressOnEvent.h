#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Saves the player's progress when its event comes (as seen from its node,
// so "root.", "parent." and ".global" names work). An empty event never saves.
class SaveProgressOnEvent : public Component {
    KRN_COMPONENT(SaveProgressOnEvent, Component, 0)
public:
    struct Def : Component::Def {
        Symbol event;
    };

    static void declareProperties(ComponentProperties<SaveProgressOnEvent>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol event() const { return m_event; }
    // Moves the subscription from the old event to the new one (from init
    // stage Created on).
    void setEvent(Symbol event);
    // SavegameManager::saveProgress(nullptr).
    void onEvent(void* payload);

private:
    Symbol m_event;
};

} // namespace KRN
