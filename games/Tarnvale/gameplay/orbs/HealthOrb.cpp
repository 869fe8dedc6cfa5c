/*
 * Heals whoever collects the orb: it subscribes to the collection event on its own node and passes
 * the amount to the Health found on the node in the payload.
 */
#include "Tarnvale/gameplay/orbs/HealthOrb.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/gameplay/Health.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(HealthOrb)

void HealthOrb::declareProperties(KRN::ComponentProperties<HealthOrb>& p)
{
    p.field("amount", &HealthOrb::m_amount, &Def::amount);
}

void HealthOrb::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Created && owner())
        listenOnOwnNode<HealthOrb, &HealthOrb::onEvent>(this, "dispensibleCollected");
}

void HealthOrb::onEvent(void* collector)
{
    const auto* node = static_cast<const KRN::Node*>(collector);
    if (!node)
        return;
    // The alive check keeps an orb from adding hit points to a dead collector.
    if (Health* health = node->getComponent<Health>(); health && health->alive())
        health->heal(m_amount);
}

} // namespace KorrinGames
