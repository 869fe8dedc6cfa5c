#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// A countdown in game time. start() sends the start event; the warning and
// the alarm are one delayed global emission each (one pending task each,
// replaced on every reschedule), so the Timer never polls. Everything it
// reports is computed from the game clock when asked.
//
// The four event names are global names taken as they stand: no scope prefix
// in them is resolved. Every send carries the Timer as payload.
//
// Deactivating pauses it, activating continues it ("autostart": restarts it).
// With "repeat" it restarts on any emission of its alarm name, from any sender.
class Timer : public Component {
    KRN_COMPONENT(Timer, Component, 0)
public:
    struct Def : Component::Def {
        float duration = 60.0f;            // seconds of game time from start to alarm
        float alarmWarningDuration = 3.0f; // seconds before the alarm
        bool exceedDuration = true;        // postponing may leave more than duration
        Symbol startEventName;
        Symbol alarmEventName = FixedSymbolize("alarm");
        Symbol alarmPostponedEventName = FixedSymbolize("alarmPostponed");
        Symbol alarmWarningEventName = FixedSymbolize("alarmWarning");
        bool repeat = false;
        bool autostart = false;
    };

    static void declareProperties(ComponentProperties<Timer>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;

    void start();
    void stop();
    void resume();
    void resetTime();
    void postponeAlarm(float seconds);
    void preponeAlarm(float seconds);
    void onAlarm(void*);

    float duration() const { return m_duration; }
    void setDuration(float duration);
    bool repeat() const { return m_repeat; }
    void setRepeat(bool repeat);

    float getTimeRunning() const;
    float getTimeLeft() const;
    // Shares of the reference duration; a Timer of no length has none left.
    float getPercentLeft() const;
    float getPercentRunning() const;

    bool running() const { return m_running; }
    float alarmTime() const { return m_alarmTime; }
    float referenceDuration() const { return m_referenceDuration; }
    PoolHandle alarmTask() const { return m_alarmTask; }
    PoolHandle warningTask() const { return m_warningTask; }

private:
    static float now();
    // Replaces the pending emission in *task by one of name in `delay` s.
    void schedule(PoolHandle* task, Symbol name, float delay);
    void send(Symbol name);
    void cancelTasks();
    void disconnectAlarm();

    float m_duration = 60.0f;
    float m_alarmWarningDuration = 3.0f;
    bool m_exceedDuration = true;
    Symbol m_startEventName;
    Symbol m_alarmEventName;
    Symbol m_alarmPostponedEventName;
    Symbol m_alarmWarningEventName;
    bool m_repeat = false;
    bool m_autostart = false;

    float m_startTime = -1.0f;
    float m_alarmTime = 60.0f;
    float m_referenceDuration = 60.0f;
    float m_storedRunningTime = 0.0f;
    bool m_running = false;
    PoolHandle m_alarmTask;
    PoolHandle m_warningTask;
    // The alarm name onAlarm is connected to; empty when not connected.
    Symbol m_alarmBound;
};

} // namespace KRN
