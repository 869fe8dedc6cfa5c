/*
 * Receives engine input and passes it at once to one canvas. SetActive binds and unbinds the
 * handlers through Connect. Moves and presses go through Position, which flips y and remembers the
 * last point; key events go through Key, which separates modifiers from other keys. The canvas
 * pointer is used without a check, so it must be valid whenever an event can arrive.
 */
#include "ui/korred/toolkit/KorrinInput.h"

#include "platform/window/InputEvents.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/InputHandler.h"

namespace Widgets::Input {

using KRN::InputEvents;

// Disconnects whether or not the adapter was ever switched on.
KorrinInput::~KorrinInput() { Connect(false); }

void KorrinInput::SetActive(bool on)
{
    m_active = on;
    Connect(on);
}

void KorrinInput::Connect(bool on)
{
    if (on) {
        // Connecting twice binds once.
        InputEvents::connectView(this);
        InputEvents::OnTextInput.connectMethod<KorrinInput, &KorrinInput::onTextInput>(this);
        InputEvents::OnResize.connectMethod<KorrinInput, &KorrinInput::onResize>(this);
        return;
    }
    // Mirrors the branch above: a signal bound there has to be released here, or it would keep
    // calling a switched off adapter.
    InputEvents::disconnectView(this);
    InputEvents::OnTextInput.disconnect(this);
    InputEvents::OnResize.disconnect(this);
}

void KorrinInput::Position(unsigned x, unsigned y)
{
    const int cx = int(x);
    // With a canvas 600 high, an engine y of 0 becomes 600 and 600 becomes 0.
    const int cy = m_canvas->Height() - int(y);
    // The movement is measured against the previous point, so the last position may be updated
    // only after this call. The first move is measured from 0, 0.
    m_canvas->InputMouseMoved(cx, cy, cx - m_lastX, cy - m_lastY);
    m_lastX = cx;
    m_lastY = cy;
}

void KorrinInput::onMouseMoved(unsigned x, unsigned y) { Position(x, y); }

void KorrinInput::onMouseDown(unsigned x, unsigned y, KRN::Mouse::Button button)
{
    // The move goes first so that the press lands at its own point, even when no move came before
    // it, as with a touch.
    Position(x, y);
    m_canvas->InputMouseButton(int(button), true);
}

void KorrinInput::onMouseDoubleDown(unsigned, unsigned, KRN::Mouse::Button button)
{
    m_canvas->InputMouseButton(int(button), true);
}

void KorrinInput::onMouseUp(unsigned, unsigned, KRN::Mouse::Button button)
{
    // The position is not used: the release counts where the last move or press left the pointer.
    m_canvas->InputMouseButton(int(button), false);
}

// Touch 1 reaches the canvas as button 1, at the place of the touch.
void KorrinInput::onTouchBegan(unsigned x, unsigned y, unsigned char id) { onMouseDown(x, y, KRN::Mouse::Button(id)); }

void KorrinInput::onTouchEnded(unsigned x, unsigned y, unsigned char id) { onMouseUp(x, y, KRN::Mouse::Button(id)); }

void KorrinInput::onTouchMoved(unsigned x, unsigned y, unsigned char) { Position(x, y); }

void KorrinInput::onMouseWheel(int delta) { m_canvas->InputMouseWheel(delta); }

void KorrinInput::onMouseLeft() { m_canvas->InputMouseLeft(); }

void KorrinInput::onKeyPressed(KRN::Key::Code code, bool alt, bool ctrl, bool shift)
{
    Key(code, alt, ctrl, shift, true);
}

void KorrinInput::onKeyReleased(KRN::Key::Code code, bool alt, bool ctrl, bool shift)
{
    Key(code, alt, ctrl, shift, false);
}

void KorrinInput::onTextInput(unsigned character) { m_canvas->InputCharacter(wchar_t(character)); }

void KorrinInput::onResize(unsigned width, unsigned height) { m_canvas->SetSize(int(width), int(height)); }

void KorrinInput::onLostFocus()
{
    // Once the focus is gone, the release of a held modifier may never arrive here, and the canvas
    // would go on treating it as down.
    m_canvas->InputKey(Widgets::Key::Alt, false);
    m_canvas->InputKey(Widgets::Key::Control, false);
    m_canvas->InputKey(Widgets::Key::Shift, false);
}

int KorrinInput::ToolkitKey(KRN::Key::Code code)
{
    namespace Key = Widgets::Key;
    switch (code) {
    case KRN::Key::BACKSPACE: return Key::Backspace;
    case KRN::Key::TAB: return Key::Tab;
    case KRN::Key::RETURN: return Key::Return;
    case KRN::Key::ESCAPE: return Key::Escape;
    case KRN::Key::SPACE: return Key::Space;
    case KRN::Key::DEL: return Key::Delete;
    case KRN::Key::UP: return Key::Up;
    case KRN::Key::DOWN: return Key::Down;
    case KRN::Key::RIGHT: return Key::Right;
    case KRN::Key::LEFT: return Key::Left;
    case KRN::Key::HOME: return Key::Home;
    case KRN::Key::END: return Key::End;
    // Key still forwards such a key, as Invalid.
    default: return Key::Invalid;
    }
}

void KorrinInput::Key(KRN::Key::Code code, bool alt, bool ctrl, bool shift, bool down)
{
    // Left and right modifiers are treated alike. Code 0 counts as a modifier too, so it sends
    // just the flagged ones, or nothing when no flag is set.
    const bool modifier = code == KRN::Key::LALT || code == KRN::Key::LCTRL || code == KRN::Key::LSHFT ||
                          code == KRN::Key::RALT || code == KRN::Key::RCTRL || code == KRN::Key::RSHFT ||
                          code == 0;
    if (!modifier) {
        m_canvas->InputKey(ToolkitKey(code), down);
        return;
    }
    // A modifier's own state comes from the flags its event carries; a key
    // held with a modifier sends only the key.
    if (alt)
        m_canvas->InputKey(Widgets::Key::Alt, down);
    // Each flag is tested by itself: an event with Control and Shift both set sends both, with the
    // same down value.
    if (ctrl)
        m_canvas->InputKey(Widgets::Key::Control, down);
    if (shift)
        m_canvas->InputKey(Widgets::Key::Shift, down);
}

} // namespace Widgets::Input
