#pragma once

#include "core/Singleton.h"

namespace KRN {

// The editor's widget side. What exists so far is the request for the modal
// "New Scene" dialog, in which the user names a new package when the active
// one cannot be saved; the dialog itself comes with the editor toolkit, which
// shows every request it finds pending.
class WidgetManager {
public:
    // Asks for the dialog; returns at once.
    void showNewPackageNameDialog() { ++m_newPackageNameRequests; }
    // Requests not yet shown.
    int pendingNewPackageNameRequests() const { return m_newPackageNameRequests; }
    void clearNewPackageNameRequests() { m_newPackageNameRequests = 0; }
    // Refills the editor's package list from the package map; there is no
    // list before the editor toolkit.
    void refreshPackageList() {}

private:
    int m_newPackageNameRequests = 0;
};

} // namespace KRN
