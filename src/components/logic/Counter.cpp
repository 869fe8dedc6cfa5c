/*
 * Exposes the count as a property with two callbacks, and clears it at one init stage once the
 * base class has handled that stage.
 */
#include "components/logic/Counter.h"

namespace KRN {

void Counter::declareProperties(ComponentProperties<Counter>& p)
{
    p.accessor("value", &Counter::value, &Counter::setValue, &Def::value);
    p.callback("count", &Counter::count).unsaved();
    p.callback("reset", &Counter::reset).unsaved();
}

void Counter::init(void* data, InitStage::Enum stage)
{
    OnEvent::init(data, stage);
    if (stage == InitStage::Created)
        m_value = 0;
}

KRN_REGISTER_COMPONENT(Counter)

} // namespace KRN
