/*
 * Sends a node to a clicked point: the click is converted to world coordinates and written as a
 * property into the first component that accepts it. init connects onMouseDown to the global mouse
 * signal and deInit disconnects it, with m_listening recording which state holds. Targets are
 * addressed by class and property name, so their headers are not needed here.
 */
#include "components/logic/PathfinderDebug.h"

#include "core/EditMode.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"
#include "platform/os/Logger.h"
#include "platform/window/InputEvents.h"

namespace KRN {

KRN_REGISTER_COMPONENT(PathfinderDebug)

namespace {

// Writes a point into a V2f property of a component class on the node; a
// property of that name with another type is left alone.
bool sendPointTo(Node* node, const char* className, const char* property, V2f point)
{
    const PropertyBase* p = ComponentManager::getComponentProperty(FindFixedSymbol(className), property);
    // The type is compared before the write because setPropertyValue receives only an untyped
    // pointer to the V2f. A false result lets the caller try the next component.
    return p && p->typeId() == PropertyType::V2f && node->setPropertyValue(className, property, &point);
}

} // namespace

void PathfinderDebug::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // m_listening keeps a repeated SceneLoaded from connecting the method twice.
    if (stage == InitStage::SceneLoaded && !m_listening) {
        InputEvents::OnMouseDown.connectMethod<PathfinderDebug, &PathfinderDebug::onMouseDown>(this);
        m_listening = true;
    }
}

void PathfinderDebug::deInit()
{
    if (m_listening) {
        InputEvents::OnMouseDown.disconnect(this);
        m_listening = false;
    }
    Super::deInit();
}

V2f PathfinderDebug::clickPoint(unsigned x, unsigned y)
{
    if (const std::optional<V2f> mouse = the<EditMode>()->mouseWorldPosition())
        return *mouse;
    const V2f pixel{float(x), float(y)};
    const Camera2D* camera =
        Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera("camera1") : nullptr;
    // Without a camera the pixel itself serves as the point: (120, 80) stays (120, 80).
    return camera ? camera->screenToWorld(pixel) : pixel;
}

void PathfinderDebug::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    Node* node = owner();
    // An inactive component stays connected, so the switch is tested at each click.
    if (!active() || !node || button != Mouse::Right || !InputManager::isKeyDown(Key::LSHFT))
        return;
    const V2f target = clickPoint(x, y);
    if (useRouter && sendPointTo(node, "Router", "target", target))
        return;
    if (useNavigate && sendPointTo(node, "Navigate", "target", target))
        return;
    if (sendPointTo(node, "Pathfinder", "findPathTo", target))
        return;
    KRN_LOG("Found no component capable of bringing me to %3.1f / %3.1f ", double(target.x), double(target.y));
}

} // namespace KRN
