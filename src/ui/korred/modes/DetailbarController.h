#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

namespace Widgets::Controllers {

// The base of every mode panel: a hidden panel docked Fill in the detail
// bar below the main toolbar, shown only while its mode is current. A shown
// panel hears the window's mouse moves, so panels with live values can
// follow the pointer.
class DetailbarController : public Event::Handler {
public:
    // `parent` is the main toolbar; the panel itself goes into the GUI root's
    // detail bar (into `parent` while there is none).
    explicit DetailbarController(Controls::Base* parent);
    // A panel deleted while shown must not stay on the mouse-move signal.
    ~DetailbarController() override;

    virtual void show();
    virtual void hide();
    virtual void OnMouseMoved(unsigned x, unsigned y);
    // Brings the values it shows in step with those in force (the GUI root
    // calls it with the inspector's refresh).
    virtual void Update() {}

    Controls::Base* parent() const { return m_parent; }
    Controls::Base* panel() const { return m_panel; }
    bool listening() const { return m_listening; }

private:
    void mouseMoved(unsigned x, unsigned y) { OnMouseMoved(x, y); }

    Controls::Base* m_parent;
    Controls::Base* m_panel; // owned by the canvas
    bool m_listening = false;
};

} // namespace Widgets::Controllers
