#pragma once

namespace KRN {

// The operating system's request that the application end (what AppKit's
// terminate is elsewhere): SIGINT, SIGTERM or System::exit. The request only
// raises a flag; the window event pump hands it to the application inside a
// frame, which ends the main loop so that shut-down runs in order.
namespace QuitRequest {
// Routes SIGINT and SIGTERM to request(), every time: shells, `timeout` and
// service managers signal a whole process group, so one quit often arrives
// twice, and each only asks to quit (shut-down runs once, in order).
void installSignalHandlers();
// Async-signal-safe.
void request();
bool pending();
// Returns whether a request was pending and clears it.
bool take();
} // namespace QuitRequest

} // namespace KRN
