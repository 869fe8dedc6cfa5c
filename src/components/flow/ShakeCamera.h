#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Plays timed shakes on every camera: each shake lasts a random duration
// from durationRange, fades the cameras' shake magnitude from startMagnitude
// to endMagnitude through camera-shake actions (game time, so a pause halts
// them), and comes again after a random pause from pauseRange (a lowest
// pause of 1e-6 or less: no repetition).
//
// Global events: "cameraShakeStarted" at the start of a shake and
// "cameraShakeStopped" once per camera at its end, both with the component as
// payload ("cameraShakeStopped" carries null once the component is gone);
// "roundStarts" shakes while the component is on.
//
// Switching on after LevelStarted shakes at once; switching off cancels the
// next shake (running ones end as they are). "autoStart" switches it on at
// LevelStarted, also on a node that was inactive at load.
class ShakeCamera : public Component {
    KRN_COMPONENT(ShakeCamera, Component, 0)
public:
    struct Def : Component::Def {
        V2f durationRange{0.3f, 1.0f}; // seconds of game time per shake
        V2f pauseRange{5.0f, 10.0f};   // seconds between a shake's end and the next start
        float startMagnitude = 2.0f;
        float endMagnitude = 0.0f;
        bool autoStart = true;
    };

    static void declareProperties(ComponentProperties<ShakeCamera>& p);

    // SceneLoaded: the start event. LevelStarted: "roundStarts", then autoStart.
    void init(void* data, InitStage::Enum stage) override;
    // The repeat task goes.
    void deInit() override;
    void update(UpdateStage::Enum) {}
    void setActive(bool active) override;

    // One shake, whether on or not, and the next one scheduled.
    void shake();
    void onRoundStarts(void*);

    // The repeat task when it is scheduled.
    bool repeatPending() const;
    // Seconds of game time until the next shake; 0 when none is scheduled.
    float timeUntilRepeat() const;

    V2f durationRange() const { return m_durationRange; }
    V2f pauseRange() const { return m_pauseRange; }
    float startMagnitude() const { return m_startMagnitude; }
    float endMagnitude() const { return m_endMagnitude; }
    bool autoStart() const { return m_autoStart; }

private:
    // A live repeat task, made anew when the task manager dropped the old one.
    PoolHandle repeatTask();

    V2f m_durationRange{0.3f, 1.0f};
    V2f m_pauseRange{5.0f, 10.0f};
    float m_startMagnitude = 2.0f;
    float m_endMagnitude = 0.0f;
    bool m_autoStart = true;
    PoolHandle m_repeatTask;
    EventHandle m_startEvent;
    Symbol m_stopEventName;
    bool m_listening = false;
};

} // namespace KRN
