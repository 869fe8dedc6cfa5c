#pragma once

#include "components/logic/EventSubscription.h"
#include "componentsystem/ComponentClass.h"

namespace KRN {

// In hard mode (configuration "hardMode" of the group "progress"), its event
// makes the registry forget every consumed object of every template.
class PurgeUniqueObjectsOnEvent : public Component {
    KRN_COMPONENT(PurgeUniqueObjectsOnEvent, Component, 0)
public:
    struct Def : Component::Def {
        Symbol event;
    };

    static void declareProperties(ComponentProperties<PurgeUniqueObjectsOnEvent>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol event() const { return m_event.name(); }
    void setEvent(Symbol event);
    void onEvent(void* payload);

private:
    EventSubscription m_event;
};

} // namespace KRN
