#pragma once

#include "components/rendering/BitmapFontLabel.h"

#include <string>

namespace KRN {

// A bitmap-font label showing the statistics' achievement summary, rebuilt
// whenever an achievement value changes. The summary is translated as one key.
class AchievementLabel : public BitmapFontLabel {
    KRN_COMPONENT(AchievementLabel, BitmapFontLabel, UpdateStage::FrameDraw)
public:
    struct Def : BitmapFontLabel::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void setText(const std::string& key) override;
    // Rebuilds the text; the payload is ignored.
    void onAchievementChanged(void* payload);
};

} // namespace KRN
