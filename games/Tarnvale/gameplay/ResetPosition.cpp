/*
 * Times the return of an object to its start. init() notes the position and makes one task that
 * calls reset(); onDetach() starts it with the full timeout and onAttach() stops it, so the same
 * task serves one countdown after another. m_grabber remembers who holds the object, so that
 * reset() can make the holder let go before the body is moved.
 */
#include "Tarnvale/gameplay/ResetPosition.h"

#include "Tarnvale/GameEvents.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"

namespace KorrinGames {

namespace {

// A null node, an unreadable property and a false value all count as no petrifier.
bool isPetrifier(const KRN::Node* node)
{
    bool petrifier = false;
    return node && node->getPropertyValue("Petrify", "isPetrifier", &petrifier) && petrifier;
}

} // namespace

void ResetPosition::declareProperties(KRN::ComponentProperties<ResetPosition>& p)
{
    p.field("timeout", &ResetPosition::m_timeout, &Def::timeout);
    p.ro("timeLeft", &ResetPosition::timeLeft);
    p.callback("reset", &ResetPosition::reset).unsaved();
}

void ResetPosition::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_grabber = KRN::PoolHandle();
        return;
    }
    if (stage != KRN::InitStage::Created || !owner())
        return;
    m_startPosition = owner()->position();
    listenOnOwnNode<ResetPosition, &ResetPosition::onAttach>(this, "onAttach");
    listenOnOwnNode<ResetPosition, &ResetPosition::onDetach>(this, "onDetach");
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // A task that is still valid is reused rather than replaced.
    if (!tasks->isValid(m_resetTask))
        m_resetTask = KRN::createTask<&ResetPosition::reset>(this);
}

void ResetPosition::deInit()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_resetTask, true);
    m_resetTask = KRN::PoolHandle();
    Super::deInit();
}

KRN::Node* ResetPosition::holder() const { return KRN::NodeManager::getNode(m_grabber); }

void ResetPosition::onAttach(void* grabberNode)
{
    auto* grabber = static_cast<KRN::Node*>(grabberNode);
    // A petrifier is recorded as holder too: its grab lets the countdown run on, and reset() must
    // be able to make it let go.
    m_grabber = grabber ? grabber->handle : KRN::PoolHandle();
    if (!isPetrifier(grabber))
        the<KRN::TaskManager>()->cancel(m_resetTask, false);
}

void ResetPosition::onDetach(void* grabberNode)
{
    if (!active())
        return;
    auto* grabber = static_cast<KRN::Node*>(grabberNode);
    m_grabber = KRN::PoolHandle();
    if (!isPetrifier(grabber))
        the<KRN::TaskManager>()->addTask(m_timeout, m_resetTask, false, false);
}

void ResetPosition::reset()
{
    // Also called as a callback while the countdown runs, so the pending task is stopped first.
    the<KRN::TaskManager>()->cancel(m_resetTask, false);
    if (KRN::Node* held = holder())
        held->triggerPropertyCallback("Grabber", "releaseTarget");
    KRN::Node* node = owner();
    if (!node)
        return;
    node->setPropertyValue("Box2dBody", "position", &m_startPosition);
    the<KRN::EventManager>()->emitNodeEvent(node, "onReset", this);
}

float ResetPosition::timeLeft() const
{
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    return tasks->isPending(m_resetTask) ? tasks->timeUntilCompletion(m_resetTask) : m_timeout;
}

KRN_REGISTER_COMPONENT(ResetPosition)

} // namespace KorrinGames
