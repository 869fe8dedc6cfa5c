#pragma once

#include "base/Singleton.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KRN {

// The game's clocks, in seconds, as the frame loop left them. The
// application object advances them every frame and keeps its own getters
// and setters, which read and write these; the layers below it (components,
// resources, input, tasks) read them here.
//
// The application object resets the clock when it is destroyed, so a new
// application starts from the defaults, as its own members did.
class GameClock {
public:
    static constexpr double TICK_FREQUENCY = 180.0;
    static constexpr double TICK_DURATION = 1.0 / TICK_FREQUENCY;
    static constexpr float TARGET_FPS = 60.0f;
    // timeScaleFactor when no one-frame time-scale request is pending.
    static constexpr float NO_TIME_SCALE_REQUEST = std::numeric_limits<float>::max();

    // The frame's game-time step and its real-time twin.
    double dt() const { return m_dt; }
    void setDt(double dt) { m_dt = dt; }
    double realDt() const { return m_realDt; }
    void setRealDt(double dt) { m_realDt = dt; }

    // Game time (stands still while paused, runs at the time scale).
    float currentTime() const { return static_cast<float>(m_currentTime); }
    double gameTime() const { return m_currentTime; }
    void setCurrentTime(double time) { m_currentTime = time; }
    // Time since start-up, unscaled.
    double realTime() const { return m_realTime; }
    void setRealTime(double time) { m_realTime = time; }
    // Game time at the current fixed tick.
    double tickTime() const { return m_tickTime; }
    void setTickTime(double time) { m_tickTime = time; }
    // Where the frame falls between the last two ticks, 0 to 1.
    double tickFraction() const { return m_tickFraction; }
    void setTickFraction(double fraction) { m_tickFraction = fraction; }
    // Fixed ticks run since the application started; work spread over ticks
    // tells one tick from the next by it.
    unsigned tickCount() const { return m_tickCount; }
    void setTickCount(unsigned count) { m_tickCount = count; }

    float timeScale() const { return m_timeScale; }
    void setTimeScale(float scale) { m_timeScale = scale; }
    // The scale this frame ran at: 0 while paused, times a one-frame request.
    double effectiveTimeScale() const { return m_effectiveTimeScale; }
    void setEffectiveTimeScale(double scale) { m_effectiveTimeScale = scale; }
    float timeScaleFactor() const { return m_timeScaleFactor; }
    void setTimeScaleFactor(float factor) { m_timeScaleFactor = factor; }
    // A one-frame request: the smallest of a frame is applied to the next.
    // Below 0 game time, ticks and tasks would run backwards, so such a
    // request (-infinity too) stops time instead; not a number is no request.
    void requestTimeScaleFactor(float factor)
    {
        if (std::isnan(factor))
            return;
        m_timeScaleFactor = std::min(m_timeScaleFactor, factor > 0.0f ? factor : 0.0f);
    }

    bool paused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    // A modal freeze: no clock moves.
    bool frozen() const { return m_frozen; }
    void setFrozen(bool frozen) { m_frozen = frozen; }

    // Frames per second over the last FPS_BUFFER_SIZE frames (Korrin), 0
    // before the first frame.
    float fps() const { return m_fps; }
    void setFps(float fps) { m_fps = fps; }

    // The debug drawing stages run (in edit mode).
    bool debugStageActive() const { return m_debugStageActive; }
    void setDebugStageActive(bool on) { m_debugStageActive = on; }
    bool debugStageExtraActive() const { return m_debugStageExtraActive; }
    void setDebugStageExtraActive(bool on) { m_debugStageExtraActive = on; }

    // Back to the defaults of a new application.
    void reset() { *this = GameClock(); }

private:
    double m_dt = 0;
    double m_realDt = 0;
    double m_currentTime = 0;
    double m_realTime = 0;
    double m_tickTime = 0;
    double m_tickFraction = 0;
    unsigned m_tickCount = 0;
    double m_effectiveTimeScale = 1.0;
    float m_timeScale = 1.0f;
    float m_timeScaleFactor = NO_TIME_SCALE_REQUEST;
    float m_fps = 0;
    bool m_paused = false;
    bool m_frozen = false;
    bool m_debugStageActive = false;
    bool m_debugStageExtraActive = false;
};

} // namespace KRN
