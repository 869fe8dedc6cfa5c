#pragma once

#include "core/Notices.h"
#include "memory/ObjectPool.h"
#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

#include <string>

namespace Widgets {
namespace Controls {
class ListBox;
class WindowControl;
} // namespace Controls

namespace Controllers {

// The editor's "Debug" window: every notice becomes a row coloured by its
// level, shortened to fit with the whole text as tooltip, the newest one
// selected; a double click on a row about a node selects that node and
// flies the view to it. The window shows itself with every notice and its
// list empties when a level unloads.
class NotificationController : public Event::Handler {
public:
    struct Style {
        const char* title;
        Color background;
    };

    // The window goes on the canvas of `parent`, hidden.
    explicit NotificationController(Controls::Base* parent);
    ~NotificationController() override;

    void notify(KRN::WarnLevel::Levels level, const char* text, KRN::Node* node);
    void toggle();
    void clear();
    void onDoubleClicked(Controls::Base* row);
    // The window was deleted: from then on nothing touches it or its list.
    void onClose(Controls::Base* window);
    // The named event "error": its payload is the message text.
    void onError(void* payload);
    void onUnloadLevel(void* payload);

    // Past 60 characters the middle gives way to " ... ": the first and last
    // 30 stay.
    static std::string shorten(const std::string& text);
    // Any level other than Warning and Error counts as a note.
    static Style style(KRN::WarnLevel::Levels level);

    // Null once the window is gone.
    Controls::WindowControl* window() const { return m_window; }
    Controls::ListBox* list() const { return m_list; }

private:
    Controls::WindowControl* m_window = nullptr; // owned by the canvas
    Controls::ListBox* m_list = nullptr;
};

} // namespace Controllers
} // namespace Widgets
