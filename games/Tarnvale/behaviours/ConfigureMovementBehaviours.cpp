/*
 * Two behaviours override movement settings for as long as a brain state lasts. Each looks up its
 * movement component at Created and keeps a handle, applies its settings in onEnterState and
 * resets them in onExitState. The handle is resolved at every use, so a movement component that is
 * missing or destroyed leaves nothing to configure, while the behaviour is still switched on and
 * off.
 */
#include "Tarnvale/behaviours/ConfigureMovementBehaviours.h"

#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/creatures/mammal/MammalMovement.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ConfigureFlyToPositionBehaviour)
KRN_REGISTER_COMPONENT(ConfigureMammalMovementBehaviour)

namespace {

// The node's component of exactly class T.
template <class T>
KRN::PoolHandle configuredMovementOf(const KRN::Component* self)
{
    return KRN::handleOf(self->owner() ? self->owner()->getComponentByType(T::_info.type, false) : nullptr);
}

} // namespace

void ConfigureFlyToPositionBehaviour::declareProperties(KRN::ComponentProperties<ConfigureFlyToPositionBehaviour>& p)
{
    p.field("speed", &ConfigureFlyToPositionBehaviour::m_speed, &Def::speed, "step=0.5 min=-1 max=10000");
    p.field("targetReachedDistance", &ConfigureFlyToPositionBehaviour::m_targetReachedDistance,
            &Def::targetReachedDistance, "step=0.5 min=-1 max=100000");
}

void ConfigureFlyToPositionBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    if (stage == KRN::InitStage::Allocated) {
        // A default-built Def supplies the values, so the -1 for "leave alone" is not repeated
        // here.
        const Def defaults;
        m_speed = defaults.speed;
        m_targetReachedDistance = defaults.targetReachedDistance;
        m_flight = KRN::PoolHandle();
    }
    KRN::Behaviour::init(data, stage);
    if (stage == KRN::InitStage::Created)
        m_flight = configuredMovementOf<FlyToPosition>(this);
}

FlyToPosition* ConfigureFlyToPositionBehaviour::flight() const
{
    // Can be null, so callers test the result on each use.
    return KRN::resolveComponent<FlyToPosition>(m_flight);
}

void ConfigureFlyToPositionBehaviour::onEnterState(void*)
{
    setActive(true);
    FlyToPosition* f = flight();
    if (!f)
        return;
    // Zero is a real setting and is applied. With speed 0.5 and targetReachedDistance -1, only the
    // speed factor changes.
    if (m_speed >= 0.0f) // not for NaN
        f->setSpeedFactor(m_speed);
    if (m_targetReachedDistance >= 0.0f)
        f->setTargetReachedDistance(m_targetReachedDistance);
}

void ConfigureFlyToPositionBehaviour::onExitState(void*)
{
    setActive(false);
    // Both resets run whichever settings were applied on entry, even when both were negative.
    if (FlyToPosition* f = flight()) {
        f->resetSpeedFactor();
        f->resetTargetReachedDistance();
    }
}

void ConfigureMammalMovementBehaviour::declareProperties(KRN::ComponentProperties<ConfigureMammalMovementBehaviour>& p)
{
    p.field("walkSpeed", &ConfigureMammalMovementBehaviour::m_walkSpeed, &Def::walkSpeed, "step=0.1 min=-1.f max=100");
}

void ConfigureMammalMovementBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    if (stage == KRN::InitStage::Allocated) {
        m_walkSpeed = Def().walkSpeed;
        m_walker = KRN::PoolHandle();
    }
    KRN::Behaviour::init(data, stage);
    // Needs the owner's components to exist, hence Created and not Allocated, where the handle is
    // only cleared.
    if (stage == KRN::InitStage::Created)
        m_walker = configuredMovementOf<MammalMovement>(this);
}

MammalMovement* ConfigureMammalMovementBehaviour::walker() const
{
    return KRN::resolveComponent<MammalMovement>(m_walker);
}

void ConfigureMammalMovementBehaviour::onEnterState(void*)
{
    setActive(true);
    MammalMovement* m = walker();
    // A walkSpeed of 0 is applied too; the default -1 and NaN fail the comparison and leave the
    // current speed.
    if (m && m_walkSpeed >= 0.0f)
        m->setCurrentWalkSpeed(m_walkSpeed);
}

void ConfigureMammalMovementBehaviour::onExitState(void*)
{
    setActive(false);
    // Runs even if entry set no speed, so a walk speed set by someone else during the state is
    // also reset.
    if (MammalMovement* m = walker())
        m->resetWalkSpeed();
}

} // namespace KorrinGames
