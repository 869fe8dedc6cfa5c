#include "Tarnvale/bird/Grabber.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/Grabable.h"
#include "core/Node.h"

namespace KorrinGames {

void Grabber::declareProperties(KRN::ComponentProperties<Grabber>& p)
{
    p.ro("hasTarget", &Grabber::hasTarget);
    p.ro("hasShard", &Grabber::hasShard);
}

void Grabber::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_grabState = Idle;
        m_targetGrabable = KRN::PoolHandle();
        m_grabPoint = KRN::V2f(0.0f, 0.0f);
        m_gripLocked = false;
    }
}

Grabable* Grabber::targetGrabable() const { return Grabable::getComponent(m_targetGrabable); }

void Grabber::setTargetGrabable(Grabable* target) { m_targetGrabable = target ? target->handle : KRN::PoolHandle(); }

void Grabber::grabTarget(Grabable* target, KRN::V2f anchor, bool pull)
{
    if (m_gripLocked || !target)
        return;
    setTargetGrabable(target);
    m_grabPoint = anchor;
    m_grabState = pull ? Pulling : Holding;
}

bool Grabber::hasShard() const
{
    if (!hasTarget())
        return false;
    const Grabable* target = targetGrabable();
    return target && target->owner() && target->owner()->hasAnyTags(GameTags::shard);
}

KRN_REGISTER_COMPONENT(Grabber)

} // namespace KorrinGames
