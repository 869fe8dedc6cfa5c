/*
 * Scales the three flight limits from the distance between the node and its navigation target, and
 * puts them back when the state ends. The flight component is looked up when the scene is loaded
 * and kept as a handle, which is resolved again at each use. Scaling starts from the saved values
 * each time, so repeated updates do not compound.
 */
#include "Tarnvale/behaviours/SlowDownAtTargetBehaviour.h"

#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "components/ai/Navigate.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace KorrinGames {

using namespace KRN;

KRN_REGISTER_COMPONENT(SlowDownBirdAtTargetBehaviour)

void SlowDownBirdAtTargetBehaviour::declareProperties(ComponentProperties<SlowDownBirdAtTargetBehaviour>& p)
{
    using Self = SlowDownBirdAtTargetBehaviour;
    p.field("factor", &Self::factor, &Def::factor, "step=0.1 min=0 max=1");
    p.field("targetDistance", &Self::targetDistance, &Def::targetDistance, "step=0.1 min=0 max=100");
    p.field("startDistance", &Self::startDistance, &Def::startDistance, "step=0.5 min=0 max=500");
}

void SlowDownBirdAtTargetBehaviour::init(void* data, InitStage::Enum stage)
{
    NavigateBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        factor = defaults.factor;
        targetDistance = defaults.targetDistance;
        startDistance = defaults.startDistance;
        m_flight = PoolHandle();
    } else if (stage == InitStage::SceneLoaded && owner()) {
        m_flight = handleOf(owner()->getComponent<BirdFlyingMovement>());
    }
}

BirdFlyingMovement* SlowDownBirdAtTargetBehaviour::flight() const
{
    return resolveComponent<BirdFlyingMovement>(m_flight);
}

void SlowDownBirdAtTargetBehaviour::onEnterState(void* payload)
{
    if (!hasNeeds({{"Navigate", navigate() != nullptr}, {"BirdFlyingMovement", flight() != nullptr}}))
        return;
    NavigateBehaviour::onEnterState(payload);
}

void SlowDownBirdAtTargetBehaviour::onExitState(void* payload)
{
    // Read before the base exit runs, because the question is whether the state was active until
    // now.
    const bool wasOn = active();
    NavigateBehaviour::onExitState(payload);
    BirdFlyingMovement* f = flight();
    if (!wasOn || !f)
        return;
    f->overwriteMaxVelocity(f->savedMaxVelocity());
    f->setMaxGlideVelocity(f->savedMaxGlideVelocity());
    f->setImpulse(f->savedImpulse());
}

void SlowDownBirdAtTargetBehaviour::update(UpdateStage::Enum)
{
    const Navigate* nav = navigate();
    BirdFlyingMovement* f = flight();
    if (!nav || !f || !owner())
        return;
    float p = 1.0f;
    // Equal distances would divide by zero below; p then stays 1 and the full factor applies at
    // any distance.
    if (startDistance != targetDistance) {
        // No target yet is the largest float on both axes: infinitely far.
        const float d = glm::length(nav->target() - owner()->position());
        // With the defaults 10 and 3, a distance of 6.5 gives -3.5 / -7 = 0.5; beyond 10 it clamps
        // to 0, within 3 to 1.
        p = std::clamp((d - startDistance) / (targetDistance - startDistance), 0.0f, 1.0f);
    }
    // A p of 0.5 with factor 0.2 gives 0.6.
    const float s = 1.0f + (factor - 1.0f) * p;
    // The negated comparison also returns for a NaN.
    if (!(s < 1.0f))
        return;
    f->setMaxVelocity(f->savedMaxVelocity() * s);
    f->setMaxGlideVelocity(f->savedMaxGlideVelocity() * s);
    f->setImpulse(f->savedImpulse() * s);
}

} // namespace KorrinGames
