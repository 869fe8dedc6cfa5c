#pragma once

#include "base/Signal.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

#include <type_traits>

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
        eachViewSignal<View>([view](auto& signal, auto handler) {
            signal.template connectMethod<View, decltype(handler)::value>(view);
        });
    }
    // Drops the view from the signals connectView binds.
    template <class View>
    static void disconnectView(View* view)
    {
        eachViewSignal<View>([view](auto& signal, auto) { signal.disconnect(view); });
    }

private:
    template <auto Method>
    using Handler = std::integral_constant<decltype(Method), Method>;

    // The one list of what a view takes, each signal with its handler: what
    // connectView binds is what disconnectView drops.
    template <class View, class Visit>
    static void eachViewSignal(Visit&& visit)
    {
        visit(OnMouseEntered, Handler<&View::onMouseEntered>());
        visit(OnMouseLeft, Handler<&View::onMouseLeft>());
        visit(OnMouseWheel, Handler<&View::onMouseWheel>());
        visit(OnMouseDown, Handler<&View::onMouseDown>());
        visit(OnMouseDoubleDown, Handler<&View::onMouseDoubleDown>());
        visit(OnMouseUp, Handler<&View::onMouseUp>());
        visit(OnMouseMoved, Handler<&View::onMouseMoved>());
        visit(OnTouchBegan, Handler<&View::onTouchBegan>());
        visit(OnTouchEnded, Handler<&View::onTouchEnded>());
        visit(OnTouchMoved, Handler<&View::onTouchMoved>());
        visit(OnKeyPressed, Handler<&View::onKeyPressed>());
        visit(OnKeyReleased, Handler<&View::onKeyReleased>());
        visit(OnLostFocus, Handler<&View::onLostFocus>());
    }
};

} // namespace KRN
