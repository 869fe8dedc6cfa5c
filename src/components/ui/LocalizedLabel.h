#pragma once

#include "components/rendering/BitmapFontLabel.h"

#include <string>

namespace KRN {

// The active language's translation of a label text, run through printf with
// no arguments ("%%" shows as "%"); a key without translation stands for itself.
std::string TranslateLabelText(const std::string& key);

// A bitmap-font label whose every text is a localisation key: it shows the
// translation. The key is kept so that a saved label still holds the key
// rather than the translation of the language that happened to be active.
class LocalizedLabel : public BitmapFontLabel {
    KRN_COMPONENT(LocalizedLabel, BitmapFontLabel, UpdateStage::FrameDraw)
public:
    struct Def : BitmapFontLabel::Def {};

    void init(void* data, InitStage::Enum stage) override;
    // Translates the key and shows the result.
    void setText(const std::string& key) override;
    // The key last given.
    const std::string& key() const { return m_key; }

    void storeDef(Def& def) { def.text = m_key; }

private:
    std::string m_key;
};

} // namespace KRN
