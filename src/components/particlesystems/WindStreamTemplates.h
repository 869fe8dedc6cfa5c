#pragma once

#include "math/Types.h"

#include <vector>

namespace KRN {

// The shapes wind streams are drawn from, one instance per stream.
namespace WindStreamTemplates {

// A ribbon of `controlPoints` segments from x = 0 to about x = 1 (the step
// 1 / n accumulated in f32), width 1, ending in a point: pairs (x, -0.5),
// (x, 0.5), then the tip (x, 0). 2n + 1 vertices; for n <= 0 the single
// vertex (0, 0). All at depth z.
std::vector<V3f> ribbon(i32 controlPoints, float z);

// The particle: one triangle pointing along +x.
std::vector<V3f> triangle(float z);

} // namespace WindStreamTemplates

} // namespace KRN
