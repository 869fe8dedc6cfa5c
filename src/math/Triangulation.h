#pragma once

// Triangles and convex pieces that fill an outline whole: no gap between
// them, nothing outside the outline.
//
// The outline may run either way round, hold points on a straight line,
// repeat a point next to itself (a closing point equal to the first one
// included) and touch itself: at a point it visits twice (lobes on a point,
// a lobe in a notch, a hole touching the border), with a point on another
// edge, or along an edge walked out and back. What is filled is every point
// the outline winds round, whatever the winding number but zero: for an
// outline that does not cross itself, its inside; where it crosses itself
// at one of its points (a figure of eight through a point), both lobes.
//
// Edges that run along each other are summed first, each stretch weighted
// by the ways the outline runs along it. A stretch walked out and back as
// often (a slit) weighs nothing and is no part of the outline from then on,
// even where it crosses another edge: the fill is the outline without the
// slit. So (0,0) (10,0) (10,10) (0,10) (0,5) (15,5) (0,5), whose slit runs
// out through the right side, fills the square, area 100. Where two edges
// that weigh something cross between their ends nothing is filled: the
// crossing is no point of the outline for a triangle to have as a corner.
//
// The cut is a sweep in n log n (see the notes in the source). Every corner
// of a result is a point of the outline, given by its index (one index for
// all the points at one place), so triangles that meet share their corners
// exactly.
//
// Fills do not use the physics decomposition (box2d's b2Polygon): its pieces
// are capped at 8 corners, cut in float and dropped when too thin or small
// for a body, while a fill must cover every outline whole.

#include "math/Types.h"

#include <array>
#include <vector>

namespace KRN::Triangulation {

using Triangle = std::array<u32, 3>;
using Edge = std::array<u32, 2>;
using Piece = std::vector<u32>;

// Counter-clockwise triangles (y up) of indices into `outline`, none of
// them flat. False, with no triangles, when the outline has fewer than
// three distinct points, a point that is not a number, nothing it winds
// round, or two edges that cross between their ends.
bool triangulate(const std::vector<V2f>& outline, std::vector<Triangle>& triangles);

// The same, and the triangles' edges that lie on the outline (once each,
// its two ends in either order): those across which the winding number
// changes, a slit's stretches left out. Edges the outline runs along twice
// the same way, or with filled ground on both sides, are among them.
bool triangulate(const std::vector<V2f>& outline, std::vector<Triangle>& triangles, std::vector<Edge>& outlineEdges);

// The pieces the filled path renderers draw: the triangles, flipped towards
// the Delaunay ones without crossing the outline's edges (DelaunayFlips.h,
// at most 16 flips a triangle) and grouped into convex fans. Each piece is
// its apex, then its rim counter-clockwise; its triangle fan from the apex
// is exactly the flipped triangles it holds (a rim corner may lie on a
// straight line between its neighbours). False, with no pieces, where
// `triangulate` is.
bool convexPieces(const std::vector<V2f>& outline, std::vector<Piece>& pieces);

} // namespace KRN::Triangulation
