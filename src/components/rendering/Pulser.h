#pragma once

#include "components/rendering/Show.h"
#include "math/Types.h"

namespace KRN {

// Makes the collected renderers' live alpha, or the node's x position, y
// position or scale, follow a periodic pulse for a run of "duration" seconds
// (endless below zero), and puts the rest values back when it stops. The
// node kinds write the whole position or scale every frame, the other axis
// from its rest value. The pulse shape is virtual: game components derive
// and return their own.
//
// A save stops every pulser first ("userDataSaved", "transcendingNodeSaved"),
// so what is written is the rest state. The rest values are taken once, at
// SceneLoaded.
class Pulser : public Show {
    KRN_COMPONENT(Pulser, Show, UpdateStage::FrameDraw)
public:
    // The enum "PulserKind": what pulses.
    enum Kind : u32 { Alpha = 0, PositionX = 1, PositionY = 2, Scale = 3 };
    static constexpr int32_t KindEnum = 70;

    struct Def : Show::Def {
        u32 kind = Alpha;
        float frequency = 1.0f; // cycles per second
        float amplitude = 1.0f;
        float offset = 0.0f;
        float phase = 0.0f;     // radians
        float duration = -1.0f; // of a run; below -0.000001 endless
        bool pulseOnActivate = false;
        bool autoStart = true;
        bool realtime = false;  // the clock: real time, else game time
    };

    static void declareProperties(ComponentProperties<Pulser>& p);

    // Created: the node blendable. SceneLoaded: the save events, the rest
    // values, then a run (autoStart) or a stop.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage) override;
    // Before LevelStarted only the flag. Then, with pulseOnActivate,
    // switching on starts a run of "duration" and switching off stops.
    void setActive(bool active) override;

    // The pulse at an angle in radians: cos(angle + phase).
    virtual float getPulseValue(float angle);

    void start() { start(m_duration); }
    void start(float runLength);
    // Inactive; from LevelStarted on also the rest position, scale or alpha.
    void stop();
    void onSync(void*);

    u32 kind() const { return m_kind; }
    float frequency() const { return m_frequency; }
    float amplitude() const { return m_amplitude; }
    float offset() const { return m_offset; }
    float phase() const { return m_phase; }
    float duration() const { return m_duration; }
    V2f restPosition() const { return m_restPosition; }
    V2f restScale() const { return m_restScale; }

protected:
    u32 m_kind = Alpha;
    float m_frequency = 1.0f;
    float m_amplitude = 1.0f;
    float m_offset = 0.0f;
    float m_phase = 0.0f;
    float m_duration = -1.0f;
    bool m_pulseOnActivate = false;
    bool m_autoStart = true;
    bool m_realtime = false;
    V2f m_restPosition{0.0f, 0.0f};
    V2f m_restScale{1.0f, 1.0f};
    float m_startTime = 0.0f;
    float m_endTime = 3.4028235e38f;

private:
    void placeNode(V2f position, V2f scale);

    bool m_listening = false;
};

} // namespace KRN
