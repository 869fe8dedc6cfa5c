#pragma once

namespace Widgets {

// Mouse cursor shapes a control asks for; codes above Forbidden show the arrow.
namespace CursorType {
enum : unsigned char {
    Normal = 0,
    Beam,
    Crosshair,
    ClosedHand,
    OpenHand,
    PointingHand,
    SizeLeft,
    SizeRight,
    SizeLeftRight,
    SizeUpDown,
    SizeUp,
    SizeDown,
    SizeAll,
    Disappearing,
    Forbidden,
};
}

namespace Platform {

// Remembers the cursor shape the toolkit asked for last; the window shows it
// once the engine renderer is there.
void SetCursor(unsigned char cursor);
unsigned char GetCursor();

// Seconds of real time since the toolkit first read the clock: double clicks
// and animations must not stretch with the processor load.
float GetTimeInSeconds();

} // namespace Platform

} // namespace Widgets
