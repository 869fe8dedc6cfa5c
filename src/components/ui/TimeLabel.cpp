/*
 * Turns a number of seconds into label text. Each update reads the bound timer, if there is one
 * and getFromTimer is set, and passes its time through setTime and formatTime to setText. Without
 * a timer the label keeps the text it was last given.
 */
#include "components/ui/TimeLabel.h"

#include "core/Node.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace KRN {

KRN_REGISTER_COMPONENT(TimeLabel)

void TimeLabel::declareProperties(ComponentProperties<TimeLabel>& p)
{
    p.field("showHundredths", &TimeLabel::showHundredths, &Def::showHundredths);
    p.field("getFromTimer", &TimeLabel::getFromTimer, &Def::getFromTimer);
}

// For t = 83.5 this gives 1 minute, 83 % 60 = 23 seconds and 8350 - 8300 = 50 hundredths, shown as
// "01:23:50". Fractions are cut, not rounded.
std::string TimeLabel::formatTime(float t, bool hundredths)
{
    // Out-of-range times (not finite, beyond 64 bits) show as 0 rather than
    // converting with undefined results.
    if (!std::isfinite(t) || std::fabs(t) > 9.0e15f)
        t = 0.0f;
    const unsigned minutes = unsigned(uint64_t(int64_t(std::floor(t / 60.0f))));
    const int64_t whole = int64_t(t);
    const unsigned seconds = uint32_t(whole) % 60u;
    // The range check above leaves room for this product: 9.0e15 * 100 is 9.0e17, which still fits
    // int64_t.
    const unsigned hundred = unsigned(int64_t(t * 100.0f) - 100 * whole);
    char text[1024];
    if (hundredths)
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", minutes, seconds, hundred);
    else
        std::snprintf(text, sizeof text, "%02u:%02u", minutes, seconds);
    return text;
}

void TimeLabel::init(void* data, InitStage::Enum stage)
{
    BitmapFontLabel::init(data, stage);
    if (stage == InitStage::Allocated)
        m_timer = ComponentRef<Timer>();
    else if (stage == InitStage::Created && owner())
        m_timer = static_cast<Timer*>(owner()->root()->getComponentByType(Timer::_info.type));
}

void TimeLabel::update(UpdateStage::Enum stage)
{
    if (getFromTimer)
        if (const Timer* t = m_timer.get())
            setTime(t->getTimeLeft());
    // Runs after setTime, so the base update already works with this frame's text.
    BitmapFontLabel::update(stage);
}

void TimeLabel::setTime(float seconds) { setText(formatTime(seconds, showHundredths)); }

} // namespace KRN
