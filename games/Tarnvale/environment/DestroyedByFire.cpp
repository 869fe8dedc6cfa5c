/*
 * Connects burned to the extinction event at the Created stage; when the event fires, burned
 * ignores the payload and queues the owning node for removal.
 */
#include "Tarnvale/environment/DestroyedByFire.h"

#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

namespace KorrinGames {

void DestroyedByFire::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != KRN::InitStage::Created)
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* extinction = events->getEvent(owner(), "onExtinction");
    extinction->connectMethod<DestroyedByFire, &DestroyedByFire::burned>(this);
    events->addSubscriber(this, extinction);
}

void DestroyedByFire::burned(void*) { KRN::NodeManager::delayedDestroy(owner(), true); }

KRN_REGISTER_COMPONENT(DestroyedByFire)

} // namespace KorrinGames
