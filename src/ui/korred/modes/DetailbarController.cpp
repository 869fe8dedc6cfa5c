/*
 * Creates a hidden panel and ties its visibility to the mouse-move signal: show() connects, hide()
 * disconnects, and the private mouseMoved passes moves on to the virtual OnMouseMoved.
 */
#include "ui/korred/modes/DetailbarController.h"

#include "platform/window/InputEvents.h"
#include "ui/korred/root/WidgetManager.h"

namespace Widgets::Controllers {

namespace {

Controls::Base* detailBarOr(Controls::Base* parent)
{
    // Checked with exists() first, as a panel may be built while there is no widget manager.
    Controls::Base* bar = ::Singleton<KRN::WidgetManager>::exists() ? ::the<KRN::WidgetManager>()->detailBar() : nullptr;
    return bar ? bar : parent;
}

} // namespace

DetailbarController::DetailbarController(Controls::Base* parent)
    : m_parent(parent), m_panel(new Controls::Base(detailBarOr(parent)))
{
    m_panel->Dock(Pos::Fill);
    m_panel->SetHidden(true);
}

DetailbarController::~DetailbarController()
{
    KRN::InputEvents::OnMouseMoved.disconnect(this);
}

void DetailbarController::show()
{
    m_panel->SetHidden(false);
    KRN::InputEvents::OnMouseMoved.connectMethod<DetailbarController, &DetailbarController::mouseMoved>(this);
    m_listening = true;
}

void DetailbarController::hide()
{
    m_panel->SetHidden(true);
    KRN::InputEvents::OnMouseMoved.disconnect(this);
    m_listening = false;
}

// Does nothing here; a panel that follows the pointer overrides it and needs no connection of its
// own.
void DetailbarController::OnMouseMoved(unsigned, unsigned) {}

} // namespace Widgets::Controllers
