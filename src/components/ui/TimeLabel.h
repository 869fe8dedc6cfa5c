#pragma once

#include "components/rendering/BitmapFontLabel.h"

#include <string>

namespace KRN {

// A bitmap-font label showing a time as minutes and seconds ("mm:ss"), with
// hundredths when asked ("mm:ss:hh"). Minutes are not folded into hours.
class TimeLabel : public BitmapFontLabel {
    KRN_COMPONENT(TimeLabel, BitmapFontLabel, UpdateStage::FrameDraw)
public:
    struct Def : BitmapFontLabel::Def {
        bool showHundredths = false;
        bool getFromTimer = true;
    };

    static void declareProperties(ComponentProperties<TimeLabel>& p);

    // The text setTime shows for t seconds.
    static std::string formatTime(float seconds, bool hundredths);
    // Formats the time and shows it.
    void setTime(float seconds);

    bool showHundredths = false;
    bool getFromTimer = true;
};

} // namespace KRN
