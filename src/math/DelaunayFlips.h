#pragma once

// Fatter triangles for a cut outline, and convex fans made of them.
//
// An ear cut is free to leave long thin triangles: over a range of hills on
// a flat base, most triangles run from the two base corners to the crests,
// each as long as the fill and a few pixels wide. A software rasteriser
// pays for every block of pixels an edge crosses, so such a fill costs
// several times its area. Flipping the shared edge of two triangles to
// the other diagonal of their quad, where the quad is convex and the other
// diagonal gives the rounder pair (Lawson's flips towards the constrained
// Delaunay triangulation), keeps the same points, the same outline and the
// same covered area, and ends with the thin triangles the outline itself
// forces.
//
// A renderer draws convex pieces as triangle fans from their first corner;
// `fans` groups the triangles so that those fans are exactly the triangles
// given.

#include "math/Triangulation.h"

#include <cstddef>
#include <vector>

namespace KRN::DelaunayFlips {

// Flips shared edges of the counter-clockwise `triangles` (indices into
// `points`) whose quad is strictly convex and whose fourth point lies inside
// the circle through the other three, until none does or `maxFlips` were
// made; returns how many. Points close to one circle are left as they are.
// Each triangle stays counter-clockwise and not flat, and the triangles
// cover what they covered.
size_t flip(const std::vector<V2f>& points, std::vector<Triangulation::Triangle>& triangles, size_t maxFlips);

// The triangles grouped into convex pieces, each its apex first and then
// its rim counter-clockwise, so that the fan from the apex is the piece's
// triangles; a piece takes as many neighbours around its apex as stay convex.
void fans(const std::vector<V2f>& points, const std::vector<Triangulation::Triangle>& triangles,
          std::vector<Triangulation::Piece>& pieces);

} // namespace KRN::DelaunayFlips
