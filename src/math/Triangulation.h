#pragma once

// Triangles and convex pieces that fill a simple outline whole: no gap
// between them, nothing outside the outline.
//
// The outline may run either way round, hold points on a straight line and
// repeat a point next to itself (a closing point equal to the first one
// included). It is cut by ear clipping; the triangles then merge greedily,
// across the edges they share, into convex pieces. Every corner of a result
// is a point of the outline, given by its index, so pieces that meet share
// their corners exactly.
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
// three distinct points, no area, or edges that cross each other.
bool triangulate(const std::vector<V2f>& outline, std::vector<Triangle>& triangles);

// The same cut as convex pieces, each a counter-clockwise list of indices
// (a corner may lie on a straight line between its neighbours), so each
// fills exactly as a triangle fan from any of its corners. A convex outline
// is one piece. False, with no pieces, where `triangulate` is.
bool convexPieces(const std::vector<V2f>& outline, std::vector<Piece>& pieces);

} // namespace KRN::Triangulation
