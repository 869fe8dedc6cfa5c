#pragma once

#include "memory/ObjectPool.h"

namespace KRN {
class Node;
}

namespace KorrinGames {

struct Damage;

// Whether harm dealt to the root `victimRoot` counts for the player: the
// root has a Health (exactly that class) that is not invincible and is not
// the player's own. Hazards test this before crediting the player.
bool creditsPlayer(const KRN::Node* victimRoot);
// The root of the node of the Grabable that the grabber of that handle took
// hold of last (kept after a release); null when there is none.
KRN::Node* lastGrabbedRoot(KRN::PoolHandle grabber);
// The handle of the player node's Grabber (exactly that class), or none.
KRN::PoolHandle playerGrabber();
// Sends "playerDealtDamage" with the record to the node, then globally.
void announcePlayerDamage(KRN::Node* node, Damage* damage);

} // namespace KorrinGames
