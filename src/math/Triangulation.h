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
// Where two edges cross between their ends nothing is filled: the crossing
// is no point of the outline for a piece to have as a corner.
//
// The cut is a sweep in n log n (see the notes in the source); the
// triangles then merge, across the diagonals between them, into convex
// pieces in linear time. Every corner of a result is a point of the
// outline, given by its index, so pieces that meet share their corners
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
using Piece = std::vector<u32>;

// Counter-clockwise triangles (y up) of indices into `outline`, none of
// them flat. False, with no triangles, when the outline has fewer than
// three distinct points, a point that is not a number, nothing it winds
// round, or two edges that cross between their ends.
bool triangulate(const std::vector<V2f>& outline, std::vector<Triangle>& triangles);

// The same cut as convex pieces, each a counter-clockwise list of indices
// (a corner may lie on a straight line between its neighbours), so each
// fills exactly as a triangle fan from any of its corners. A convex outline
// is one piece. False, with no pieces, where `triangulate` is.
bool convexPieces(const std::vector<V2f>& outline, std::vector<Piece>& pieces);

} // namespace KRN::Triangulation
