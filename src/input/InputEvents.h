#pragma once

#include "core/Signal.h"

namespace KRN {

// The global input signals every listener connects to. Mouse coordinates are
// window pixels with the origin at the bottom-left corner; wheel deltas are
// multiplied by 1,000,000. The key, mouse-button, gamepad-button and
// acceleration signals arrive with the input vocabulary (key codes, buttons,
// vectors).
struct InputEvents {
    static inline Signal0<void> OnMouseEntered;
    static inline Signal0<void> OnMouseLeft;
    static inline Signal1<void, int> OnMouseWheel;
    static inline Signal2<void, int, int> OnMouseWheelXY;
    static inline Signal2<void, unsigned, unsigned> OnMouseMoved;
    static inline Signal1<void, unsigned> OnTextInput;
    // The window was closed: the application ends its loop.
    static inline Signal0<void> OnCloseWindow;
    // The application ends its loop; the game-state manager saves.
    static inline Signal0<void> OnQuit;
    static inline Signal0<void> OnLostFocus;
    static inline Signal0<void> OnGainedFocus;
    static inline Signal2<void, unsigned, unsigned> OnResize;
    static inline Signal0<void> OnWillResignActive;
    static inline Signal0<void> OnWillBecomeActive;
    static inline Signal3<void, unsigned, unsigned, unsigned char> OnTouchBegan;
    static inline Signal3<void, unsigned, unsigned, unsigned char> OnTouchMoved;
    static inline Signal3<void, unsigned, unsigned, unsigned char> OnTouchEnded;
    static inline Signal1<void, unsigned char> OnTouchCancelled;
};

} // namespace KRN
