#pragma once

#include "math/Types.h"

#include <algorithm>
#include <cmath>

namespace KorrinGames {

// The signed angle (radians) of a unit direction u: the arc cosine of its x
// component, positive when the x axis turned by it lands within 0.01 of u in
// both components, so directions below the x axis give negative angles.
inline float signedDirectionAngle(KRN::V2f u)
{
    const float angle = std::acos(std::clamp(u.x, -1.0f, 1.0f));
    const bool matches = std::fabs(std::cos(angle) - u.x) < 0.01f && std::fabs(std::sin(angle) - u.y) < 0.01f;
    return matches ? angle : -angle;
}

} // namespace KorrinGames
