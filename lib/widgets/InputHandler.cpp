#include "widgets/InputHandler.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/DragAndDrop.h"
#include "widgets/Platform.h"
#include "widgets/Utility.h"

namespace Widgets::Input {

KeyState KeyData;
Point MousePosition;
Point g_pntLastClickPos;
float g_fLastClickTime[5] = {};

namespace {

constexpr float DOUBLE_CLICK_SECONDS = 0.5f;

bool OnOtherCanvas(Controls::Base* control, Controls::Canvas* canvas) { return control->GetCanvas() != canvas; }

void UpdateHoveredControl(Controls::Canvas* canvas)
{
    Controls::Base* under = canvas->GetControlAt(MousePosition.x, MousePosition.y);
    Controls::Base* old = HoveredControl;
    Controls::Base* hovered = old;

    // A control holding the mouse stays hovered wherever the pointer is.
    if (MouseFocus && MouseFocus->GetCanvas() == canvas) {
        hovered = MouseFocus;
    } else if (under != old) {
        // The new control hears of it before the old one.
        if (under)
            under->OnMouseEnter();
        canvas->Redraw();
        hovered = under;
    }

    // The enter handler may have destroyed the old control, which then
    // cleared the pointer.
    if (hovered != old && old && HoveredControl == old) {
        old->OnMouseLeave();
        canvas->Redraw();
    }
    HoveredControl = hovered;
}

void FindKeyboardFocus(Controls::Base* control)
{
    for (Controls::Base* at = control; at; at = at->GetParent()) {
        if (!at->GetKeyboardInputEnabled())
            continue;
        // A child already focused keeps the focus.
        if (!KeyboardFocus || !at->IsChild(KeyboardFocus))
            at->Focus();
        return;
    }
}

} // namespace

bool IsKeyDown(int key) { return key >= 0 && key < Key::Count && KeyData.KeyState[key]; }

bool IsLeftMouseDown() { return KeyData.LeftMouseDown; }

bool IsRightMouseDown() { return KeyData.RightMouseDown; }

Point GetMousePosition() { return MousePosition; }

bool IsControlDown() { return IsKeyDown(Key::Control) || IsKeyDown(Key::Command); }

bool IsShiftDown() { return IsKeyDown(Key::Shift); }

void OnMouseMoved(Controls::Canvas* canvas, int x, int y, int, int)
{
    MousePosition = Point(x, y);
    UpdateHoveredControl(canvas);
}

void OnMouseLeft(Controls::Canvas*) {}

bool OnMouseClicked(Controls::Canvas* canvas, int button, bool down)
{
    if (down && (!HoveredControl || !HoveredControl->IsMenuComponent()))
        canvas->CloseMenus();

    Controls::Base* hovered = HoveredControl;
    // A release over the bare canvas, or over nothing of it, still ends what
    // the press began: the button is up and a drag is over.
    if (!down && (!hovered || hovered == canvas || OnOtherCanvas(hovered, canvas) || !hovered->Visible())) {
        if (button == 1)
            KeyData.RightMouseDown = false;
        if (button != 0)
            return false;
        KeyData.LeftMouseDown = false;
        return DragAndDrop::OnMouseButton(nullptr, MousePosition.x, MousePosition.y, false);
    }
    if (!hovered || OnOtherCanvas(hovered, canvas) || !hovered->Visible())
        return false;
    if (down)
        FindKeyboardFocus(hovered);
    // Focusing may have run handlers that destroyed the control.
    hovered = HoveredControl;
    if (!hovered || hovered == canvas || button > 4 || button < 0)
        return false;

    if (button == 1)
        KeyData.RightMouseDown = down;
    else if (button == 0)
        KeyData.LeftMouseDown = down;

    // A double click keeps the first click's time, so a third quick press
    // at the same pixel is double too.
    bool isDouble = false;
    if (down) {
        const float now = Platform::GetTimeInSeconds();
        const float since = now - g_fLastClickTime[button];
        if (MousePosition == g_pntLastClickPos && since >= 0.0f && since < DOUBLE_CLICK_SECONDS) {
            isDouble = true;
        } else {
            g_fLastClickTime[button] = now;
            g_pntLastClickPos = MousePosition;
        }
    }

    hovered->UpdateCursor();
    if (down)
        hovered->Touch();

    const int x = MousePosition.x;
    const int y = MousePosition.y;
    if (button == 1) {
        if (isDouble)
            hovered->OnMouseDoubleClickRight(x, y);
        else
            hovered->OnMouseClickRight(x, y, down);
        return true;
    }
    if (button == 0) {
        if (DragAndDrop::OnMouseButton(hovered, x, y, down))
            return true;
        if (isDouble)
            hovered->OnMouseDoubleClickLeft(x, y);
        else
            hovered->OnMouseClickLeft(x, y, down);
        return true;
    }
    return false;
}

bool OnKeyEvent(Controls::Canvas* canvas, int key, bool down)
{
    if (key < 0 || key >= Key::Count)
        return false;
    // Repeated presses without a release are ignored.
    if (down == KeyData.KeyState[key])
        return false;
    // A release clears the key whoever hears it: a key left held would turn
    // later typing into Ctrl or Shift accelerators.
    if (!down)
        KeyData.KeyState[key] = false;

    Controls::Base* target = KeyboardFocus ? KeyboardFocus : canvas;
    if (OnOtherCanvas(target, canvas) || (target != canvas && !target->Visible()))
        return false;
    if (!down)
        return target->OnKeyRelease(key);
    KeyData.KeyState[key] = true;
    return target->OnKeyPress(key, true);
}

bool HandleAccelerator(Controls::Canvas* canvas, wchar_t chr)
{
    String accelerator;
    if (IsControlDown())
        accelerator += "Ctrl + ";
    if (IsShiftDown())
        accelerator += "Shift + ";
    accelerator += Utility::UnicodeToString(UnicodeString(1, chr));

    if (KeyboardFocus && KeyboardFocus->HandleAccelerator(accelerator))
        return true;
    if (MouseFocus && MouseFocus->HandleAccelerator(accelerator))
        return true;
    return canvas->HandleAccelerator(accelerator);
}

bool DoSpecialKeys(Controls::Canvas* canvas, wchar_t chr)
{
    Controls::Base* focus = KeyboardFocus;
    if (!focus || focus == canvas || OnOtherCanvas(focus, canvas) || !focus->Visible() || !IsControlDown())
        return false;
    switch (chr & ~0x20) {
    case 'A': focus->OnSelectAll(nullptr); return true;
    case 'C': focus->OnCopy(nullptr); return true;
    case 'V': focus->OnPaste(nullptr); return true;
    case 'X': focus->OnCut(nullptr); return true;
    default: return false;
    }
}

void OnCanvasThink(Controls::Canvas*)
{
    if (MouseFocus && !MouseFocus->Visible())
        MouseFocus = nullptr;
    if (KeyboardFocus && (!KeyboardFocus->Visible() || !KeyboardFocus->GetKeyboardInputEnabled()))
        KeyboardFocus = nullptr;
}

} // namespace Widgets::Input
