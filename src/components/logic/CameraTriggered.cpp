/*
 * Follows the visibility of a node as a two-state machine with one delayed event per state. Each
 * update compares isOnScreen with m_inside; a change sets the due time of the new state and clears
 * its sent flag, and the event goes out once game time reaches that due time. Event names become
 * handles when they are set, so sending needs no lookup by name.
 */
#include "components/logic/CameraTriggered.h"

#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(CameraTriggered)

void CameraTriggered::declareProperties(ComponentProperties<CameraTriggered>& p)
{
    p.accessor<PropertyType::Name>("useCamera", &CameraTriggered::useCamera, &CameraTriggered::setUseCamera,
                                   &Def::useCamera);
    p.field("cameraFactor", &CameraTriggered::m_cameraFactor, &Def::cameraFactor);
    p.field("checkBoundingBox", &CameraTriggered::m_checkBoundingBox, &Def::checkBoundingBox);
    p.accessor("onScreenEvent", &CameraTriggered::onScreenEvent, &CameraTriggered::setOnScreenEvent,
               &Def::onScreenEvent);
    p.accessor("offScreenEvent", &CameraTriggered::offScreenEvent, &CameraTriggered::setOffScreenEvent,
               &Def::offScreenEvent);
    p.field("eventDelayTimes", &CameraTriggered::m_eventDelayTimes, &Def::eventDelayTimes);
    p.ro("insideCamera", &CameraTriggered::insideCamera, "readonly=true");
}

void CameraTriggered::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::Allocated)
        return;
    m_inside = m_onSent = m_offSent = false;
    // A due time of 0 has already been reached at the first update, so the initial off-screen
    // event does not wait for its delay.
    m_onDue = m_offDue = 0.0;
    m_onScreen = m_offScreen = EventHandle();
    m_onScreenEvent = m_offScreenEvent = m_useCamera = Symbol();
}

void CameraTriggered::setUseCamera(Symbol name) { m_useCamera = name; }

Camera2D* CameraTriggered::camera() const
{
    // Looked up by name each time: cameras go with the level, the component may not.
    if (m_useCamera.empty() || !Singleton<RenderManager>::exists())
        return nullptr;
    return the<RenderManager>()->getCamera(m_useCamera.c_str());
}

void CameraTriggered::setEvent(Symbol* stored, EventHandle* handle, Symbol name)
{
    EventManager* events = the<EventManager>();
    // The old event may already be gone, so the handle is resolved before the event is
    // unregistered.
    if (!handle->empty() && events->resolve(*handle))
        events->unregisterEvent(*handle);
    *handle = EventHandle();
    *stored = name;
    // Without a node the name is stored but the handle stays empty, and emit then sends nothing.
    if (!name.empty() && owner())
        *handle = events->getEventHandle(owner(), name.c_str());
}

void CameraTriggered::setOnScreenEvent(Symbol name) { setEvent(&m_onScreenEvent, &m_onScreen, name); }

void CameraTriggered::setOffScreenEvent(Symbol name) { setEvent(&m_offScreenEvent, &m_offScreen, name); }

void CameraTriggered::emit(const EventHandle& handle)
{
    if (Event* e = handle.empty() ? nullptr : the<EventManager>()->resolve(handle))
        e->emit(this);
}

bool CameraTriggered::isOnScreen() const
{
    Node* node = owner();
    if (!node)
        return false;
    if (const Camera2D* watched = camera())
        return node->isInCamera(watched, m_cameraFactor, m_checkBoundingBox);
    return node->isInAnyCamera(m_cameraFactor, m_checkBoundingBox);
}

void CameraTriggered::update(UpdateStage::Enum)
{
    const double now = the<GameClock>()->gameTime();
    const bool visible = isOnScreen();
    // A change back cancels an event still waiting. With delays x = 0 and y = 2, a node that
    // leaves at 10 is due at 12; if it returns at 11, the off event is never sent for that
    // absence, yet the on event is sent again at 11.
    if (m_inside && !visible) {
        m_inside = false;
        m_offDue = now + m_eventDelayTimes.y;
        m_offSent = false;
    } else if (!m_inside && visible) {
        m_inside = true;
        m_onDue = now + m_eventDelayTimes.x;
        m_onSent = false;
    }
    bool& sent = m_inside ? m_onSent : m_offSent;
    if (!sent && now >= (m_inside ? m_onDue : m_offDue)) {
        // Marked before the emit, so a handler that leads back into update finds the event already
        // sent.
        sent = true;
        emit(m_inside ? m_onScreen : m_offScreen);
    }
}

// If the node is really in the other state, the next update sees a change and sends that state's
// event after its delay.
void CameraTriggered::setInsideCamera(bool inside)
{
    m_inside = inside;
    (inside ? m_onSent : m_offSent) = true;
}

void CameraTriggered::setActive(bool on)
{
    // Sent before the base switches the component, so listeners still find it active. Switching
    // off an inactive component sends nothing.
    if (active() && !on)
        emit(m_onScreen);
    Super::setActive(on);
}

} // namespace KRN
