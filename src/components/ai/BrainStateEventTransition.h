#pragma once

#include "components/ai/BrainStateTransition.h"

namespace KRN {

// A data transition of the brain that fires once per sending of the node
// event "event" (node-relative names such as "root.x" work) while its origin
// is current, and, when "property" and "propertyClass" are both set, only
// while that condition holds too. An event sent while the origin was not
// current is forgotten when the origin is entered.
class BrainStateEventTransition : public BrainStateTransition {
    KRN_COMPONENT(BrainStateEventTransition, BrainStateTransition, 0)
public:
    struct Def : BrainStateTransition::Def {
        Symbol event;
    };

    static void declareProperties(ComponentProperties<BrainStateEventTransition>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void registerTransition() override;

    Symbol event() const { return m_event; }
    void setEvent(Symbol name);

protected:
    bool namesComplete() const override;

private:
    Symbol m_event;
};

} // namespace KRN
