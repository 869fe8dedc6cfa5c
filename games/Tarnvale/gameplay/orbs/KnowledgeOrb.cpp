/*
 * Makes the collection of a knowledge orb permanent and tells the collector. It subscribes on its
 * own node at creation; the handler first marks the orb's identity as consumed, then sends the
 * event on the collecting node.
 */
#include "Tarnvale/gameplay/orbs/KnowledgeOrb.h"

#include "Tarnvale/GameEvents.h"
#include "components/flow/UniqueObject.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "gameflow/UniqueObjectManager.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(KnowledgeOrb)

void KnowledgeOrb::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Created && owner())
        listenOnOwnNode<KnowledgeOrb, &KnowledgeOrb::onEvent>(this, "dispensibleCollected");
}

void KnowledgeOrb::onEvent(void* collector)
{
    auto* node = static_cast<KRN::Node*>(collector);
    KRN::Node* orb = owner();
    // Without a collector nothing is recorded either, so the identity is not consumed by an event
    // with an empty payload.
    if (!node || !orb)
        return;
    // Recorded before the collector hears of it.
    if (KRN::UniqueObject* identity = orb->getComponent<KRN::UniqueObject>())
        the<KRN::UniqueObjectManager>()->consumeObject(identity);
    else
        KRN::Notices::notify(KRN::WarnLevel::Warning, "has no UniqueObject on its node; its collection is not kept",
                             this);
    the<KRN::EventManager>()->emitNodeEvent(node, "knowledgeCollected", orb);
}

} // namespace KorrinGames
