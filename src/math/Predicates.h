#pragma once

// The two geometric tests the fill's cut and flips decide everything by:
// which way three points turn, and whether a fourth lies inside the circle
// through three. Both are exact: a quick double evaluation answers when its
// value is clearly away from zero (its rounding error bounded as in
// Shewchuk's adaptive predicates), and otherwise the determinant is summed
// exactly as a floating-point expansion. So a point on a line or a circle is
// never rounded to either side, whatever the coordinates' scale, and every
// caller asked the same question gets the same answer.
//
// Exact for any finite coordinates whose products neither overflow nor
// underflow a double: every float, and doubles whose coordinates and
// differences lie between about 1e-70 and 1e70 in size (or are zero).

#include "math/Types.h"

#include <cmath>

namespace KRN::Predicates {

namespace Detail {
// The double's unit roundoff, 2^-53, and the filters' error bounds from it.
constexpr double Epsilon = 1.1102230246251565e-16;
constexpr double OrientBound = (3.0 + 16.0 * Epsilon) * Epsilon;
constexpr double InCircleBound = (10.0 + 96.0 * Epsilon) * Epsilon;

int orientExact(double ax, double ay, double bx, double by, double cx, double cy);
int inCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);
} // namespace Detail

// 1 when a b c turn left (counter-clockwise, y up), -1 when they turn right,
// 0 when they lie on one line.
inline int orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (ax - cx) * (by - cy), right = (ay - cy) * (bx - cx);
    const double det = left - right;
    // Products of opposite signs (or a zero one) cannot cancel: the sign is
    // right as rounded.
    if (left > 0.0 ? right <= 0.0 : left < 0.0 ? right >= 0.0 : true)
        return (det > 0.0) - (det < 0.0);
    const double bound = Detail::OrientBound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return Detail::orientExact(ax, ay, bx, by, cx, cy);
}

inline int orient(V2f a, V2f b, V2f c) { return orient(a.x, a.y, b.x, b.y, c.x, c.y); }

// For a b c counter-clockwise: 1 when d lies inside the circle through them,
// -1 outside, 0 on it (the sign is reversed for a b c clockwise, and 0 for
// a b c on one line unless d is on that line too).
inline int inCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = Detail::InCircleBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return Detail::inCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

inline int inCircle(V2f a, V2f b, V2f c, V2f d) { return inCircle(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y); }

// How many times this thread has had to sum a determinant exactly, for tests
// that must know their cases reach the exact arithmetic.
u64 exactEvaluations();

} // namespace KRN::Predicates
