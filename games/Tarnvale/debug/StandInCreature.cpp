/*
 * Steers a node by giving its Navigate component targets: a visible intruder first, otherwise way
 * points one after another. The last way point is kept as a handle and resolved at each use, and
 * an empty handle means that the search starts afresh from the nearest one. The same update also
 * serves the debug drawing, which leaves before any steering.
 */
#include "Tarnvale/debug/StandInCreature.h"

#include "components/ai/Navigate.h"
#include "components/ai/WayPoint.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "ui/Primitives.h"

#include <glm/geometric.hpp>

#include <cfloat>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(StandInCreature)

void StandInCreature::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_wayPoint = KRN::PoolHandle();
        m_chasing = false;
    }
}

KRN::Component* StandInCreature::currentWayPoint() const { return KRN::resolveComponent<KRN::WayPoint>(m_wayPoint); }

// Follows the first neighbour of the current way point. Without a current one, or when it has no
// neighbours, the whole level is searched instead, and that search may return the current way
// point itself.
void StandInCreature::nextWayPoint()
{
    KRN::Navigate* navigate = owner()->getComponent<KRN::Navigate>();
    if (!navigate)
        return;
    KRN::WayPoint* next = nullptr;
    if (const auto* current = KRN::resolveComponent<KRN::WayPoint>(m_wayPoint)) {
        const std::vector<KRN::WayPoint*> neighbours = current->neighbourWayPoints();
        next = neighbours.empty() ? nullptr : neighbours.front();
    }
    if (!next) {
        // The nearest way point of the whole level.
        std::vector<KRN::Component*> all;
        KRN::ComponentManager::getComponents(all, KRN::WayPoint::_info.type);
        const KRN::V2f here = owner()->worldPosition();
        float best = FLT_MAX;
        for (KRN::Component* c : all) {
            const KRN::V2f d = c->owner()->worldPosition() - here;
            // Squared distances are enough for comparing: an offset of (3, 4) gives 25 and beats
            // (6, 0) with 36. On a tie the first one found stays.
            if (glm::dot(d, d) < best) {
                best = glm::dot(d, d);
                next = static_cast<KRN::WayPoint*>(c);
            }
        }
    }
    if (!next || !next->owner())
        return;
    m_wayPoint = next->handle;
    navigate->setTarget(next->owner()->worldPosition());
}

void StandInCreature::update(KRN::UpdateStage::Enum stage)
{
    const KRN::WorldView* view = owner()->getComponent<KRN::WorldView>();
    KRN::Node* intruder = view ? view->intruder() : nullptr;
    if (stage == KRN::UpdateStage::DebugDraw) {
        if (intruder)
            KRN::Primitives::drawLine(owner()->worldPosition(), intruder->worldPosition(),
                                      view->intruderVisible() ? KRN::V4f(0.0f, 1.0f, 0.0f, 1.0f)
                                                              : KRN::V4f(1.0f, 0.0f, 0.0f, 1.0f));
        return;
    }
    KRN::Navigate* navigate = owner()->getComponent<KRN::Navigate>();
    // No target is set, and no way point used up, before the navigator has reached LevelStarted.
    if (!navigate || navigate->initStage() < KRN::InitStage::LevelStarted)
        return;
    // A non-null intruder implies a non-null view. The target is set anew on each tick so that it
    // follows a moving intruder.
    if (intruder && view->intruderVisible()) {
        m_chasing = true;
        navigate->setTarget(intruder->worldPosition());
        return;
    }
    if (m_chasing) {
        // Lost sight: back to the way point nearest it.
        m_chasing = false;
        // Clearing the handle makes nextWayPoint search from where the chase ended; otherwise it
        // would go on to a neighbour of the way point held before the chase.
        m_wayPoint = KRN::PoolHandle();
        nextWayPoint();
        return;
    }
    if (navigate->done())
        nextWayPoint();
}

} // namespace KorrinGames
