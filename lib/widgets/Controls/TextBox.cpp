/*
 * Edits a line of text around two positions: m_cursorPos is the caret and m_cursorEnd the other
 * end of the selection, and nothing is selected when they are equal. Keys, typing and the
 * clipboard change the text through InsertText and DeleteText, while OnTextChanged keeps both
 * positions inside it. Moves of the caret lead to RefreshCursorBounds, which scrolls the text and
 * works out the one rectangle that Render draws. The numeric box narrows what may be inserted by
 * overriding IsTextAllowed.
 */
#include "widgets/Controls/TextBox.h"

#include "widgets/InputHandler.h"
#include "widgets/Platform.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"
#include "widgets/Utility.h"

#include <algorithm>
#include <cstdlib>

namespace Widgets::Controls {

TextBox::TextBox(Base* parent) : Label(parent)
{
    SetSize(200, 20);
    SetMouseInputEnabled(true);
    SetKeyboardInputEnabled(true);
    SetAlignment(Pos::Left | Pos::CenterV);
    SetTextPadding(Margin(2, 2, 4, 4));
    SetCursor(CursorType::Beam);
    SetTextColor(Color(50, 50, 50, 255));
    SetTabable(true);
    AddAccelerator("Ctrl + c", &TextBox::OnCopy, this);
    AddAccelerator("Ctrl + x", &TextBox::OnCut, this);
    AddAccelerator("Ctrl + v", &TextBox::OnPaste, this);
    AddAccelerator("Ctrl + a", &TextBox::OnSelectAll, this);
}

// Editing

bool TextBox::HasSelection() { return m_cursorPos != m_cursorEnd; }

String TextBox::GetSelection()
{
    if (!HasSelection())
        return String();
    const String& text = GetText();
    // The caret may lie on either side of the other end, so the lower one is the start. In
    // "hello", a caret at 4 and an end at 1 give 3 characters from 1: "ell".
    const size_t start = std::min(m_cursorPos, m_cursorEnd);
    if (start >= text.size())
        return String();
    return text.substr(start, std::max(m_cursorPos, m_cursorEnd) - start);
}

void TextBox::EraseSelection()
{
    const size_t start = std::min(m_cursorPos, m_cursorEnd);
    DeleteText(start, std::max(m_cursorPos, m_cursorEnd) - start);
}

void TextBox::InsertText(const String& text)
{
    // The selection goes first, so IsTextAllowed judges the text that will really surround the
    // insertion: a point typed over a selected "1.5" is accepted by a numeric box.
    if (HasSelection())
        EraseSelection();
    // String::insert throws for a position past the end, so the caret is pulled back first.
    if (m_cursorPos > GetText().size())
        m_cursorPos = GetText().size();
    if (!IsTextAllowed(text, int(m_cursorPos)))
        return;
    String changed = GetText();
    changed.insert(m_cursorPos, text);
    SetText(changed, true);
    m_cursorPos += text.size();
    m_cursorEnd = m_cursorPos;
    RefreshCursorBounds();
}

void TextBox::DeleteText(size_t start, size_t count)
{
    // The caret moves back from where it was before the change: the change
    // itself pulls it inside the shorter text, and taking the count off that
    // would put it before the start, or below zero.
    const size_t caret = m_cursorPos;
    String changed = GetText();
    if (start < changed.size())
        changed.erase(start, std::min(changed.size() - start, count));
    SetText(changed, true);
    // Only characters removed before the caret move it. With start 2 and count 3, a caret at 5
    // goes to 2, and one at 3 also goes to 2, as just one character before it went. A caret at the
    // start stays, as with the Delete key.
    if (caret > start)
        SetCursorPos(caret - std::min(count, caret - start));
    SetCursorEnd(m_cursorPos);
}

void TextBox::SetCursorPos(size_t pos)
{
    if (m_cursorPos == pos)
        return;
    // The position is not checked against the text here; callers pass one that lies inside it.
    m_cursorPos = pos;
    RefreshCursorBounds();
}

void TextBox::SetCursorEnd(size_t pos)
{
    if (m_cursorEnd == pos)
        return;
    m_cursorEnd = pos;
    RefreshCursorBounds();
}

void TextBox::SetSelectAllOnFocus(bool selectAll)
{
    m_selectAllOnFocus = selectAll;
    if (selectAll)
        OnSelectAll(this);
}

void TextBox::OnTextChanged()
{
    // Both positions are brought inside the new text before the handlers run, so a handler that
    // asks for the selection gets valid ends.
    const size_t length = GetText().size();
    m_cursorPos = std::min(m_cursorPos, length);
    m_cursorEnd = std::min(m_cursorEnd, length);
    onTextChanged.Call(this);
}

bool TextBox::OnChar(wchar_t chr)
{
    // Tab moves the focus; it is never typed.
    if (chr == L'\t')
        return false;
    InsertText(Utility::UnicodeToString(UnicodeString(1, chr)));
    return true;
}

// Clipboard

void TextBox::OnSelectAll(Base*)
{
    // The caret takes the end of the text and the other end takes 0, so Shift with Left then gives
    // up the last character first.
    m_cursorEnd = 0;
    m_cursorPos = GetText().size();
    RefreshCursorBounds();
}

void TextBox::OnCopy(Base*)
{
    // Without a selection the clipboard keeps what it had.
    if (!HasSelection() || !HasFocus())
        return;
    Platform::SetClipboardText(GetSelection());
}

void TextBox::OnCut(Base* control)
{
    // The accelerator reaches every box in the tree, focused or not: only
    // the focused one may cut, or text would be erased without a copy.
    if (!HasFocus())
        return;
    OnCopy(control);
    EraseSelection();
}

void TextBox::OnPaste(Base*)
{
    if (!HasFocus())
        return;
    EraseSelection();
    InsertText(Platform::GetClipboardText());
    OnTextChanged();
}

// Focus

void TextBox::OnKeyboardFocus() { onKeyboardFocus.Call(this); }

void TextBox::OnLostKeyboardFocus() { onLostKeyboardFocus.Call(this); }

void TextBox::OnEnter() { onReturnPressed.Call(this); }

void TextBox::AcceleratePressed()
{
    Focus();
    if (m_selectAllOnFocus)
        OnSelectAll(this);
}

// Keys

void TextBox::Collapse()
{
    // Without Shift the other end joins the caret and the selection is gone; with Shift it stays
    // behind, and the selection stretches from it to the caret.
    if (!Input::IsShiftDown())
        SetCursorEnd(m_cursorPos);
    RefreshCursorBounds();
}

bool TextBox::OnKeyReturn(bool down)
{
    // The press is only swallowed; the handlers run on the release.
    if (down)
        return true;
    OnEnter();
    // The handlers may have moved the focus on already.
    if (HasFocus())
        Blur();
    return true;
}

bool TextBox::OnKeyEscape(bool down)
{
    if (!down && HasFocus())
        Blur();
    return true;
}

bool TextBox::OnKeyBackspace(bool down)
{
    if (!down)
        return true;
    if (HasSelection())
        EraseSelection();
    else if (m_cursorPos > 0)
        DeleteText(m_cursorPos - 1, 1);
    return true;
}

bool TextBox::OnKeyDelete(bool down)
{
    if (!down)
        return true;
    if (HasSelection())
        EraseSelection();
    else if (m_cursorPos < GetText().size())
        DeleteText(m_cursorPos, 1);
    return true;
}

bool TextBox::OnKeyLeft(bool down)
{
    if (!down)
        return true;
    // A selection does not change the step: with the caret at 3 and the other end at 1, Left goes
    // to 2, and Collapse then brings the other end there too.
    if (m_cursorPos > 0)
        SetCursorPos(m_cursorPos - 1);
    Collapse();
    return true;
}

bool TextBox::OnKeyRight(bool down)
{
    if (!down)
        return true;
    if (m_cursorPos < GetText().size())
        SetCursorPos(m_cursorPos + 1);
    Collapse();
    return true;
}

bool TextBox::OnKeyHome(bool down)
{
    if (!down)
        return true;
    SetCursorPos(0);
    Collapse();
    return true;
}

bool TextBox::OnKeyEnd(bool down)
{
    if (!down)
        return true;
    SetCursorPos(GetText().size());
    Collapse();
    return true;
}

bool TextBox::OnKeyUp(bool down)
{
    if (!down)
        return true;
    // Only with Shift does Up act as Home, selecting back to the start; otherwise false is
    // returned and the caret stays. OnKeyDown does the same with End.
    if (!Input::IsShiftDown())
        return false;
    return OnKeyHome(down);
}

bool TextBox::OnKeyDown(bool down)
{
    if (!down)
        return true;
    if (!Input::IsShiftDown())
        return false;
    return OnKeyEnd(down);
}

// Mouse

size_t TextBox::ClosestCharacter(int x, int y)
{
    // Converting to the text's own coordinates takes in how far the text has been scrolled inside
    // the box.
    return m_text->GetClosestCharacter(m_text->CanvasPosToLocal(Point(x, y)));
}

void TextBox::OnMouseClickLeft(int x, int y, bool down)
{
    if (down) {
        // In this mode a press does not take MouseFocus, so neither moving nor releasing the mouse
        // disturbs the full selection.
        if (m_selectAllOnFocus) {
            OnSelectAll(this);
            return;
        }
        const size_t at = ClosestCharacter(x, y);
        SetCursorPos(at);
        // With Shift the other end stays where it was, so the click extends the selection.
        if (!Input::IsShiftDown())
            SetCursorEnd(at);
        // Held until the release, so a drag keeps selecting outside the box.
        MouseFocus = this;
        return;
    }
    if (MouseFocus == this) {
        SetCursorPos(ClosestCharacter(x, y));
        MouseFocus = nullptr;
    }
}

void TextBox::OnMouseMoved(int x, int y, int, int)
{
    if (MouseFocus == this)
        SetCursorPos(ClosestCharacter(x, y));
}

void TextBox::OnMouseDoubleClickLeft(int, int) { OnSelectAll(this); }

// Layout and drawing

void TextBox::Layout(Skin::Base* skin)
{
    Label::Layout(skin);
    RefreshCursorBounds();
}

void TextBox::MakeCaretVisible()
{
    const Point p = m_text->GetCharacterPosition(m_cursorPos);
    const int caretX = m_text->X() + p.x;
    // Nothing scrolls while the caret is in the middle four fifths: between 20 and 180 in a box
    // 200 wide.
    if (float(caretX) > 0.1f * float(Width()) && float(caretX) < 0.9f * float(Width()))
        return;
    // The caret goes to the middle, but neither end of the text leaves a gap.
    int x = int(0.5f * float(Width()) - float(p.x));
    // The order of these two checks matters. In a box 200 wide with a right padding of 4, a text
    // 50 wide is first pushed right to 146, and the left check then brings it back to the left
    // padding. A text 400 wide with the caret at 390 would be placed at -290, leaving a gap, so it
    // goes to -204.
    if (x + m_text->Width() < Width() - m_textPadding.right)
        x = Width() - m_text->Width() - m_textPadding.right;
    if (x > m_textPadding.left)
        x = m_textPadding.left;
    m_text->SetPos(x, m_text->Y());
}

void TextBox::RefreshCursorBounds()
{
    // Scrolling comes first, because the rectangle has to match the place where the text ends up.
    MakeCaretVisible();
    const Point a = GetCharacterPosition(int(m_cursorPos));
    const Point b = GetCharacterPosition(int(m_cursorEnd));
    m_caretBounds.x = std::min(a.x, b.x) - 1;
    m_caretBounds.y = m_text->Y() - 1;
    // Starting one pixel early gives a bare caret a width of exactly 1, which Render tests for.
    // Both ends at 50 give x 49 and width 1; ends at 50 and 80 give x 49 and width 31.
    m_caretBounds.w = std::max(a.x, b.x) - m_caretBounds.x;
    m_caretBounds.h = m_text->Height() + 2;
    Redraw();
}

void TextBox::Render(Skin::Base* skin)
{
    if (!skin)
        return;
    if (ShouldDrawBackground())
        skin->DrawTextBox(this);
    Renderer::Base* render = skin->GetRender();
    if (!HasFocus() || !render)
        return;
    // One rectangle is the caret or the selection; the text draws over it.
    if (m_caretBounds.w == 1)
        render->SetDrawColor(Color(255, 255, 255, 255));
    else
        render->SetDrawColor(Color(255, 137, 32, 200));
    render->DrawFilledRect(m_caretBounds);
}

// Numbers

TextBoxNumeric::TextBoxNumeric(Base* parent) : TextBox(parent) { SetText("0", true); }

// One refused character refuses the whole insertion, so "12a" adds nothing. A minus passes only as
// the first character inserted at position 0 of a text without one, and a point only while the
// text has none.
bool TextBoxNumeric::IsTextAllowed(const String& text, int position)
{
    const String& current = GetText();
    const bool hasPoint = current.find('.') != String::npos;
    const bool hasMinus = current.find('-') != String::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.' && !hasPoint)
            continue;
        if (c == '-' && i == 0 && position == 0 && !hasMinus)
            continue;
        return false;
    }
    return true;
}

// atof gives 0 for text that does not start with a number, such as an empty box or a lone minus.
float TextBoxNumeric::GetFloatFromText() { return float(std::atof(GetText().c_str())); }

TextBoxHex::TextBoxHex(Base* parent) : TextBox(parent) { SetText("00000000", true); }

} // namespace Widgets::Controls
