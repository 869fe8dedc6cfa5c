#pragma once

#include <cstdint>

namespace KRN {

// The input vocabulary. The values are those of the enums "Keys" (76),
// "MouseButton" (75), "JoyButton" (73), "JoyAxis" (74) and "ControllerType"
// (59) of the enum registry, which data and configuration name by label.

namespace Key {
enum Code : int32_t {
    BACKSPACE = 8,
    TAB = 9,
    RETURN = 13,
    ESCAPE = 27,
    SPACE = 32,
    HASH = 35,
    PLUS = 43,
    COMMA = 44,
    MINUS = 45,
    DOT = 46,
    NUM0 = 48, NUM1, NUM2, NUM3, NUM4, NUM5, NUM6, NUM7, NUM8, NUM9,
    // The lower-case character codes.
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    DEL = 127,
    UP = 273,
    DOWN = 274,
    RIGHT = 275,
    LEFT = 276,
    INS = 277,
    HOME = 278,
    END = 279,
    PAGE_UP = 280,
    PAGE_DOWN = 281,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
    LALT = 297,
    LCTRL = 298,
    LSHFT = 299,
    RALT = 300,
    RCTRL = 301,
    RSHFT = 302,
    LBRACKET = 303,
    RBRACKET = 304,
    // Codes from here on have no entry in the key table and are never held.
    NONE = 305,
    ANY = 9999,
};
// Entries of the key table: codes 0 to 304.
inline constexpr unsigned Count = 305;
} // namespace Key

namespace Mouse {
enum Button : int32_t { Left = 0, Right = 1, Middle = 2, XButton1 = 3, XButton2 = 4, None = 5 };
inline constexpr unsigned Count = 5;
} // namespace Mouse

namespace Joy {
enum Button : int32_t {
    Select = 0,
    L3 = 1,
    R3 = 2,
    Start = 3,
    DpadUp = 4,
    DpadRight = 5,
    DpadDown = 6,
    DpadLeft = 7,
    L2 = 8,
    R2 = 9,
    L1 = 10,
    R1 = 11,
    Triangle = 12,
    Circle = 13,
    Cross = 14,
    Square = 15,
    PS = 16,
    None = 17,
};
// Buttons with a state: 0 to 16.
inline constexpr unsigned ButtonCount = 17;

enum Axis : int32_t {
    Lx = 0,
    Ly = 1,
    Rx = 2,
    Ry = 3,
    Unknown4 = 4, Unknown5, Unknown6, Unknown7, Unknown8, Unknown9,
    AxisDpadUp = 10,
    AxisDpadRight = 11,
    AxisDpadDown = 12,
    AxisDpadLeft = 13,
    AxisL2 = 14,
    AxisR2 = 15,
    AxisL1 = 16,
    AxisR1 = 17,
    AxisTriangle = 18,
    AxisCircle = 19,
    AxisCross = 20,
    AxisSquare = 21,
    AccX = 38,
    AccY = 40,
    AccXZ = 42,
    AxisNone = 43,
};
} // namespace Joy

namespace Controller {
enum Type : int32_t {
    GamePad = 0,
    WiiRemoteCore = 1,
    WiiRemoteNunchuk = 2,
    WiiRemoteClassicController = 3,
    WiiProController = 4,
    WiiUGamePad = 5,
    iPhone = 6,
    None = 7,
};
} // namespace Controller

} // namespace KRN
