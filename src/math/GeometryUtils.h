#pragma once

#include "math/Types.h"

namespace KRN {

class GeometryUtils {
public:
    // Where a chaser leaving origin with the speed of chaserVelocity meets a
    // target moving at a constant targetVelocity. The target's position when
    // it cannot be caught; never farther from origin than rangeFactor times
    // the target's current distance.
    static V2f predictIntersection(V2f origin, V2f chaserVelocity, V2f targetPosition, V2f targetVelocity,
                                   float rangeFactor);
};

} // namespace KRN
