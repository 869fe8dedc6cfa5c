#pragma once

namespace KRN::AudioRealTime {

// The application's real time in seconds (wall clock since start-up less
// frozen time, taken at the frame's start), as the sound components use it
// for intervals and fades. Tests replace the source to step it themselves;
// null restores the application's.
double now();
using Source = double (*)();
void setSource(Source source);

// The frame's game time step (time scale times the clamped real step; 0
// while paused), as music fades use it. Replaceable like now().
double gameStep();
void setStepSource(Source source);

} // namespace KRN::AudioRealTime
