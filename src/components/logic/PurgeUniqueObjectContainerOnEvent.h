#pragma once

#include "components/logic/EventSubscription.h"
#include "componentsystem/ComponentClass.h"

namespace KRN {

// Empties the container of its node when its event comes: the registry drops
// every stored list of the node's identity. The container then takes nothing
// in until its template is set again or the level is loaded again.
class PurgeUniqueObjectContainerOnEvent : public Component {
    KRN_COMPONENT(PurgeUniqueObjectContainerOnEvent, Component, 0)
public:
    struct Def : Component::Def {
        Symbol event;
    };

    static void declareProperties(ComponentProperties<PurgeUniqueObjectContainerOnEvent>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol event() const { return m_event.name(); }
    void setEvent(Symbol event);
    void onEvent(void* payload);

private:
    EventSubscription m_event;
};

} // namespace KRN
