#pragma once

#include "platform/window/CursorShape.h"
#include "widgets/Events.h"
#include "widgets/Structures.h"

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

// The system cursor that stands for a toolkit cursor code.
KRN::CursorShape CursorShapeFor(unsigned char cursor);

// Shows the cursor of that code over the window (nothing changes on screen
// without one) and remembers the code.
void SetCursor(unsigned char cursor);
unsigned char GetCursor();
// Hides the cursor until the mouse next moves; false shows it again.
void SetCursorHidden(bool hidden);

// Seconds of real time since the toolkit first read the clock: double clicks
// and animations must not stretch with the processor load.
float GetTimeInSeconds();

// The system clipboard's plain text; empty when it holds none.
String GetClipboardText();
// False for an empty text, which leaves the clipboard as it is.
bool SetClipboardText(const String& text);

// The toolkit has no file dialogs: both answer false and call nothing.
bool FileOpen(const String& title, const String& startPath, const String& extension, Event::Handler* handler,
              Event::Handler::Function callback);
bool FileSave(const String& title, const String& startPath, const String& extension, Event::Handler* handler,
              Event::Handler::Function callback);

} // namespace Platform

} // namespace Widgets
