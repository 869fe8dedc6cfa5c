#include "components/rendering/FillPieces.h"

#include "math/DelaunayFlips.h"
#include "math/Triangulation.h"

namespace KRN {

namespace {

// Enough for the outlines drawn in practice to end round; a cap for the few
// that would take many more.
constexpr size_t FlipsPerTriangle = 16;

} // namespace

int appendFillPieces(const std::vector<V2f>& outline, std::vector<b2Polygon>& out)
{
    std::vector<Triangulation::Triangle> triangles;
    if (!Triangulation::triangulate(outline, triangles))
        return 0;
    DelaunayFlips::flip(outline, triangles, FlipsPerTriangle * triangles.size());
    std::vector<Triangulation::Piece> pieces;
    DelaunayFlips::fans(outline, triangles, pieces);
    std::vector<float> xs, ys;
    for (const Triangulation::Piece& piece : pieces) {
        xs.clear();
        ys.clear();
        for (u32 i : piece) {
            xs.push_back(outline[i].x);
            ys.push_back(outline[i].y);
        }
        out.emplace_back(xs.data(), ys.data(), int(piece.size()));
    }
    return int(pieces.size());
}

} // namespace KRN
