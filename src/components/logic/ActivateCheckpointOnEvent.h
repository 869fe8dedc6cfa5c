#pragma once

#include "components/logic/EventSubscription.h"
#include "componentsystem/ComponentClass.h"

namespace KRN {

// Its event makes the identity of its node's UniqueObject the registry's
// checkpoint (nothing changes without one) and saves the progress, so a
// saved game later starts in the checkpoint's level.
class ActivateCheckpointOnEvent : public Component {
    KRN_COMPONENT(ActivateCheckpointOnEvent, Component, 0)
public:
    struct Def : Component::Def {
        Symbol event;
    };

    static void declareProperties(ComponentProperties<ActivateCheckpointOnEvent>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol event() const { return m_event.name(); }
    void setEvent(Symbol event);
    void onEvent(void* payload);

private:
    EventSubscription m_event;
};

} // namespace KRN
