/*
 * Splits pointer following into recording and placing. The input handlers store the latest pointer
 * position in m_pointer, and the per-frame update maps that record through the touch camera and
 * moves the node, so several moves within one frame lead to one placement. Presses and releases
 * take the same record and then emit a node event. Touch callbacks forward to the mouse handlers,
 * so both kinds of input share one path.
 */
#include "components/ui/CursorFollow.h"

#include "components/ui/TouchCamera.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "platform/window/InputEvents.h"

namespace KRN {

KRN_REGISTER_COMPONENT(CursorFollow)

void CursorFollow::declareProperties(ComponentProperties<CursorFollow>& p)
{
    p.accessor<Layer::EnumId>("touchLayer", &CursorFollow::layer, &CursorFollow::setLayer, &Def::touchLayer);
    p.field("alphaUp", &CursorFollow::alphaUp, &Def::alphaUp);
    p.field("alphaDown", &CursorFollow::alphaDown, &Def::alphaDown);
}

void CursorFollow::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    // A cursor follows the pointer from the scene's load on, before the
    // level starts, so that it stands under the pointer when play begins.
    if (!m_touch.init(owner(), stage, InitStage::SceneLoaded))
        return;
    InputEvents::OnMouseDown.connectMethod<CursorFollow, &CursorFollow::onMouseDown>(this);
    InputEvents::OnMouseUp.connectMethod<CursorFollow, &CursorFollow::onMouseUp>(this);
    InputEvents::OnMouseMoved.connectMethod<CursorFollow, &CursorFollow::onMouseMoved>(this);
    InputEvents::OnTouchBegan.connectMethod<CursorFollow, &CursorFollow::onTouchBegan>(this);
    InputEvents::OnTouchEnded.connectMethod<CursorFollow, &CursorFollow::onTouchEnded>(this);
    InputEvents::OnTouchMoved.connectMethod<CursorFollow, &CursorFollow::onTouchMoved>(this);
}

void CursorFollow::deInit()
{
    // These disconnects mirror the connects in init and run when release() reports true. A handler
    // connected there needs its counterpart here.
    if (m_touch.release()) {
        InputEvents::OnMouseDown.disconnect(this);
        InputEvents::OnMouseUp.disconnect(this);
        InputEvents::OnMouseMoved.disconnect(this);
        InputEvents::OnTouchBegan.disconnect(this);
        InputEvents::OnTouchEnded.disconnect(this);
        InputEvents::OnTouchMoved.disconnect(this);
    }
    Component::deInit();
}

void CursorFollow::store(unsigned x, unsigned y) { m_pointer = V2i(int32_t(x), int32_t(y)); }

void CursorFollow::press(unsigned x, unsigned y, const char* event)
{
    if (the<EditMode>()->editorActive())
        return;
    // Stored before the event goes out, so a listener that reads pointer() gets the place of this
    // press even if no move came before it.
    store(x, y);
    if (Node* node = owner())
        Singleton<EventManager>::instance()->emitNodeEvent(node, event, this);
}

void CursorFollow::onMouseDown(unsigned x, unsigned y, Mouse::Button) { press(x, y, "onMouseDown"); }
void CursorFollow::onMouseUp(unsigned x, unsigned y, Mouse::Button) { press(x, y, "onMouseUp"); }

void CursorFollow::onMouseMoved(unsigned x, unsigned y)
{
    if (!the<EditMode>()->editorActive())
        store(x, y);
}

void CursorFollow::update(UpdateStage::Enum)
{
    Node* node = owner();
    const Camera2D* camera = touchCamera();
    // Without a camera the node keeps its place, while m_pointer goes on recording for the next
    // frame that has one.
    if (!camera || !node)
        return;
    V2f point = camera->screenToWorld(V2f(float(m_pointer.x), float(m_pointer.y)));
    // A node on a pixel-exact layer takes its position in that layer's coordinates, so the world
    // point needs one more conversion.
    if (Layer::isPixelExact(uint32_t(node->effectiveLayer())))
        point = camera->worldToPixelExact(point);
    node->setPosition(point);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

} // namespace KRN
