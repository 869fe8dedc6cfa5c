/*
 * Turns what the Grabber reports into the pilot's grabbing flag. Entering the state clears the
 * Grabber's target node, so the behaviour aims at nobody in particular. Each update then raises or
 * lowers the flag, and leaving the state or a "targetReleased" event may lower it.
 */
#include "Tarnvale/behaviours/GrabBehaviour.h"

#include "Tarnvale/bird/Grabber.h"
#include "components/ai/PilotBase.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(GrabBehaviour)

void GrabBehaviour::declareProperties(KRN::ComponentProperties<GrabBehaviour>& p)
{
    p.field("stopGrabbingOnExit", &GrabBehaviour::stopGrabbingOnExit, &Def::stopGrabbingOnExit);
}

void GrabBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Behaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        stopGrabbingOnExit = true;
    else if (stage == KRN::InitStage::SceneLoaded)
        listenToOwn<GrabBehaviour, &GrabBehaviour::onTargetReleased>("targetReleased");
}

Grabber* GrabBehaviour::ready()
{
    Grabber* grabber = owner() ? owner()->getComponent<Grabber>() : nullptr;
    return hasNeeds({{"Grabber", grabber != nullptr}, {"PilotBase", pilot() != nullptr}}) ? grabber : nullptr;
}

void GrabBehaviour::setGrabbing(bool on)
{
    if (KRN::PilotBase* p = pilot())
        p->setIsGrabbing(on);
}

void GrabBehaviour::onEnterState(void* payload)
{
    KRN::Behaviour::onEnterState(payload);
    if (Grabber* grabber = ready())
        grabber->setTargetNode(nullptr);
}

void GrabBehaviour::update(KRN::UpdateStage::Enum)
{
    Grabber* grabber = ready();
    if (!grabber)
        return;
    // A target that is held but out of reach matches neither branch, so the flag keeps its value
    // and the catch is not dropped.
    if (grabber->isAnyTargetInReach())
        setGrabbing(true);
    else if (!grabber->hasTarget())
        setGrabbing(false);
}

void GrabBehaviour::onExitState(void* payload)
{
    KRN::Behaviour::onExitState(payload);
    Grabber* grabber = ready();
    // With stopGrabbingOnExit off, the flag outlives the state only while the Grabber has a
    // target; an empty Grabber lowers it either way.
    if (grabber && (!grabber->hasTarget() || stopGrabbingOnExit))
        setGrabbing(false);
}

void GrabBehaviour::onTargetReleased(void*) { setGrabbing(false); }

} // namespace KorrinGames
