#pragma once

namespace KRN {

// The update stages a component class registers for, as bits. The main loop
// fixes when each runs: the Tick stages once per fixed tick (the physics step
// between TickLogic and TickPostPhysics), the others once per frame.
namespace UpdateStage {
enum Enum : unsigned {
    TickFirst = 1u << 0,
    TickEarly = 1u << 1,
    TickControl = 1u << 2,
    TickLogic = 1u << 3,
    TickPostPhysics = 1u << 4,
    FrameLogic = 1u << 5,
    FrameSimulate = 1u << 6,
    FrameAffect = 1u << 7,
    FrameInterpolate = 1u << 8,
    FrameAnimate = 1u << 9,
    FrameAnimateLate = 1u << 10,
    FrameDraw = 1u << 11,
    FrameDrawLate = 1u << 12,
    DebugDraw = 1u << 13,
    DebugDrawExtra = 1u << 14,
    PostDraw = 1u << 15,
    PostSound = 1u << 16,
};

// The stage's name ("TickFirst"), or "" for a value that is not one stage.
const char* name(Enum stage);
} // namespace UpdateStage

// The initialisation stages a component goes through; never backwards.
namespace InitStage {
enum Enum : unsigned {
    Allocated = 0,
    DefApplied = 1,
    Created = 2,
    SceneLoaded = 3,
    LevelStarted = 4,
};
} // namespace InitStage

} // namespace KRN
