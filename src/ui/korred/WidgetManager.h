#pragma once

#include "core/Notices.h"
#include "core/Singleton.h"
#include "widgets/Controls/Base.h"

namespace KRN {

class Node;

// The editor's widget side. What exists so far is the request for the modal
// "New Scene" dialog, in which the user names a new package when the active
// one cannot be saved; the dialog itself comes with the editor toolkit, which
// shows every request it finds pending. The editor's manager already calls
// the toolkit's entry points below; until the toolkit comes they do nothing
// and no control ever holds the mouse.
class WidgetManager {
public:
    void init() {}
    void shutdown() {}
    void update() {}
    void reset() {}
    void refresh() {}
    void refreshMode() {}
    void browseSelection() {}
    void resetScreenSize() {}
    void setActive(bool) {}
    void notify(WarnLevel::Levels, const char*, Node*) {}
    // A control other than the canvas is hovered or holds the mouse.
    bool mouseFocussed() const { return false; }
    // A control holds the keyboard (so far nothing sets the toolkit's focus).
    bool keyboardFocussed() const { return Widgets::KeyboardFocus != nullptr; }
    bool focussed() const { return mouseFocussed() || keyboardFocussed(); }

    // Asks for the dialog; returns at once.
    void showNewPackageNameDialog() { ++m_newPackageNameRequests; }
    // Requests not yet shown.
    int pendingNewPackageNameRequests() const { return m_newPackageNameRequests; }
    void clearNewPackageNameRequests() { m_newPackageNameRequests = 0; }
    // Refills the editor's package list from the package map; there is no
    // list before the editor toolkit.
    void refreshPackageList() {}
    // The canvas's pointer shape (0 the arrow); kept for the toolkit's canvas.
    void setCursor(unsigned char shape) { m_cursor = shape; }
    unsigned char cursor() const { return m_cursor; }

private:
    int m_newPackageNameRequests = 0;
    unsigned char m_cursor = 0;
};

} // namespace KRN
