/*
 * Turns an incoming event into a damage record built from the component's tunables and sends it to
 * the root of the node's hierarchy.
 */
#include "Tarnvale/creatures/other/DamageOnEvent.h"

#include "core/EventManager.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(DamageOnEvent)

namespace {
constexpr int32_t DamageOnEventKindEnum = 82;
}

void DamageOnEvent::declareProperties(KRN::ComponentProperties<DamageOnEvent>& p)
{
    p.field("amount", &DamageOnEvent::amount, &Def::amount);
    p.field("invincibleDuration", &DamageOnEvent::invincibleDuration, &Def::invincibleDuration);
    p.field("angularImpulse", &DamageOnEvent::angularImpulse, &Def::angularImpulse);
    p.field<DamageOnEventKindEnum>("damageType", &DamageOnEvent::damageType, &Def::damageType);
}

void DamageOnEvent::onEvent(void*)
{
    if (!active() || !owner())
        return;
    // Starting from the default record keeps the fields not set below at their defaults.
    Damage damage = Damage::defaultDescriptor();
    damage.amount = amount;
    damage.kind = damageType;
    damage.invincibleDuration = invincibleDuration;
    damage.angularImpulse = angularImpulse;
    // The record is a local: a receiver that keeps it beyond this call must copy it.
    the<KRN::EventManager>()->emitNodeEvent(owner()->root(), "damage", &damage);
}

} // namespace KorrinGames
