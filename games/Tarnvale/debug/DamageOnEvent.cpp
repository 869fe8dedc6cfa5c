/*
 * Sends a fixed amount of scratch damage to a chosen node when triggered, as a debugging aid.
 */
#include "Tarnvale/debug/DamageOnEvent.h"

#include "Tarnvale/GameStructs.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(DamageOnEvent)

void DamageOnEvent::declareProperties(KRN::ComponentProperties<DamageOnEvent>& p)
{
    p.field("amount", &DamageOnEvent::amount, &Def::amount, "min=0 ");
    p.field<KRN::PropertyType::Path>("target", &DamageOnEvent::target, &Def::target);
}

void DamageOnEvent::onEvent(void*)
{
    // The path is resolved at each event, starting from the owner; if it finds no node, nothing is
    // sent.
    KRN::Node* node = target.empty() ? owner() : KRN::Node::find(owner(), target);
    if (!node)
        return;
    // Fields not set below keep the defaults.
    Damage damage = Damage::defaultDescriptor();
    damage.amount = amount;
    damage.kind = Damage::Scratch;
    Singleton<KRN::EventManager>::instance()->emitNodeEvent(node, "damage", &damage);
}

} // namespace KorrinGames
