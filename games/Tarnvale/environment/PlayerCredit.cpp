/*
 * Decides whether harm to a node counts for the player, finds the player's grabber and what it
 * last held, and announces player damage as an event.
 */
#include "Tarnvale/environment/PlayerCredit.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KorrinGames {

namespace {
constexpr uint64_t kCreditPlayerTag = 1; // "player"
}

bool creditsPlayer(const KRN::Node* victimRoot)
{
    // The tag test comes first, so the player's own root is refused whatever its Health says.
    if (!victimRoot || victimRoot->hasAnyTags(kCreditPlayerTag))
        return false;
    const auto* health = static_cast<const Health*>(
        victimRoot->getComponentByType(Health::_info.type, false, KRN::Symbol(), false, false));
    return health && !health->invincible();
}

KRN::Node* lastGrabbedRoot(KRN::PoolHandle grabberHandle)
{
    // hasTarget() is not asked here, which is why an object already let go of still yields its
    // root.
    const Grabber* grabber = Grabber::getComponent(grabberHandle);
    const Grabable* target = grabber ? grabber->targetGrabable() : nullptr;
    KRN::Node* node = target ? target->owner() : nullptr;
    return node ? node->root() : nullptr;
}

KRN::PoolHandle playerGrabber()
{
    const KRN::Node* player = SingleplayerSession::getPlayerNode();
    const KRN::Component* grabber =
        player ? player->getComponentByType(Grabber::_info.type, false, KRN::Symbol(), false, false) : nullptr;
    return grabber ? grabber->handle : KRN::PoolHandle();
}

void announcePlayerDamage(KRN::Node* node, Damage* damage)
{
    KRN::EventManager* events = the<KRN::EventManager>();
    // A null node skips only the node's own event; the global one is sent regardless.
    if (node)
        events->emitNodeEvent(node, "playerDealtDamage", damage);
    events->getEvent(KRN::Symbolize("playerDealtDamage"))->emit(damage);
}

} // namespace KorrinGames
