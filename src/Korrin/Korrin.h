#pragma once

#include "base/Singleton.h"
#include "componentsystem/UpdateStage.h"
#include "core/GameClock.h"
#include "core/MainLoop.h"
#include "platform/os/System.h"

#include <cstdint>
#include <functional>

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
//
// The clocks the layers below read (steps, game, real and tick time, time
// scale, pause, freeze, tick fraction, debug stages, frame rate) live in the
// kernel's GameClock; the getters and setters here read and write it. The
// running flag, the step labels and the frame's early end live in MainLoop.
class Korrin {
public:
    static constexpr double TICK_FREQENCY = GameClock::TICK_FREQUENCY;
    static constexpr double TICK_DURATION = GameClock::TICK_DURATION;
    static constexpr uint32_t FPS_BUFFER_SIZE = 60;
    static constexpr float TARGET_FPS = GameClock::TARGET_FPS;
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
    static constexpr float NO_TIME_SCALE_REQUEST = GameClock::NO_TIME_SCALE_REQUEST;

    Korrin();
    // Resets the game clock, so a new application starts from its defaults.
    ~Korrin();
    Korrin(const Korrin&) = delete;
    Korrin& operator=(const Korrin&) = delete;

    // Copies the command line (never read), stores the game when not null,
    // runs init, update while running, shutdown; returns 0.
    int run(KorrinGame* game, int argc, char** argv);
    void init();
    // One frame of the main loop: frame(true).
    void update();
    // One frame; without `draw` it leaves out the debug drawing, the drawing
    // itself and the buffer swap, and runs everything else (the draw stages
    // included). Tests that read no pixels back play their frames so.
    void frame(bool draw);
    // The clocks start from now, with no tick owed: the first frame's step
    // holds nothing from before. Start-up calls it after the first load.
    void startClocks();
    // Note: destroys every singleton, this object included; nothing may use
    // the application object afterwards.
    void shutdown();

    // The main loop runs while this is true (MainLoop::running); quit()
    // clears it, and the loop ends after the current frame.
    static bool running() { return MainLoop::running(); }
    void quit() { MainLoop::setRunning(false); }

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
    // scales the next frame, once. Below 0 counts as 0 and not a number as no
    // request (GameClock::requestTimeScaleFactor), so game time never runs back.
    void setTimeScaleFactor(float factor);
    // No save user (EditMode::on).
    bool editMode() const;

    // Property getters.
    float timeScale() const { return clock()->timeScale(); }
    float currentTime() const { return clock()->currentTime(); }
    // Puts the game clock at a time without running frames (component
    // tests); the next frame goes on from the real clock.
    void setCurrentTime(double time) { clock()->setCurrentTime(time); }
    // Likewise the frame's game-time step and the unscaled clock.
    void setDt(double dt) { clock()->setDt(dt); }
    void setRealTime(double time) { clock()->setRealTime(time); }
    void setTickTime(double time) { clock()->setTickTime(time); }
    float fps() const { return clock()->fps(); }

    double startTime() const { return m_startTime; }
    double lostTime() const { return m_lostTime; }
    double frozenTime() const { return m_frozenTime; }
    double realDt() const { return clock()->realDt(); }
    double realTime() const { return clock()->realTime(); }
    double dt() const { return clock()->dt(); }
    double tickTime() const { return clock()->tickTime(); }
    // Where the frame falls between the last two ticks, 0 to 1: what the
    // tick accumulator keeps after the frame's ticks, in ticks. The main loop
    // sets it after its ticks; tools that run ticks themselves set it too.
    double tickFraction() const { return clock()->tickFraction(); }
    void setTickFraction(double fraction) { clock()->setTickFraction(fraction); }
    double tickAccumulator() const { return m_tickAccumulator; }
    uint32_t tickCount() const { return clock()->tickCount(); }
    double effectiveTimeScale() const { return clock()->effectiveTimeScale(); }
    float timeScaleFactor() const { return clock()->timeScaleFactor(); }
    bool paused() const { return clock()->paused(); }
    bool frozen() const { return clock()->frozen(); }

    // A level load begun inside a frame ends that frame after the input update.
    bool skipFrame() const { return MainLoop::skipFrame(); }
    void setSkipFrame(bool skip) { MainLoop::setSkipFrame(skip); }
    bool debugStageActive() const { return clock()->debugStageActive(); }
    void setDebugStageActive(bool on) { clock()->setDebugStageActive(on); }
    bool debugStageExtraActive() const { return clock()->debugStageExtraActive(); }
    void setDebugStageExtraActive(bool on) { clock()->setDebugStageExtraActive(on); }

    // Records one frame time in the fps ring.
    void updateFps(float sample);

    // Called with a label before every step of start-up, frame and shut-down
    // ("RenderManager::lock", "stage FrameDraw", ...), so tests can check
    // the order. Static, because shut-down outlives the object; kept by
    // MainLoop, where the layers below report their steps.
    using StepObserver = MainLoop::StepObserver;
    static void setStepObserver(StepObserver observer);
    // Reports one step to the observer; the level load reports its own.
    static void step(const char* label);

    // The frame's first step: the clocks from System::getTime(). Drawing
    // tests drive game time with it and an injected clock.
    void advanceClocks();

private:
    static GameClock* clock() { return the<GameClock>(); }
    static void runStage(UpdateStage::Enum stage);

    void runTicks();
    void updateFrozen(bool draw);
    void drawOrDiscard(bool draw);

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
    double m_tickAccumulator = 0;
    float m_fpsSamples[FPS_BUFFER_SIZE] = {};
    uint32_t m_fpsIndex = 0;
    float m_fpsSum = 0;
    bool m_afterFreeze = false;
};

} // namespace KRN
