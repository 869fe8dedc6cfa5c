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
// Delaunay triangulation), keeps the same points and the same covered area.
// Run to their end, the flips leave only the thin triangles the outline
// itself forces; but the caller caps them (Triangulation::convexPieces at
// 16 a triangle), and a pass that reaches the cap stops there, with some
// shared edges still failing the circle test and their thin triangles left.
// Most outlines end far below the cap (a circle under 3 flips a triangle,
// combs and zigzags under 1). A long curving band (bench_fill's spiral)
// reaches it from about 4,000 points, a densely sampled wavy top over a far
// flat base at about 16,000, and uncapped their flips grow much faster than
// their points: the spiral's would be 28 a triangle at 4,000 points, 96 at
// 16,000 and 344 at 64,000, 14 times the flips for 4 times the points. The
// cap bounds that cost, keeping the flips linear in the triangles; the fill
// pays for the thin triangles left instead.
//
// The flips are constrained: an edge of the outline is never flipped, also
// where both its sides are filled (an outline walked round twice, or areas
// of winding -1 and -2 on either side), so every edge the cut put on the
// outline is still an edge of the flipped triangles.
//
// A renderer draws convex pieces as triangle fans from their first corner;
// `fans` groups the triangles so that those fans are exactly the triangles
// given.

#include "math/Triangulation.h"

#include <cstddef>
#include <vector>

namespace KRN::DelaunayFlips {

// Flips shared edges of the counter-clockwise `triangles` (indices into
// `points`) whose quad is strictly convex and whose fourth point lies
// strictly inside the circle through the other three, until none does or
// `maxFlips` were made (and some may still do); returns how many. The edges
// in `outlineEdges` (the cut's, Triangulation::triangulate) are never
// flipped; points on one circle are left as they are. Each triangle stays
// counter-clockwise and not flat, and the triangles cover what they
// covered. Linear in the triangles and the flips made.
size_t flip(const std::vector<V2f>& points, std::vector<Triangulation::Triangle>& triangles,
            const std::vector<Triangulation::Edge>& outlineEdges, size_t maxFlips);

// The triangles grouped into convex pieces, each its apex first and then
// its rim counter-clockwise, so that the fan from the apex is the piece's
// triangles; a piece takes as many neighbours around its apex as stay
// convex. Linear in the triangles.
void fans(const std::vector<V2f>& points, const std::vector<Triangulation::Triangle>& triangles,
          std::vector<Triangulation::Piece>& pieces);

} // namespace KRN::DelaunayFlips
