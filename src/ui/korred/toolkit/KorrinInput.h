#pragma once

#include "platform/window/InputCodes.h"

namespace Widgets {

namespace Controls {
class Canvas;
}

namespace Input {

// Feeds the engine's input signals into one toolkit canvas while it is
// switched on: the vertical axis flipped (the engine counts y from the
// window's bottom, the toolkit from its top), engine keys translated into
// the toolkit's, text, wheel and size passed on. It decides nothing about
// who gets an event: the editor's manager asks the GUI root for that, so
// the canvas sees every event whether the scene sees it too or not.
class KorrinInput {
public:
    explicit KorrinInput(Controls::Canvas* canvas) : m_canvas(canvas) {}
    // The signals are process-wide: nothing may stay bound to a freed adapter.
    ~KorrinInput();
    KorrinInput(const KorrinInput&) = delete;
    KorrinInput& operator=(const KorrinInput&) = delete;

    // Connects to or disconnects from the engine's input signals.
    void SetActive(bool on);
    bool IsActive() const { return m_active; }

    void onMouseMoved(unsigned x, unsigned y);
    void onMouseDown(unsigned x, unsigned y, KRN::Mouse::Button button);
    // The toolkit tells double clicks from two presses itself: the button only.
    void onMouseDoubleDown(unsigned x, unsigned y, KRN::Mouse::Button button);
    void onMouseUp(unsigned x, unsigned y, KRN::Mouse::Button button);
    // The touch id stands for the button.
    void onTouchBegan(unsigned x, unsigned y, unsigned char id);
    void onTouchEnded(unsigned x, unsigned y, unsigned char id);
    void onTouchMoved(unsigned x, unsigned y, unsigned char id);
    void onMouseWheel(int delta);
    void onMouseLeft();
    void onMouseEntered() {}
    void onKeyPressed(KRN::Key::Code code, bool alt, bool ctrl, bool shift);
    void onKeyReleased(KRN::Key::Code code, bool alt, bool ctrl, bool shift);
    // Unchanged: Control with a letter comes as 1 to 26, which the canvas
    // turns back into the letter.
    void onTextInput(unsigned character);
    void onResize(unsigned width, unsigned height);
    // Alt, Control and Shift are let go, whatever was held.
    void onLostFocus();

    // The toolkit's key for an engine key that is no modifier; Invalid for
    // every key the table does not name (characters come as text).
    static int ToolkitKey(KRN::Key::Code code);

    int LastX() const { return m_lastX; }
    int LastY() const { return m_lastY; }

private:
    void Key(KRN::Key::Code code, bool alt, bool ctrl, bool shift, bool down);
    void Position(unsigned x, unsigned y);
    void Connect(bool on);

    Controls::Canvas* m_canvas;
    int m_lastX = 0;
    int m_lastY = 0;
    bool m_active = false;
};

} // namespace Input

} // namespace Widgets
