#pragma once

#include "widgets/Structures.h"

namespace Widgets {

namespace Controls {
class Canvas;
}

// The toolkit's key codes. Command is a second control modifier.
namespace Key {
enum {
    Invalid = 0,
    Return,
    Backspace,
    Delete,
    Left,
    Right,
    Shift,
    Tab,
    Space,
    Home,
    End,
    Control,
    Up,
    Down,
    Escape,
    Alt,
    Command,
    Count
};
}

// The key and mouse state and the routing of input to controls through
// HoveredControl, KeyboardFocus and MouseFocus. A held key gives one press:
// no repeats are made.
namespace Input {

struct KeyState {
    bool KeyState[Key::Count] = {};
    bool LeftMouseDown = false;
    bool RightMouseDown = false;
};

extern KeyState KeyData;
// The last pointer position, in canvas coordinates.
extern Point MousePosition;
// The last press that counted as a single click, and its time per button 0-4.
extern Point g_pntLastClickPos;
extern float g_fLastClickTime[5];

bool IsKeyDown(int key);
bool IsLeftMouseDown();
bool IsRightMouseDown();
Point GetMousePosition();
// Control or Command.
bool IsControlDown();
bool IsShiftDown();

void OnMouseMoved(Controls::Canvas* canvas, int x, int y, int dx, int dy);
bool OnMouseClicked(Controls::Canvas* canvas, int button, bool down);
bool OnKeyEvent(Controls::Canvas* canvas, int key, bool down);
void OnMouseLeft(Controls::Canvas* canvas);
// Asks the keyboard focus, the mouse focus and then the whole tree.
bool HandleAccelerator(Controls::Canvas* canvas, wchar_t chr);
// Ctrl+A, C, V and X on the focused control.
bool DoSpecialKeys(Controls::Canvas* canvas, wchar_t chr);
// Drops a focus that can no longer be seen.
void OnCanvasThink(Controls::Canvas* canvas);

} // namespace Input

} // namespace Widgets
