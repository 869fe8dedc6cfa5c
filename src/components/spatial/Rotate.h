#pragma once

#include "components/logic/OnEvent.h"
#include "core/EventManager.h"

namespace KRN {

// Turns its node about its pivot at `speed` degrees per second of game
// time once its event comes, optionally accelerating while the speed is
// below maxSpeed in magnitude, until stopped: "stop" keeps the rotation,
// the stop event and any (de)activation restore the created one. It runs in
// FrameAnimate, so it keeps turning by the last step through frozen frames.
class Rotate : public OnEvent {
    KRN_COMPONENT(Rotate, OnEvent, UpdateStage::FrameAnimate)
public:
    struct Def : OnEvent::Def {
        float speed = 10.0f;        // degrees per second
        float acceleration = 0.0f;  // degrees per second squared
        float maxSpeed = 0.0f;
        Symbol stopEvent;
    };

    static void declareProperties(ComponentProperties<Rotate>& p);
    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    void onEvent(void* payload) override;
    void onStopEvent(void* payload);
    void setStopEvent(Symbol name);
    void stop() { m_rotating = false; }
    bool rotating() const { return m_rotating; }
    float speed() const { return m_speed; }

private:
    void restore();

    float m_speed = 10.0f;
    float m_acceleration = 0.0f;
    float m_maxSpeed = 0.0f;
    Symbol m_stopEvent;
    EventHandle m_stopBound;
    bool m_rotating = false;
};

} // namespace KRN
