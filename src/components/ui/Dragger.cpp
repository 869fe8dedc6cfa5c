/*
 * Moves a node by pointer in three steps that share m_dragging, m_start and m_offset. A press
 * inside the node's bounding box records the start position and the grab offset, moves place the
 * node at the mapped pointer minus that offset, and the release decides whether the node stays or
 * returns. Moves and releases do nothing unless a press has set m_dragging first.
 */
#include "components/ui/Dragger.h"

#include "components/ui/TouchCamera.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "platform/os/Logger.h"
#include "platform/window/InputEvents.h"

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(Dragger)

void Dragger::declareProperties(ComponentProperties<Dragger>& p)
{
    p.field("pressedEvent", &Dragger::pressedEvent, &Def::pressedEvent);
    p.field("releasedEvent", &Dragger::releasedEvent, &Def::releasedEvent);
    p.field("lockX", &Dragger::lockX, &Def::lockX);
    p.field("lockY", &Dragger::lockY, &Def::lockY);
    p.field("snapBack", &Dragger::snapBack, &Def::snapBack);
    p.field("snapBackOffset", &Dragger::snapBackOffset, &Def::snapBackOffset);
    p.accessor<Layer::EnumId>("touchLayer", &Dragger::layer, &Dragger::setLayer, &Def::touchLayer);
}

void Dragger::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated)
        m_dragging = false;
    else if (stage == InitStage::Created)
        m_offset = m_start = V2f(0.0f, 0.0f);
    // Like a button, a drag begins only once the level plays.
    if (m_touch.init(owner(), stage, InitStage::LevelStarted)) {
        // Connected once m_touch.init reports true, and disconnected in deInit when
        // m_touch.release does, so the two lists must stay the same.
        InputEvents::OnMouseDown.connectMethod<Dragger, &Dragger::onMouseDown>(this);
        InputEvents::OnMouseUp.connectMethod<Dragger, &Dragger::onMouseUp>(this);
        InputEvents::OnMouseMoved.connectMethod<Dragger, &Dragger::onMouseMoved>(this);
    }
}

void Dragger::deInit()
{
    if (m_touch.release()) {
        InputEvents::OnMouseDown.disconnect(this);
        InputEvents::OnMouseUp.disconnect(this);
        InputEvents::OnMouseMoved.disconnect(this);
    }
    Component::deInit();
}

// Goes from window pixels to design coordinates to the layer of the node, the space its position
// is compared in. Where a camera exists the owner must exist too, which the callers check first.
V2f Dragger::mapPointer(unsigned x, unsigned y) const
{
    const Camera2D* camera = touchCamera();
    return camera ? camera->designToLayer(camera->screenToDesign(V2f(float(x), float(y))),
                                          uint32_t(owner()->effectiveLayer()))
                  : V2f(float(x), float(y));
}

void Dragger::send(Symbol event)
{
    Node* node = owner();
    // The event is looked up by name on the node at each send; if the lookup gives null, nothing
    // is emitted.
    if (Event* e = Singleton<EventManager>::instance()->getEvent(node, event.c_str()))
        e->emit(node);
}

void Dragger::onMouseDown(unsigned x, unsigned y, Mouse::Button)
{
    Node* node = owner();
    if (!active() || !touchCamera() || !node || the<EditMode>()->editorActive())
        return;
    const V2f point = mapPointer(x, y);
    // The edges count as inside, so a press exactly on the border starts a drag.
    const AxisAlignedBox2f& box = node->boundingBox();
    if (!(box.min.x <= point.x && point.x <= box.max.x && box.min.y <= point.y && point.y <= box.max.y))
        return;
    KRN_LOG("> dragged inside %s, sending %s", node->fullName().c_str(), pressedEvent.c_str());
    // Sent before the start position is read, so if a listener moves the node, the drag starts
    // from the new place.
    send(pressedEvent);
    m_dragging = true;
    m_start = node->position();
    // A node at (100, 50) grabbed at (110, 55) gives the offset (10, 5). A move to (130, 55) then
    // puts the node at (120, 50), and it does not jump under the pointer.
    m_offset = point - m_start;
}

void Dragger::onMouseMoved(unsigned x, unsigned y)
{
    Node* node = owner();
    if (!m_dragging || !active() || !touchCamera() || !node || the<EditMode>()->editorActive())
        return;
    const V2f to = mapPointer(x, y) - m_offset;
    KRN_LOG("> dragged inside %s, location %f/%f", node->fullName().c_str(), double(to.x), double(to.y));
    V2f position = node->position();
    if (!lockX)
        position.x = to.x;
    if (!lockY)
        position.y = to.y;
    // With both axes locked the position is unchanged, so the node need not be marked dirty.
    if (lockX && lockY)
        return;
    node->setPosition(position);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

void Dragger::returnToStart()
{
    Node* node = owner();
    node->setPosition(m_start);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

void Dragger::onMouseUp(unsigned, unsigned, Mouse::Button)
{
    Node* node = owner();
    if (!m_dragging || !active() || !node || the<EditMode>()->editorActive())
        return;
    // Ends the drag before anything is sent, so a listener of the released event sees dragging()
    // as false. Without snapBack the node stays where it is and no event goes out.
    m_dragging = false;
    KRN_LOG("> released %s", node->fullName().c_str());
    if (!snapBack)
        return;
    // With lockY and an offset of 50, a pull of 60 along x sends the event, while one of exactly
    // 50 returns the node. With neither axis locked the node returns however far it was pulled.
    const V2f moved = node->position() - m_start;
    if (lockY && std::fabs(moved.x) > snapBackOffset) {
        send(releasedEvent);
        return;
    }
    if (lockX && std::fabs(moved.y) > snapBackOffset) {
        send(releasedEvent);
        return;
    }
    returnToStart();
}

} // namespace KRN
