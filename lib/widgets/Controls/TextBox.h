#pragma once

#include "widgets/Controls/Label.h"
#include "widgets/Events.h"

#include <cstddef>

namespace Widgets::Controls {

// A single-line editable text: typed, selected with mouse and keys, copied,
// cut and pasted through the system clipboard. The selection runs between
// the caret (cursor position) and the anchor (cursor end).
class TextBox : public Label {
public:
    explicit TextBox(Base* parent);

    void Render(Skin::Base* skin) override;
    // The caret shows the focus.
    void RenderFocus(Skin::Base*) override {}
    void OnMouseMoved(int x, int y, int dx, int dy) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;
    void OnLostKeyboardFocus() override;
    void OnKeyboardFocus() override;
    bool NeedsInputChars() override { return true; }
    bool OnChar(wchar_t chr) override;
    void OnPaste(Base* control) override;
    void OnCopy(Base* control) override;
    void OnCut(Base* control) override;
    void OnSelectAll(Base* control) override;
    bool OnKeyReturn(bool down) override;
    bool OnKeyBackspace(bool down) override;
    bool OnKeyDelete(bool down) override;
    bool OnKeyRight(bool down) override;
    bool OnKeyLeft(bool down) override;
    bool OnKeyHome(bool down) override;
    bool OnKeyEnd(bool down) override;
    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    bool OnKeyEscape(bool down) override;
    void AcceleratePressed() override;
    void Layout(Skin::Base* skin) override;
    void OnTextChanged() override;

    // Replaces the selection; stops after erasing it when the text is refused.
    virtual void InsertText(const String& text);
    virtual void DeleteText(size_t start, size_t count);
    virtual void RefreshCursorBounds();
    virtual void EraseSelection();
    virtual bool HasSelection();
    virtual String GetSelection();
    virtual void SetCursorPos(size_t pos);
    virtual void SetCursorEnd(size_t pos);
    virtual void SetSelectAllOnFocus(bool selectAll);
    // Scrolls the text sideways when the caret is within a tenth of the
    // width of either edge.
    virtual void MakeCaretVisible();
    virtual void OnEnter();
    virtual bool IsTextAllowed(const String&, int) { return true; }

    size_t GetCursorPos() const { return m_cursorPos; }
    size_t GetCursorEnd() const { return m_cursorEnd; }
    const Rect& GetCaretBounds() const { return m_caretBounds; }
    bool GetSelectAllOnFocus() const { return m_selectAllOnFocus; }

    Event::Caller onKeyboardFocus;
    Event::Caller onLostKeyboardFocus;
    Event::Caller onTextChanged;
    Event::Caller onReturnPressed;

protected:
    // The character position nearest to a canvas point.
    size_t ClosestCharacter(int x, int y);
    // Unless Shift is held the selection shrinks to the caret.
    void Collapse();

    size_t m_cursorPos = 0;
    size_t m_cursorEnd = 0;
    bool m_selectAllOnFocus = false;
    Rect m_caretBounds;
};

// Typing limited to a decimal number: digits, one point, a leading minus.
class TextBoxNumeric : public TextBox {
public:
    explicit TextBoxNumeric(Base* parent);

    // Each byte is checked against the text before the insertion, so one
    // insertion may bring several points.
    bool IsTextAllowed(const String& text, int position) override;
    // The leading number of the text, 0 when there is none.
    virtual float GetFloatFromText();
};

// Starts as eight zeros and takes anything.
class TextBoxHex : public TextBox {
public:
    explicit TextBoxHex(Base* parent);

    bool IsTextAllowed(const String&, int) override { return true; }
};

} // namespace Widgets::Controls
