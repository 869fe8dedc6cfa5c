#pragma once

namespace Widgets {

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

} // namespace Widgets
