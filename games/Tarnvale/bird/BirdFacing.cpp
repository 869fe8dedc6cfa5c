/*
 * Reads facing from the scale's signs: (1, -1) faces left, with its upright angle at pi.
 */
#include "Tarnvale/bird/BirdFacing.h"

#include "core/Node.h"
#include "math/Math.h"

namespace KorrinGames::BirdFacing {

bool facesLeft(const KRN::Node& bird)
{
    const KRN::V2f s = bird.scale();
    return s.x < 0.0f || s.y < 0.0f;
}

float uprightAngle(const KRN::Node& bird) { return bird.scale().y < 0.0f ? KRN::Math<float>::PI : 0.0f; }

} // namespace KorrinGames::BirdFacing
