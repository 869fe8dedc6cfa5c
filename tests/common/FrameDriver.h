#pragma once

// Frames of the game's own loop (Korrin::frame) for the fixtures that play
// a level: yards, demos, levels and the editor. The wall clock the loop
// reads is a fake one that steps 1/60 s a frame, so game, tick and real time
// move as in the game at 60 frames a second, and every run plays the same
// frames.
namespace KRN::Test {

class FrameDriver {
public:
    static constexpr double FRAME_DURATION = 1.0 / 60.0;

    // The clocks start afresh on the fake clock, as start-up starts them
    // once the first level has loaded; the frames after go on from there.
    static void restart();
    // One frame of the loop; drawn only with `draw`. A frame with no clocks
    // started (none since the last stop) starts them first.
    static void frame(bool draw = false);
    // One frame that took `seconds` of the wall clock, as a loaded machine
    // gives them (1/30 s, 1/120 s): the loop runs as many ticks as that
    // time holds, and the input is read once.
    static void frame(double seconds, bool draw = false);
    static void frames(int count);
    // The loop's wall clock is the real one again; the next frame starts
    // the clocks afresh.
    static void stop();
    // The fake wall clock's time.
    static double now();
};

} // namespace KRN::Test
