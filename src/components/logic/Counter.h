#pragma once

#include "components/logic/OnEvent.h"

namespace KRN {

// Counts the emissions of its event (and "trigger" and "count" calls) into
// "value", which wraps past the largest u32 to 0. It sends nothing and knows
// no target: other logic reads, writes and clears the count.
//
// A level always counts from 0: the count is cleared at Created, after the
// Def applied at creation; a Def applied later (the editor's) sets it.
class Counter : public OnEvent {
    KRN_COMPONENT(Counter, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        u32 value = 0;
    };

    static void declareProperties(ComponentProperties<Counter>& p);

    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void*) override { ++m_value; }

    u32 value() const { return m_value; }
    void setValue(unsigned int value) { m_value = value; }
    // The callbacks "count" and "reset".
    void count() { ++m_value; }
    void reset() { m_value = 0; }

private:
    u32 m_value = 0;
};

} // namespace KRN
