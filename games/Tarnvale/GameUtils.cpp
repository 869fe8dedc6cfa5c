/*
 * Answers questions about a node by looking up one of its components, and points the player
 * towards the next goal. When the component is missing, the lookup's null decides the answer: a
 * node without Health counts as alive, but neither as fully healthy nor as invincible. The
 * direction search collects candidates from the component pools on each call and keeps nothing
 * between calls. The life counter and the player's node come from SingleplayerSession.
 */
#include "Tarnvale/GameUtils.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/gameplay/Shard.h"
#include "Tarnvale/gameplay/orbs/SliverContainer.h"
#include "core/Node.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace KorrinGames {

namespace {

template <class C>
C* gameUtilsComponentOf(const KRN::Node* node)
{
    return node->getComponent<C>();
}

// The node of the first active component nearest to `from` (squared
// distance; a later one only wins when strictly closer). The pools list
// every allocated component, switched off or not.
KRN::Node* gameUtilsNearest(const std::vector<KRN::Component*>& candidates, KRN::V2f from)
{
    // Stays null for an empty list or when no candidate is active and owned, which the caller
    // takes as the sign to try its next kind of goal.
    KRN::Node* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (KRN::Component* c : candidates) {
        KRN::Node* node = c->owner();
        // The owner is tested first because worldPosition() is called on it below.
        if (!node || !c->active())
            continue;
        const KRN::V2f d = node->worldPosition() - from;
        const float distance = d.x * d.x + d.y * d.y;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = node;
        }
    }
    return best;
}

// A container still takes slivers, or calls for them with an active "pulse".
bool gameUtilsWantsSlivers(const SliverContainer* container)
{
    // Room is enough by itself; the child "pulse" matters only for a full container.
    if (container->numStoredObjects() < container->capacity())
        return true;
    const KRN::Symbol pulseName = KRN::FindSymbol("pulse");
    const KRN::Node* pulse = pulseName.empty() ? nullptr : container->owner()->getChild(pulseName, false);
    return pulse && pulse->active();
}

KRN::V2f gameUtilsRandomDirection()
{
    // The random number is scaled to 0 to 360 degrees, then to radians: 1073741823 is about half a
    // turn and gives roughly (-1, 0).
    const float angle = float(double(std::rand()) / 2147483647.0) * 360.0f * 0.017453292f;
    return {std::cos(angle), std::sin(angle)};
}

} // namespace

bool GameUtils::isAlive(const KRN::Node* node) { return isAlive(gameUtilsComponentOf<Health>(node)); }

bool GameUtils::isAlive(const Health* health) { return !health || health->alive(); }

bool GameUtils::hasFullHealth(const KRN::Node* node) { return hasFullHealth(gameUtilsComponentOf<Health>(node)); }

bool GameUtils::hasFullHealth(const Health* health) { return health && health->health() == health->healthMax(); }

bool GameUtils::hasLives(const KRN::Node*) { return SingleplayerSession::progressData.lives > 0; }

bool GameUtils::hasFullLives(const KRN::Node*) { return false; }

bool GameUtils::isInvincible(const KRN::Node* node)
{
    const Health* health = gameUtilsComponentOf<Health>(node);
    return health && health->invincible();
}

bool GameUtils::isStunned(const KRN::Node* node)
{
    const Stunnable* stunnable = gameUtilsComponentOf<Stunnable>(node);
    return stunnable && stunnable->stunned();
}

bool GameUtils::isGrabbedBy(const KRN::Node* node, const KRN::Node* grabber)
{
    const Grabable* grabable = gameUtilsComponentOf<Grabable>(node);
    return grabable && grabable->isGrabbedBy(grabber);
}

// Dereferencing targetGrabable() relies on Grabber::hasShard() being true only while there is a
// target.
KRN::Node* GameUtils::hasShard(const KRN::Node* node)
{
    const Grabber* grabber = gameUtilsComponentOf<Grabber>(node);
    if (!grabber || !grabber->hasShard())
        return nullptr;
    return grabber->targetGrabable()->owner();
}

KRN::V2f GameUtils::nextProgressDirection() { return nextProgressDirectionFrom(SingleplayerSession::getPlayerNode()); }

KRN::V2f GameUtils::nextProgressDirectionFrom(KRN::Node* player)
{
    // Without a player there is nothing to point from.
    if (!player)
        return gameUtilsRandomDirection();
    if (hasShard(player))
        return {-1.0f, 0.0f};
    const KRN::V2f from = player->worldPosition();
    std::vector<KRN::Component*> candidates;
    KRN::ComponentManager::getComponents(candidates, Shard::_info.type);
    KRN::Node* target = gameUtilsNearest(candidates, from);
    if (!target) {
        std::vector<KRN::Component*> containers;
        KRN::ComponentManager::getComponents(containers, SliverContainer::_info.type);
        // The list still holds the shards that were turned down, so it is emptied before the
        // containers go in. The owner is checked ahead of gameUtilsWantsSlivers, which
        // dereferences it, and the cast holds because the pool was asked for by SliverContainer's
        // type.
        candidates.clear();
        for (KRN::Component* c : containers)
            if (c->active() && c->owner() && gameUtilsWantsSlivers(static_cast<SliverContainer*>(c)))
                candidates.push_back(c);
        target = gameUtilsNearest(candidates, from);
    }
    if (!target)
        return gameUtilsRandomDirection();
    const KRN::V2f d = target->worldPosition() - from;
    // Dividing by the length makes a unit vector: an offset of (3, 4) has length 5 and gives (0.6,
    // 0.8). The negated comparison below turns away a NaN length as well as 0.
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A goal right at the player gives no direction.
    if (!(length > 0.0f))
        return gameUtilsRandomDirection();
    return d / length;
}

} // namespace KorrinGames
