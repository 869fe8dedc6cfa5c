/*
 * Hands the base label the translation of each key and keeps the key itself apart, so storeDef
 * writes back the key and not the translated text.
 */
#include "components/ui/LocalizedLabel.h"

#include "resources/LocalizedString.h"

namespace KRN {

KRN_REGISTER_COMPONENT(LocalizedLabel)

std::string TranslateLabelText(const std::string& key) { return LocalizedString(key.c_str()); }

void LocalizedLabel::init(void* data, InitStage::Enum stage)
{
    BitmapFontLabel::init(data, stage);
    if (stage == InitStage::Allocated)
        m_key.clear();
}

void LocalizedLabel::setText(const std::string& key)
{
    m_key = key;
    BitmapFontLabel::setText(TranslateLabelText(key));
}

} // namespace KRN
