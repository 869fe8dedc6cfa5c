#pragma once

#include "math/Types.h"

#include <cmath>
#include <cstdlib>

namespace KRN {

namespace MathDetail {
template <typename Real>
struct Constants;

template <>
struct Constants<float> {
    static constexpr float PI = 3.1415927f;
    static constexpr float TWO_PI = 6.2831855f;
    static constexpr float HALF_PI = 1.5707964f;
    static constexpr float THREE_HALF_PI = 4.712389f;
    static constexpr float QUATER_PI = 0.7853982f;
    static constexpr float INV_PI = 0.31830987f;
    static constexpr float INV_TWO_PI = 1.0f / TWO_PI;
    static constexpr float SQRT_HALF = 0.70710677f;
    static constexpr float SQRT_TWO = 1.4142135f;
    static constexpr float DEG_TO_RAD = 0.017453292f;
    static constexpr float RAD_TO_DEG = 57.295776f;
};

template <>
struct Constants<double> {
    static constexpr double PI = 3.141592653589793;
    static constexpr double TWO_PI = 6.283185307179586;
    static constexpr double HALF_PI = 1.5707963267948966;
    static constexpr double THREE_HALF_PI = 4.71238898038469;
    static constexpr double QUATER_PI = 0.7853981633974483;
    static constexpr double INV_PI = 0.3183098861837907;
    static constexpr double INV_TWO_PI = 1.0 / TWO_PI;
    static constexpr double SQRT_HALF = 0.7071067811865476;
    static constexpr double SQRT_TWO = 1.4142135623730951;
    static constexpr double DEG_TO_RAD = 0.017453292519943295;
    static constexpr double RAD_TO_DEG = 57.29577951308232;
};
} // namespace MathDetail

// Numeric helpers over float or double. Random numbers come from the C
// library's rand(), so a seed given to srand() repeats the same draws.
template <typename Real>
class Math : public MathDetail::Constants<Real> {
    using C = MathDetail::Constants<Real>;

public:
    using Vec2 = glm::vec<2, Real>;

    // rand() returns 0 to this value inclusive.
    static constexpr int RandomMax = 2147483647;

    // Remainder of a / b with the sign of a.
    static Real Mod(Real a, Real b) { return std::fmod(a, b); }

    // A value from 0 to x inclusive.
    static Real Random(Real x) { return static_cast<Real>(std::rand()) / static_cast<Real>(RandomMax) * x; }

    // An index drawn by weight: the first whose running sum exceeds a draw
    // from 0 to total; the last index when none does.
    static unsigned int WeightedRandom(const Real* weights, unsigned int count, Real total)
    {
        if (count == 0)
            return 0;
        Real r = Random(total);
        Real sum = 0;
        for (unsigned int i = 0; i < count; ++i) {
            sum += weights[i];
            if (sum > r)
                return i;
        }
        return count - 1;
    }

    static unsigned int WeightedRandom(const Real* weights, unsigned int count)
    {
        Real total = 0;
        for (unsigned int i = 0; i < count; ++i)
            total += weights[i];
        return WeightedRandom(weights, count, total);
    }

    // The angle wrapped into -PI to PI.
    static Real UnwrapRadian(Real angle)
    {
        Real a = Mod(angle, C::TWO_PI);
        if (a > C::PI)
            return a - C::TWO_PI;
        if (a < -C::PI)
            return a + C::TWO_PI;
        return a;
    }

    // Crossing of the lines p + t*d and q + u*e; false when they are parallel.
    static bool FindLineLineIntersectionParameters(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e,
                                                   Real& t, Real& u)
    {
        Real c = d.x * e.y - d.y * e.x;
        if (c == 0)
            return false;
        Vec2 w = q - p;
        t = (e.y * w.x - e.x * w.y) / c;
        u = (d.y * w.x - d.x * w.y) / c;
        return true;
    }

    static bool FindLineLineIntersection(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e, Vec2& out)
    {
        Real t, u;
        if (!FindLineLineIntersectionParameters(p, d, q, e, t, u))
            return false;
        out = p + t * d;
        return true;
    }

    // True when the segments a0-a1 and b0-b1 cross, ends included.
    static bool FindEdgeEdgeIntersection(const Vec2& a0, const Vec2& a1, const Vec2& b0, const Vec2& b1, Vec2& out)
    {
        Vec2 d = a1 - a0;
        Real t, u;
        if (!FindLineLineIntersectionParameters(a0, d, b0, b1 - b0, t, u))
            return false;
        if (t < 0 || t > 1 || u < 0 || u > 1)
            return false;
        out = a0 + t * d;
        return true;
    }
};

} // namespace KRN
