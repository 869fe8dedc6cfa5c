#pragma once

#include "math/Types.h"

#include <algorithm>
#include <vector>

namespace KRN {
class Component;
}

namespace KRN::ClampedBSpline {

// Above this the plain recursion of the basis (doubling with each degree)
// would stall a frame.
inline constexpr u8 MaxDegree = 7;

// True for a degree up to MaxDegree; otherwise says so about `who` (a
// content message) and gives false.
bool acceptDegree(u8 degree, Component* who);

// Knot m of n control points and degree d on the clamped uniform knot
// vector: d + 1 zeros, then steps of 1 up to n - d.
inline float knot(int n, int d, unsigned m) { return float(std::min(std::max(int(m) - d, 0), n - d)); }

// The basis function N(i, k) at t, plain recursion (both ends of the
// lowest-order span included).
inline float coxDeBoor(int n, int d, float t, unsigned i, unsigned k)
{
    const float ti = knot(n, d, i);
    if (k <= 1)
        return ti <= t && t <= knot(n, d, i + 1) ? 1.0f : 0.0f;
    float a = 0.0f;
    const float da = knot(n, d, i + k - 1) - ti;
    if (da > 0.0f)
        a = (t - ti) / da * coxDeBoor(n, d, t, i, k - 1);
    float b = 0.0f;
    const float tik = knot(n, d, i + k);
    const float db = tik - knot(n, d, i + 1);
    if (db > 0.0f)
        b = (tik - t) / db * coxDeBoor(n, d, t, i + 1, k - 1);
    return a + b;
}

// Adds to *out the control points weighted by N(i, order) at t; weights of
// 0.001 or less are skipped and the rest are not renormalised.
inline void addCurvePoint(const std::vector<V2f>& controls, int d, unsigned order, float t, V2f* out)
{
    const int n = int(controls.size());
    for (unsigned i = 0; i < controls.size(); ++i) {
        const float w = coxDeBoor(n, d, t, i, order);
        if (w > 0.001f)
            *out += controls[i] * w;
    }
}

} // namespace KRN::ClampedBSpline
