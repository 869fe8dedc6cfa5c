/*
 * Moves the main camera from one node to another over a set time, blending position and zoom with
 * the same fraction. The component switches itself off once the scene is loaded; the key handler
 * rewinds the clock, switches the player off if asked and activates the component, after which
 * update places the camera on each call. Nothing here deactivates it again, so the camera stays on
 * the end node after the time has run out. Both nodes are held by handle and looked up anew for
 * each use.
 */
#include "Tarnvale/camera/CutSequenceController.h"

#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/InputEvents.h"

#include <algorithm>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CutSequenceController)

void CutSequenceController::declareProperties(ComponentProperties<CutSequenceController>& p)
{
    p.accessor("startNodeName", &CutSequenceController::startNodeName, &CutSequenceController::setStartNodeName,
               &Def::startNodeName);
    p.accessor("endNodeName", &CutSequenceController::endNodeName, &CutSequenceController::setEndNodeName,
               &Def::endNodeName);
    p.field("eased", &CutSequenceController::eased, &Def::eased);
    p.field("disablePlayer", &CutSequenceController::disablePlayer, &Def::disablePlayer);
    p.field("duration", &CutSequenceController::duration, &Def::duration, "step=0.1 min=0");
    p.field("startZoom", &CutSequenceController::startZoom, &Def::startZoom, "step=0.1 min=0");
    p.field("endZoom", &CutSequenceController::endZoom, &Def::endZoom, "step=0.1 min=0");
}

void CutSequenceController::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_start = m_end = PoolHandle();
        m_elapsed = 0.0f;
        m_connected = false;
    } else if (stage == InitStage::SceneLoaded) {
        resolve(m_startNodeName, &m_start);
        resolve(m_endNodeName, &m_end);
        // Guards against a second subscription if this stage comes again, and tells deInit whether
        // there is one to remove.
        if (!m_connected) {
            m_connected = true;
            InputEvents::OnKeyPressed.connectMethod<CutSequenceController, &CutSequenceController::onKeyUp>(this);
        }
        setActive(false);
    }
}

void CutSequenceController::deInit()
{
    if (m_connected)
        InputEvents::OnKeyPressed.disconnect(this);
    m_connected = false;
    Component::deInit();
}

// An empty or unknown name leaves the handle as it was. A name set before its node exists gets its
// second lookup at SceneLoaded.
void CutSequenceController::resolve(Symbol name, PoolHandle* node)
{
    if (name.empty())
        return;
    if (Node* found = Node::find(name))
        *node = found->handle;
}

void CutSequenceController::setStartNodeName(Symbol name)
{
    m_startNodeName = name;
    resolve(name, &m_start);
}

void CutSequenceController::setEndNodeName(Symbol name)
{
    m_endNodeName = name;
    resolve(name, &m_end);
}

Node* CutSequenceController::startNode() const
{
    Node* node = m_start ? Node::get(m_start) : nullptr;
    return node ? node : owner();
}

Node* CutSequenceController::endNode() const
{
    Node* node = m_end ? Node::get(m_end) : nullptr;
    return node ? node : owner();
}

Camera2D* CutSequenceController::mainCamera()
{
    return Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera("camera1") : nullptr;
}

void CutSequenceController::onKeyUp(Key::Code key, bool, bool, bool)
{
    if (int(key) != KeyC)
        return;
    // start() only rewinds the shot and deals with the player; activating the component is what
    // lets update run.
    start();
    setActive(true);
}

void CutSequenceController::start()
{
    m_elapsed = 0.0f;
    if (!disablePlayer)
        return;
    Node* player = Node::find(Symbolize("thePlayer"));
    if (!player)
        return;
    player->setActive(false);
    if (Camera2D* camera = mainCamera()) {
        camera->setForceSafeFrame(player, 0.0f);
        camera->setWeight(player, 0.0f, 0.0f);
    }
}

float CutSequenceController::fraction(float at) const
{
    // A shot of no length stands at its end at once.
    float t = duration > 0.0f ? at / duration : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return eased ? 3.0f * t * t - 2.0f * t * t * t : t;
}

void CutSequenceController::update(UpdateStage::Enum)
{
    // The fraction is taken before the time advances, so the first update after a start shows
    // exactly the start position and "startZoom".
    const float t = fraction(m_elapsed);
    m_elapsed += float(the<GameClock>()->dt());
    Camera2D* camera = mainCamera();
    Node* from = startNode();
    Node* to = endNode();
    if (!camera || !from || !to)
        return;
    const V2f a = from->position();
    camera->setTargetPosition(a + (to->position() - a) * t, true);
    camera->setZoom(startZoom + (endZoom - startZoom) * t, true);
}

} // namespace KorrinGames
