#pragma once

#include <functional>

namespace KRN {

// The application's main loop as the layers below the application reach it:
// whether it runs on, the labels of its steps, the early end of a frame in
// which a level load began, and the application's pause. The application
// object keeps its own calls and forwards them here.
class MainLoop {
public:
    // The main loop runs while this is true (from program start). Clearing
    // it quits: the loop ends after the current frame.
    static bool running() { return _running; }
    static void setRunning(bool running) { _running = running; }

    // Called with a label before every step of start-up, frame and shut-down
    // ("RenderManager::lock", "stage FrameDraw", ...), so tests can check
    // the order.
    using StepObserver = std::function<void(const char* step)>;
    static void setStepObserver(StepObserver observer);
    static const StepObserver& stepObserver();
    // Reports one step to the observer, if there is one.
    static void step(const char* label);

    // A level load begun inside a frame ends that frame after the input update.
    static bool skipFrame() { return _skipFrame; }
    static void setSkipFrame(bool skip) { _skipFrame = skip; }

    // The application's pause: a change goes to the game clock and the game
    // hears of it ("pauseToggled", the application object as payload). The
    // application installs it at start-up; without it the clock alone changes.
    using PauseSetter = void (*)(bool paused);
    static void setPaused(bool paused);
    // Replaces the setter (null for none) and returns the one before.
    static PauseSetter setPauseSetter(PauseSetter setter);

private:
    static inline bool _running = true;
    static inline bool _skipFrame = false;
};

} // namespace KRN
