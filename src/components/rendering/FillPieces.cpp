/*
 * Turns an outline into convex polygons by having it triangulated into lists of point indices and
 * looking those points up.
 */
#include "components/rendering/FillPieces.h"

#include "math/Triangulation.h"

namespace KRN {

int appendFillPieces(const std::vector<V2f>& outline, std::vector<b2Polygon>& out)
{
    std::vector<Triangulation::Piece> pieces;
    if (!Triangulation::convexPieces(outline, pieces))
        return 0;
    std::vector<float> xs, ys;
    for (const Triangulation::Piece& piece : pieces) {
        xs.clear();
        ys.clear();
        // Pieces refer to the outline by index, so a corner shared by two pieces gets identical
        // coordinates in both.
        for (u32 i : piece) {
            xs.push_back(outline[i].x);
            ys.push_back(outline[i].y);
        }
        out.emplace_back(xs.data(), ys.data(), int(piece.size()));
    }
    return int(pieces.size());
}

} // namespace KRN
