#pragma once

#include "components/rendering/Show.h"
#include "math/Types.h"

namespace KRN {

// Hides and shows the collected renderers in turn: interval.x seconds shown,
// interval.y hidden, for a run of "duration" seconds (endless below zero) or
// until stopped. A run ends only in a shown phase. It waits, inactive, for
// "start", "blink" or activation; activating it through "active" resumes
// the last run's timing.
class Blink : public Show {
    KRN_COMPONENT(Blink, Show, UpdateStage::FrameDraw)
public:
    struct Def : Show::Def {
        V2f interval{0.1f, 0.1f}; // seconds shown, seconds hidden
        float duration = -1.0f;   // of a run; below -0.000001 endless
        bool realtime = false;    // the clock: real time, else game time
    };

    static void declareProperties(ComponentProperties<Blink>& p);

    // Allocated: the defaults. Created: inactive.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage) override;

    // A run of "duration" seconds, or of the given length; its first frame switches.
    void start() { start(m_duration); }
    void start(float runLength);
    // Inactive, and shown if hidden.
    void stop();

    V2f interval() const { return m_interval; }
    float duration() const { return m_duration; }
    bool realtime() const { return m_realtime; }

private:
    V2f m_interval{0.1f, 0.1f};
    float m_duration = -1.0f;
    bool m_realtime = false;
    float m_nextSwitch = 0.0f;
    float m_end = 3.4028235e38f;
};

} // namespace KRN
