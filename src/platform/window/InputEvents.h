#pragma once

#include "base/Signal.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

namespace KRN {

// The global input signals every listener connects to. Mouse coordinates are
// window pixels with the origin at the bottom-left corner; a wheel delta is
// 8,000,000 a notch (the event source's WheelScale). Key signals carry the
// key and the modifier flags in the order alt, control, shift.
struct InputEvents {
    static inline Signal0<void> OnMouseEntered;
    static inline Signal0<void> OnMouseLeft;
    // The vertical delta; only when it is not 0.
    static inline Signal1<void, int> OnMouseWheel;
    // Horizontal, then vertical.
    static inline Signal2<void, int, int> OnMouseWheelXY;
    static inline Signal2<void, unsigned, unsigned> OnMouseMoved;
    static inline Signal3<void, unsigned, unsigned, Mouse::Button> OnMouseDown;
    static inline Signal3<void, unsigned, unsigned, Mouse::Button> OnMouseUp;
    // A second press of the same button within 0.5 s and 3 pixels, in place of OnMouseDown.
    static inline Signal3<void, unsigned, unsigned, Mouse::Button> OnMouseDoubleDown;
    // Pad slot and button.
    static inline Signal2<void, unsigned, Joy::Button> OnGamepadButtonPressed;
    static inline Signal2<void, unsigned, Joy::Button> OnGamepadButtonReleased;
    // A release 0.1 to 3 seconds after the press.
    static inline Signal2<void, unsigned, Joy::Button> OnGamepadButtonReleasedWithDuration;
    // On the first press only.
    static inline Signal4<void, Key::Code, bool, bool, bool> OnKeyDown;
    static inline Signal4<void, Key::Code, bool, bool, bool> OnKeyUp;
    // On every press, auto-repeat included.
    static inline Signal4<void, Key::Code, bool, bool, bool> OnKeyPressed;
    static inline Signal4<void, Key::Code, bool, bool, bool> OnKeyReleased;
    // A 32-bit character.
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
    // The motion sensor of a pad: its slot and the mean of its last samples.
    static inline Signal2<void, unsigned, V3f> OnAcceleration;

    // Binds a view of its own (the editor's manager, the editor's toolkit
    // input) to what it takes while it is shown: the mouse, the touches, the
    // pressed and released keys and the loss of focus (not text, size or the
    // game's key-down and key-up). The handlers are named after their
    // signals. A second connect binds nothing more.
    template <class View>
    static void connectView(View* view)
    {
        OnMouseEntered.connectMethod<View, &View::onMouseEntered>(view);
        OnMouseLeft.connectMethod<View, &View::onMouseLeft>(view);
        OnMouseWheel.connectMethod<View, &View::onMouseWheel>(view);
        OnMouseDown.connectMethod<View, &View::onMouseDown>(view);
        OnMouseDoubleDown.connectMethod<View, &View::onMouseDoubleDown>(view);
        OnMouseUp.connectMethod<View, &View::onMouseUp>(view);
        OnMouseMoved.connectMethod<View, &View::onMouseMoved>(view);
        OnTouchBegan.connectMethod<View, &View::onTouchBegan>(view);
        OnTouchEnded.connectMethod<View, &View::onTouchEnded>(view);
        OnTouchMoved.connectMethod<View, &View::onTouchMoved>(view);
        OnKeyPressed.connectMethod<View, &View::onKeyPressed>(view);
        OnKeyReleased.connectMethod<View, &View::onKeyReleased>(view);
        OnLostFocus.connectMethod<View, &View::onLostFocus>(view);
    }
    // Drops a listener from the signals connectView binds.
    static void disconnectView(const void* listener)
    {
        OnKeyPressed.disconnect(listener);
        OnKeyReleased.disconnect(listener);
        OnMouseEntered.disconnect(listener);
        OnMouseLeft.disconnect(listener);
        OnMouseWheel.disconnect(listener);
        OnMouseDown.disconnect(listener);
        OnMouseDoubleDown.disconnect(listener);
        OnMouseUp.disconnect(listener);
        OnMouseMoved.disconnect(listener);
        OnTouchBegan.disconnect(listener);
        OnTouchEnded.disconnect(listener);
        OnTouchMoved.disconnect(listener);
        OnLostFocus.disconnect(listener);
    }
};

} // namespace KRN
