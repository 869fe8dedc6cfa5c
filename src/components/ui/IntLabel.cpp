/*
 * Keeps an integer and its displayed text in step by writing both in setValue, which the "value"
 * property goes through as well.
 */
#include "components/ui/IntLabel.h"

#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(IntLabel)

void IntLabel::declareProperties(ComponentProperties<IntLabel>& p)
{
    p.accessor("value", &IntLabel::value, &IntLabel::setValue, &Def::value);
}

void IntLabel::init(void* data, InitStage::Enum stage)
{
    BitmapFontLabel::init(data, stage);
    if (stage == InitStage::Allocated)
        m_value = 0;
}

void IntLabel::setValue(int32_t value)
{
    m_value = value;
    setText(std::to_string(value));
}

} // namespace KRN
