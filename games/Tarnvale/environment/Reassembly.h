#pragma once

// The tolerance tests the statue parts and the broken-object check share.
#include "math/Math.h"
#include "math/Types.h"

#include <cmath>

namespace KorrinGames::Reassembly {

// Within the tolerance on both axes, the bounds included.
inline bool offsetWithin(KRN::V2f deviation, KRN::V2f tolerance)
{
    return std::fabs(deviation.x) <= tolerance.x && std::fabs(deviation.y) <= tolerance.y;
}

// Angles compared the short way round, so a piece turned a whole turn more
// than its record still matches it.
inline bool rotationWithin(float current, float recorded, float tolerance)
{
    return std::fabs(KRN::Math<float>::UnwrapRadian(current - recorded)) <= tolerance;
}

} // namespace KorrinGames::Reassembly
