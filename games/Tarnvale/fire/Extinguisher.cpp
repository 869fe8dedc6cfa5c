/*
 * Puts out the Burnable on the parent of whatever node enters the trigger, through a handler
 * connected at the Created stage.
 */
#include "Tarnvale/fire/Extinguisher.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/fire/Burnable.h"
#include "core/Node.h"

namespace KorrinGames {

void Extinguisher::declareProperties(KRN::ComponentProperties<Extinguisher>& p)
{
    p.field("extinguishSpeed", &Extinguisher::m_extinguishSpeed, &Def::extinguishSpeed);
}

void Extinguisher::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Created)
        listenOnOwnNode<Extinguisher, &Extinguisher::onEnter>(this, "onEnter");
}

void Extinguisher::onEnter(void* payload)
{
    KRN::Node* node = static_cast<KRN::Node*>(payload);
    KRN::Node* parent = node ? node->parent() : nullptr;
    // A missing node, parent or Burnable ends here quietly, and extinguish() itself ignores an
    // object that does not burn.
    if (Burnable* burnable = parent ? parent->getComponent<Burnable>() : nullptr)
        burnable->extinguish();
}

KRN_REGISTER_COMPONENT(Extinguisher)

} // namespace KorrinGames
