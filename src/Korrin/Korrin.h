#pragma once

#include "componentsystem/UpdateStage.h"
#include "core/Singleton.h"
#include "platform/System.h"

#include <cstdint>
#include <functional>
#include <limits>

namespace KRN {

class KorrinGame;

// The application object: starts every subsystem in a fixed order, runs the
// main loop (clocks, fixed ticks at 180 per second of real time, update
// stages, input, drawing, sound, tasks), offers pause, freeze and time
// scaling, and shuts everything down in a fixed order.
//
// Clocks, in seconds. "now" is System::getTime() minus the time spent frozen.
// Real time is clamped to MAX_DT per frame; game time advances by the time
// scale (0 while paused) times the clamped step, and what real time did not
// become game time is collected in lostTime, so currentTime = now - lostTime.
class Korrin {
public:
    static constexpr double TICK_FREQENCY = 180.0;
    static constexpr double TICK_DURATION = 1.0 / TICK_FREQENCY;
    static constexpr uint32_t FPS_BUFFER_SIZE = 60;
    static constexpr float TARGET_FPS = 60.0f;
    static constexpr float TARGET_FRAME_DURATION = 1.0f / TARGET_FPS;
    // The longest step a frame turns into game time: three target frames,
    // computed in float (0.05 s, one float step above 0.05f).
    static constexpr double MAX_DT = static_cast<double>(3.0f * TARGET_FRAME_DURATION);
    static_assert(MAX_DT == 0.05000000447034836);
    // At a constant time scale a frame runs at most 10 ticks. Only a sharp
    // drop of the time scale, with game time still carried at the old scale,
    // asks for more; a frame runs at most a second's worth and drops the rest.
    static constexpr uint32_t MAX_TICKS_PER_FRAME = 180;
    // timeScaleFactor when no one-frame time-scale request is pending.
    static constexpr float NO_TIME_SCALE_REQUEST = std::numeric_limits<float>::max();

    // The main loop runs while this is true. quit() clears it; the window's
    // event source and the level loader read it, the game-state manager's
    // save-and-exit clears it directly.
    static inline bool _running = true;

    Korrin();
    ~Korrin();
    Korrin(const Korrin&) = delete;
    Korrin& operator=(const Korrin&) = delete;

    // Copies the command line (never read), stores the game when not null,
    // runs init, update while running, shutdown; returns 0.
    int run(KorrinGame* game, int argc, char** argv);
    void init();
    void update();
    // Note: destroys every singleton, this object included; nothing may use
    // the application object afterwards.
    void shutdown();

    void quit() { _running = false; }

    KorrinGame* game() const { return m_game; }
    void setGame(KorrinGame* game) { m_game = game; }

    // Emits the global event "pauseToggled" when the value changes.
    void setPaused(bool paused);
    // A modal freeze: no clock moves while frozen. Emits "frozenToggled"
    // when the value changes.
    void setFrozen(bool frozen);
    // Never below 0.
    void setTimeScale(float scale);
    // A one-frame request: the smallest request since the last frame start
    // scales the next frame, once.
    void setTimeScaleFactor(float factor);
    // No save user.
    bool editMode() const;

    // Property getters.
    float timeScale() const { return m_timeScale; }
    float currentTime() const { return static_cast<float>(m_currentTime); }
    // Puts the game clock at a time without running frames (component
    // tests); the next frame goes on from the real clock.
    void setCurrentTime(double time) { m_currentTime = time; }
    // Likewise the frame's game-time step and the unscaled clock.
    void setDt(double dt) { m_dt = dt; }
    void setRealTime(double time) { m_realTime = time; }
    void setTickTime(double time) { m_tickTime = time; }
    float fps() const { return m_fps; }

    double startTime() const { return m_startTime; }
    double lostTime() const { return m_lostTime; }
    double frozenTime() const { return m_frozenTime; }
    double realDt() const { return m_realDt; }
    double realTime() const { return m_realTime; }
    double dt() const { return m_dt; }
    double tickTime() const { return m_tickTime; }
    // Where the frame falls between the last two ticks, 0 to 1: what the
    // tick accumulator keeps after the frame's ticks, in ticks. The main loop
    // sets it after its ticks; tools that run ticks themselves set it too.
    double tickFraction() const { return m_tickFraction; }
    void setTickFraction(double fraction) { m_tickFraction = fraction; }
    double tickAccumulator() const { return m_tickAccumulator; }
    uint32_t tickCount() const { return m_tickCount; }
    double effectiveTimeScale() const { return m_effectiveTimeScale; }
    float timeScaleFactor() const { return m_timeScaleFactor; }
    bool paused() const { return m_paused; }
    bool frozen() const { return m_frozen; }

    // A level load begun inside a frame ends that frame after the input update.
    bool skipFrame() const { return m_skipFrame; }
    void setSkipFrame(bool skip) { m_skipFrame = skip; }
    bool debugStageActive() const { return m_debugStageActive; }
    void setDebugStageActive(bool on) { m_debugStageActive = on; }
    bool debugStageExtraActive() const { return m_debugStageExtraActive; }
    void setDebugStageExtraActive(bool on) { m_debugStageExtraActive = on; }

    // Records one frame time in the fps ring.
    void updateFps(float sample);

    // Called with a label before every step of start-up, frame and shut-down
    // ("RenderManager::lock", "stage FrameDraw", ...), so tests can check
    // the order. Static, because shut-down outlives the object.
    using StepObserver = std::function<void(const char* step)>;
    static void setStepObserver(StepObserver observer);
    // Reports one step to the observer; the level load reports its own.
    static void step(const char* label);

    // The frame's first step: the clocks from System::getTime(). Drawing
    // tests drive game time with it and an injected clock.
    void advanceClocks();

private:
    static void runStage(UpdateStage::Enum stage);

    void runTicks();
    void updateFrozen();

    // Places of start-up and shut-down steps that belong to the property
    // system and the configuration store.
    void initPropertyTypes();
    void registerProperties();
    void bindWindowConfiguration();
    void bindRuntimeConfiguration();
    static void shutdownProperties();

    KorrinGame* m_game = nullptr;
    ErrorViewer m_errorViewer;
    int m_argc = 0;
    char** m_argv = nullptr;

    double m_startTime = 0;
    double m_lastFrameTime = 0;
    double m_lostTime = 0;
    double m_frozenTime = 0;
    double m_freezeStartTime = 0;
    double m_realDt = 0;
    double m_realTime = 0;
    double m_currentTime = 0;
    double m_tickTime = 0;
    double m_dt = 0;
    double m_tickFraction = 0;
    double m_tickAccumulator = 0;
    uint32_t m_tickCount = 0;
    float m_timeScale = 1.0f;
    float m_timeScaleFactor = NO_TIME_SCALE_REQUEST;
    double m_effectiveTimeScale = 1.0;
    float m_fpsSamples[FPS_BUFFER_SIZE] = {};
    uint32_t m_fpsIndex = 0;
    float m_fpsSum = 0;
    float m_fps = 0;
    bool m_skipFrame = false;
    bool m_afterFreeze = false;
    bool m_paused = false;
    bool m_frozen = false;
    bool m_debugStageActive = false;
    bool m_debugStageExtraActive = false;
};

} // namespace KRN
