/*
 * Drives the choice of idle variant from a timer that renews itself, with no work per tick.
 * Entering the state calls pick at once, and each pick announces its choice and schedules the
 * next. Leaving the state clears the choice and breaks the chain.
 */
#include "Tarnvale/behaviours/PickIdleAnimationBehaviour.h"

#include "core/EventManager.h"

#include <algorithm>
#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(PickIdleAnimationBehaviour)

void PickIdleAnimationBehaviour::declareProperties(KRN::ComponentProperties<PickIdleAnimationBehaviour>& p)
{
    using Self = PickIdleAnimationBehaviour;
    // The maximum matches the five picked flags below; a higher variant would raise none of them.
    p.field("animationCount", &Self::animationCount, &Def::animationCount, "step=1 min=0 max=5");
    p.field("intervalRange", &Self::intervalRange, &Def::intervalRange);
    p.ro("picked1", &Self::isPicked<1>, "readonly=true").unsaved();
    p.ro("picked2", &Self::isPicked<2>, "readonly=true").unsaved();
    p.ro("picked3", &Self::isPicked<3>, "readonly=true").unsaved();
    p.ro("picked4", &Self::isPicked<4>, "readonly=true").unsaved();
    p.ro("picked5", &Self::isPicked<5>, "readonly=true").unsaved();
}

void PickIdleAnimationBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Behaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        animationCount = 3;
        intervalRange = KRN::V2f(2.0f, 8.0f);
        m_pick.bind<&PickIdleAnimationBehaviour::pick>(this);
    } else if (stage == KRN::InitStage::DefApplied) {
        m_picked = 0;
    }
}

void PickIdleAnimationBehaviour::deInit()
{
    KRN::Behaviour::deInit();
    m_pick.free();
}

int PickIdleAnimationBehaviour::variantFor(uint32_t count, double r)
{
    const double v = 1.0 + std::floor(double(count) * r);
    // With count 3, a draw of 0.5 gives 1 + floor(1.5) = 2, and a draw of 1 gives 4, which is cut
    // to 3.
    return int(std::min(v, double(count)));
}

void PickIdleAnimationBehaviour::onEnterState(void* payload)
{
    KRN::Behaviour::onEnterState(payload);
    pick();
}

void PickIdleAnimationBehaviour::pick()
{
    // A count of zero keeps the last choice and sends no event, but the timer still runs, so a
    // count set later takes effect at the next pick.
    if (animationCount != 0) {
        m_picked = variantFor(animationCount, behaviourUniform());
        if (owner())
            the<KRN::EventManager>()->emitNodeEvent(owner(), "idleChanged", this);
    }
    m_pick.cancel();
    m_pick.schedule(behaviourDraw(intervalRange));
}

void PickIdleAnimationBehaviour::onExitState(void* payload)
{
    KRN::Behaviour::onExitState(payload);
    m_picked = 0;
    // pick does not check the state, so a timer left running would go on choosing variants after
    // the exit.
    m_pick.cancel();
}

} // namespace KorrinGames
