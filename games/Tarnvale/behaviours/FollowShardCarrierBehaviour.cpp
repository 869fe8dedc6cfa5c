/*
 * Keeps a creature's navigation aimed at the player's node and remembers for a while when that
 * target could not be reached. onEnterState() takes the player and sets the first target, update()
 * corrects it as the player moves, and setUnreachable() reacts to navigation events by raising a
 * flag that a delayed task lowers again. While the flag is up, update() leaves the target alone.
 */
#include "Tarnvale/behaviours/FollowShardCarrierBehaviour.h"

#include "Tarnvale/SingleplayerSession.h"
#include "components/ai/Brain.h"
#include "components/ai/Navigate.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"

#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FollowShardCarrierBehaviour)

void FollowShardCarrierBehaviour::declareProperties(KRN::ComponentProperties<FollowShardCarrierBehaviour>& p)
{
    p.ro("targetUnreachable", &FollowShardCarrierBehaviour::targetUnreachable, " readonly=true ").unsaved();
}

void FollowShardCarrierBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    if (stage == KRN::InitStage::Allocated) {
        m_targetUnreachable = m_reportedNoNavigate = false;
        m_carrier = KRN::PoolHandle();
        // One task is created per component and reused for every wait; deInit() cancels it, as it
        // calls back into this object.
        m_resetTask = KRN::Task0<void>::createTask<FollowShardCarrierBehaviour,
                                                    &FollowShardCarrierBehaviour::resetUnreachable>(this);
    }
    KRN::NavigateBehaviour::init(data, stage);
}

void FollowShardCarrierBehaviour::deInit()
{
    KRN::NavigateBehaviour::deInit();
    // At shut-down the task manager may be gone already: asking for it would make a new one.
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_resetTask, true);
    m_resetTask = KRN::PoolHandle();
}

KRN::Node* FollowShardCarrierBehaviour::carrier() const { return KRN::NodeManager::getNode(m_carrier); }

void FollowShardCarrierBehaviour::onEnterState(void* payload)
{
    KRN::NavigateBehaviour::onEnterState(payload);
    listenToOwn<FollowShardCarrierBehaviour, &FollowShardCarrierBehaviour::setUnreachable>("routed");
    listenToOwn<FollowShardCarrierBehaviour, &FollowShardCarrierBehaviour::setUnreachable>("stopMoving");
    KRN::Node* player = SingleplayerSession::getPlayerNode();
    m_carrier = player ? player->handle : KRN::PoolHandle();
    // The missing Navigate is reported once, not at every entry into the state.
    if (!navigate()) {
        if (!m_reportedNoNavigate) {
            m_reportedNoNavigate = true;
            KRN::Brain::report(this, "no Navigate on the node: the creature cannot follow the shard carrier");
        }
        return;
    }
    if (player)
        setTarget(player->position());
}

void FollowShardCarrierBehaviour::onExitState(void* payload)
{
    KRN::NavigateBehaviour::onExitState(payload);
    stopListeningToOwn("routed");
    stopListeningToOwn("stopMoving");
}

void FollowShardCarrierBehaviour::update(KRN::UpdateStage::Enum)
{
    const KRN::Node* c = carrier();
    KRN::Navigate* n = navigate();
    if (!c || !n || m_targetUnreachable)
        return;
    // With the target at (0, 0), a player at (6, 8) is exactly 10 units away and changes nothing;
    // at (6, 9) the navigation is aimed again.
    if (glm::length(n->target() - c->position()) > retargetDistance)
        n->setTarget(c->position());
}

void FollowShardCarrierBehaviour::setUnreachable(void*)
{
    const KRN::Navigate* n = navigate();
    if (!n || n->targetReachable())
        return;
    m_targetUnreachable = true;
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Cancelling first keeps a single pending reset: after failures at 0 s and 3 s the flag drops
    // at 8 s, not at 5 s.
    tasks->cancel(m_resetTask, false);
    tasks->addTask(unreachableTime, m_resetTask, false, false);
}

} // namespace KorrinGames
