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
    }
}

Grabable* Grabber::targetGrabable() const { return Grabable::getComponent(m_targetGrabable); }

void Grabber::setTargetGrabable(Grabable* target) { m_targetGrabable = target ? target->handle : KRN::PoolHandle(); }

bool Grabber::hasShard() const
{
    if (!hasTarget())
        return false;
    const Grabable* target = targetGrabable();
    return target && target->owner() && target->owner()->hasAnyTags(GameTags::shard);
}

KRN_REGISTER_COMPONENT(Grabber)

} // namespace KorrinGames
