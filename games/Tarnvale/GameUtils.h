#pragma once

#include "math/Types.h"

namespace KRN {
class Node;
}

namespace KorrinGames {

class Health;

// Questions that creatures, hazards, orbs and the game shell ask about
// nodes. Node arguments are never null.
class GameUtils {
public:
    // True without a Health (a rock), else while health is above 0.
    static bool isAlive(const KRN::Node* node);
    static bool isAlive(const Health* health);
    // Exactly at healthMax (float equality); false without a Health.
    static bool hasFullHealth(const KRN::Node* node);
    static bool hasFullHealth(const Health* health);
    // While the session's life counter is above 0; the node is not looked at.
    static bool hasLives(const KRN::Node* node);
    // Always false.
    static bool hasFullLives(const KRN::Node* node);
    // The flag of the node's Health; false without one.
    static bool isInvincible(const KRN::Node* node);
    // The flag of the node's Stunnable; false without one.
    static bool isStunned(const KRN::Node* node);
    // Whether the node's Grabable lists grabber among its holders; false without one.
    static bool isGrabbedBy(const KRN::Node* node, const KRN::Node* grabber);
    // The node the node's Grabber pulls or holds when that node carries the
    // tag "shard"; else null.
    static KRN::Node* hasShard(const KRN::Node* node);
    // A unit vector from the session's player towards its next goal.
    static KRN::V2f nextProgressDirection();
    // The same from a given player node (null: no player): (-1, 0) while its
    // Grabber holds a shard; else towards the nearest active Shard; else
    // towards the nearest active SliverContainer that is not full or has an
    // active child "pulse"; else a random unit vector.
    static KRN::V2f nextProgressDirectionFrom(KRN::Node* player);
};

} // namespace KorrinGames
