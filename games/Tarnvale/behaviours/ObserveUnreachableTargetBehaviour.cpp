/*
 * Latches a flag when the intruder strays from where it stood at state entry. Entry stores the
 * position and lowers the flag, and update can only raise it, so an intruder that comes back does
 * not lower it again. Both ask the WorldView, found once at the Created stage, for the current
 * intruder.
 */
#include "Tarnvale/behaviours/ObserveUnreachableTargetBehaviour.h"

#include "components/ai/WorldView.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ObserveUnreachableTargetBehaviour)

void ObserveUnreachableTargetBehaviour::declareProperties(
    KRN::ComponentProperties<ObserveUnreachableTargetBehaviour>& p)
{
    p.field("newSearchDistance", &ObserveUnreachableTargetBehaviour::newSearchDistance, &Def::newSearchDistance);
    p.ro("tryAgain", &ObserveUnreachableTargetBehaviour::tryAgain, "readonly=true").unsaved();
}

void ObserveUnreachableTargetBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Behaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        newSearchDistance = Def().newSearchDistance;
        m_worldView = KRN::PoolHandle();
        m_remembered = KRN::V2f(0.0f, 0.0f);
        m_tryAgain = false;
    } else if (stage == KRN::InitStage::Created) {
        m_worldView = KRN::handleOf(owner() ? owner()->getComponent<KRN::WorldView>() : nullptr);
    }
}

KRN::Node* ObserveUnreachableTargetBehaviour::intruder()
{
    // Resolved from the handle at each call, so no pointer to the WorldView is kept between ticks.
    const auto* view = KRN::resolveComponent<KRN::WorldView>(m_worldView);
    if (!hasNeeds({{"WorldView", view != nullptr}}))
        return nullptr;
    return view->intruder();
}

void ObserveUnreachableTargetBehaviour::onEnterState(void* payload)
{
    KRN::Node* node = intruder();
    if (!node) {
        m_tryAgain = true; // nothing to wait for
        return;
    }
    m_tryAgain = false;
    m_remembered = node->worldPosition();
    KRN::Behaviour::onEnterState(payload);
}

void ObserveUnreachableTargetBehaviour::update(KRN::UpdateStage::Enum)
{
    KRN::Node* node = intruder();
    // The null test must come first, as the distance needs a node. The distance is a straight line
    // from the remembered point: with 0.2, a move from (0, 0) to (0.3, 0) raises the flag, while
    // one of exactly the limit does not.
    if (!node || glm::length(node->worldPosition() - m_remembered) > newSearchDistance)
        m_tryAgain = true;
}

} // namespace KorrinGames
