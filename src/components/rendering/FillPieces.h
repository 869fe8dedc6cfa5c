#pragma once

#include "components/box2d/b2Polygon.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

// Appends the convex pieces that fill the closed outline whole, each a
// counter-clockwise polygon of the outline's own points (so neighbouring
// pieces meet without a seam), and returns how many. 0, with nothing
// appended, for an outline that cannot be filled: fewer than three distinct
// points, no area, or edges that cross. Unlike the physics' decomposition
// there is no limit on the number of pieces or on their corners.
//
// Each piece is drawn as a triangle fan from its first corner, and those
// fans are the outline's triangles after Delaunay flips that keep its edges
// (Triangulation::convexPieces, DelaunayFlips.h): as round as the outline
// lets them be, not the long slivers an ear cut leaves, which a software
// rasteriser pays for by their length, unless the flips reach their cap (a
// long curving band of thousands of points), which leaves some slivers.
int appendFillPieces(const std::vector<V2f>& outline, std::vector<b2Polygon>& out);

} // namespace KRN
