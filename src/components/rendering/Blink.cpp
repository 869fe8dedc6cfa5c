/*
 * Toggles the renderers' visibility on a timer: start sets the end and the next switch, and update
 * acts on both until it deactivates the component.
 */
#include "components/rendering/Blink.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Blink)

void Blink::declareProperties(ComponentProperties<Blink>& p)
{
    p.field("interval", &Blink::m_interval, &Def::interval);
    p.field("duration", &Blink::m_duration, &Def::duration);
    p.field("realtime", &Blink::m_realtime, &Def::realtime);
    p.wo("blink", static_cast<void (Blink::*)(float)>(&Blink::start));
    p.callback("start", static_cast<void (Blink::*)()>(&Blink::start));
    p.callback("stop", &Blink::stop);
}

void Blink::init(void* data, InitStage::Enum stage)
{
    Show::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_interval = defaults.interval;
        m_duration = defaults.duration;
        m_realtime = defaults.realtime;
        m_nextSwitch = 0.0f;
        m_end = 3.4028235e38f;
    } else if (stage == InitStage::Created) {
        setActive(false);
    }
}

void Blink::start(float runLength)
{
    // The largest float serves as an end that the clock does not reach.
    m_end = runLength < -0.000001f ? 3.4028235e38f : now(m_realtime) + runLength;
    m_nextSwitch = 0.0f;
    setActive(true);
}

void Blink::stop()
{
    setActive(false);
    if (!isVisible())
        setVisible(true);
}

void Blink::update(UpdateStage::Enum)
{
    const float t = now(m_realtime);
    if (t >= m_nextSwitch) {
        setVisible(!isVisible());
        // Counted from t, after the toggle: hidden at t = 5 with interval (0.1, 0.3), the next
        // switch is due at 5.3.
        m_nextSwitch = t + (isVisible() ? m_interval.x : m_interval.y);
    }
    // A run that expires while hidden goes on to its next shown phase, so the renderers do not
    // stay hidden.
    if (isVisible() && t >= m_end)
        setActive(false);
}

} // namespace KRN
