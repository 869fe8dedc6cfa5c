#pragma once

#include "components/rendering/BitmapFontLabel.h"
#include "components/logic/Timer.h"
#include "componentsystem/ComponentRef.h"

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
    // Created: takes the first Timer on the root of its hierarchy.
    void init(void* data, InitStage::Enum stage) override;
    // FrameDraw: the timer's time left (when bound and asked), then the label.
    void update(UpdateStage::Enum stage) override;
    Timer* timer() const { return m_timer.get(); }

    // The text setTime shows for t seconds.
    static std::string formatTime(float seconds, bool hundredths);
    // Formats the time and shows it.
    void setTime(float seconds);

    bool showHundredths = false;
    bool getFromTimer = true;

private:
    ComponentRef<Timer> m_timer;
};

} // namespace KRN
