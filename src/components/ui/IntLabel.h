#pragma once

#include "components/rendering/BitmapFontLabel.h"

namespace KRN {

// A bitmap-font label showing an integer as decimal text.
class IntLabel : public BitmapFontLabel {
    KRN_COMPONENT(IntLabel, BitmapFontLabel, UpdateStage::FrameDraw)
public:
    struct Def : BitmapFontLabel::Def {
        int32_t value = 0;
    };

    static void declareProperties(ComponentProperties<IntLabel>& p);
    void init(void* data, InitStage::Enum stage) override;

    // Stores the number and shows it at once.
    void setValue(int32_t value);
    int32_t value() const { return m_value; }

private:
    int32_t m_value = 0;
};

} // namespace KRN
