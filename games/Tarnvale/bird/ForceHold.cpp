/*
 * Tells a node through events that a force has taken it or let it go; a release after the
 * EventManager is gone tells nobody.
 */
#include "Tarnvale/bird/ForceHold.h"

#include "core/EventManager.h"
#include "core/Node.h"

namespace KorrinGames::ForceHold {

void take(KRN::Node* node, KRN::Component* holder)
{
    if (node)
        the<KRN::EventManager>()->emitNodeEvent(node, "heldByForce", holder);
}

void letGo(KRN::Node* node, KRN::Component* holder)
{
    if (node && Singleton<KRN::EventManager>::exists())
        the<KRN::EventManager>()->emitNodeEvent(node, "letGoByForce", holder);
}

} // namespace KorrinGames::ForceHold
