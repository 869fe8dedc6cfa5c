/*
 * Moves a node that enters, and what it carries, to a destination behind a short fade to black.
 * onEnter notes who is to move as handles and starts the fade sequence, whose task calls
 * arriveHeld once the screen is dark; arriveHeld resolves the handles and arrive does the move.
 * Without a loading screen onEnter calls arriveHeld itself, so both ways share one path. The
 * "hideContrail" and "showContrail" events bracket the move.
 */
#include "Tarnvale/gameplay/Teleporter.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "actions/ActionManager.h"
#include "actions/ComponentActions.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dUtils.h"
#include "components/rendering/CameraTracker.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "graphics/Camera2D.h"
#include "graphics/Primitives.h"
#include "graphics/RenderManager.h"
#include "platform/os/Logger.h"

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Teleporter)

void Teleporter::declareProperties(ComponentProperties<Teleporter>& p)
{
    p.accessor("destinationNode", &Teleporter::destionationNode, &Teleporter::setDestinationNode, &Def::destinationNode);
    p.accessor("destination", &Teleporter::destination, &Teleporter::setDestination, &Def::destination);
}

void Teleporter::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::SceneLoaded) {
        m_fadeAction = PoolHandle();
        // The scene's nodes exist now: a named node overrides the saved point.
        setDestinationNode(m_destinationNode);
        // The flag keeps a repeated SceneLoaded from connecting the handler a second time, and
        // tells deInit whether there is a connection to undo.
        if (!m_connected) {
            the<EventManager>()->getEvent(owner(), "onEnter")->connectMethod<Teleporter, &Teleporter::onEnter>(this);
            m_connected = true;
        }
    }
}

void Teleporter::deInit()
{
    // A sequence still waiting to arrive would call arriveHeld on this component, so it is removed
    // before the teardown goes on.
    if (m_fadeAction && Singleton<ActionManager>::exists())
        the<ActionManager>()->removeAction(m_fadeAction);
    m_fadeAction = PoolHandle();
    if (m_connected && owner() && Singleton<EventManager>::exists())
        if (Event* event = the<EventManager>()->getEvent(owner(), "onEnter"))
            event->disconnect(this);
    m_connected = false;
    Super::deInit();
}

// The node's position is read once, here; a node that moves later does not take the destination
// with it. An empty name or one that finds no node leaves the destination as it was.
void Teleporter::setDestinationNode(Symbol name)
{
    m_destinationNode = name;
    if (name.empty())
        return;
    if (Node* node = Node::find(name))
        m_destination = node->pivotWorldPosition();
}

void Teleporter::onEnter(void* payload)
{
    Node* intruder = static_cast<Node*>(payload);
    if (!intruder)
        return;
    Node* carried = nullptr;
    V2f offset(0.0f, 0.0f);
    const Grabber* grabber = intruder->getComponent<Grabber>();
    const Grabable* target = grabber && grabber->hasTarget() ? grabber->targetGrabable() : nullptr;
    if (target && target->owner()) {
        // What moves is the root of the bodies connected to the grabbed object, not the object
        // itself.
        carried = Box2dUtils::getConnectedRoot(target->owner());
        // Measured from the teleporter, not from the intruder. With the teleporter at (10, 0) and
        // the load at (12, 1) it is (2, 1), so a destination of (50, 5) puts the load at (52, 6)
        // and the intruder at (50, 5).
        offset = carried->position() - owner()->position();
    }
    the<EventManager>()->emitNodeEvent(intruder, "hideContrail", this);
    // Handles, not pointers, are kept across the fade, since either node may be gone by the time
    // the screen is dark.
    m_intruder = intruder->handle;
    m_carried = carried ? carried->handle : PoolHandle();
    m_offset = offset;
    Node* screen = Node::find(Symbolize("loadingScreen"));
    if (!screen) {
        // Nothing to hide the move behind: it happens at once.
        if (!m_missingScreenLogged) {
            m_missingScreenLogged = true;
            KRN_LOG("Teleporter %s: the level has no node loadingScreen; the move is not hidden",
                    owner()->fullName().c_str());
        }
        arriveHeld();
        return;
    }
    m_arriveTask = Task0<void>::createTask<Teleporter, &Teleporter::arriveHeld>(this);
    // The order hides the jump: 0.18 to opaque black, the move, 0.1 of hold, then 0.23 back to
    // clear, 0.51 in all.
    m_fadeAction = the<ActionManager>()->runSequence(
        {new Actions::FadeNodeTo(screen, 0.18f, Color4f(0.0f, 0.0f, 0.0f, 1.0f)), new Actions::Task(m_arriveTask, true),
         new Actions::Delay(0.1f), new Actions::FadeNodeTo(screen, 0.23f, Color4f(0.0f, 0.0f, 0.0f, 0.0f))});
}

// If the intruder is gone nothing moves, not even its load; if just the load is gone, the intruder
// travels alone.
void Teleporter::arriveHeld()
{
    Node* intruder = m_intruder ? Node::get(m_intruder) : nullptr;
    Node* carried = m_carried ? Node::get(m_carried) : nullptr;
    if (intruder)
        arrive(intruder, carried, m_offset);
    else
        m_fadeAction = PoolHandle();
}

void Teleporter::arrive(Node* intruder, Node* carried, V2f offset)
{
    // A node with a body is moved through the body and its velocity is cleared, so it does not
    // arrive with the speed it entered at. A node without one has its position set directly.
    if (Box2dBody* body = intruder->getComponent<Box2dBody>()) {
        body->setVelocity(V2f(0.0f, 0.0f));
        body->setModelPosition(m_destination);
    } else {
        intruder->setPosition(m_destination);
    }
    // The camera's target is set along with the intruder while the screen is dark; an intruder
    // without a CameraTracker leaves the cameras alone.
    if (const CameraTracker* tracker = intruder->getComponent<CameraTracker>())
        if (Camera2D* camera = the<RenderManager>()->getCamera(tracker->camera()))
            camera->setTargetPosition(m_destination, true);
    if (carried) {
        if (Box2dBody* body = carried->getComponent<Box2dBody>()) {
            body->setModelVelocity(V2f(0.0f, 0.0f));
            body->setModelAngularVelocity(0.0f);
            body->setModelPosition(m_destination + offset);
        } else {
            carried->setPosition(m_destination + offset);
        }
    }
    the<EventManager>()->emitNodeEvent(intruder, "showContrail", this);
    // From here on deInit leaves the sequence alone: what remains of it, the hold and the fade
    // back, does not call this component.
    m_fadeAction = PoolHandle();
}

void Teleporter::update(UpdateStage::Enum)
{
    // The line to the destination is drawn just while the editor is active.
    if (Singleton<EditMode>::instance()->editorActive() && owner())
        Primitives::drawLine(owner()->worldPosition(), m_destination, V4f(0.6f, 0.88f, 0.88f, 1.0f));
}

} // namespace KorrinGames
