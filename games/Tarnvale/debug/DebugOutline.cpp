/*
 * Draws the node's Path if it has one with points, else a circle or box made from size, anew on
 * each update. Shapes are given in the node's own space and the primitives receive the node's
 * transform, so moving, turning or scaling the node needs no work here. The one thing kept between
 * frames is the convex decomposition of a filled path.
 */
#include "Tarnvale/debug/DebugOutline.h"

#include "components/geometry/Path.h"
#include "core/Node.h"
#include "graphics/Layer.h"
#include "ui/Primitives.h"

namespace KorrinGames {

using namespace KRN;

void DebugOutline::declareProperties(ComponentProperties<DebugOutline>& p)
{
    p.field("size", &DebugOutline::size, &Def::size, "min=0 ");
    p.field<PropertyType::Color4f>("color", &DebugOutline::color, &Def::color);
    p.field("filled", &DebugOutline::filled, &Def::filled);
    p.field("round", &DebugOutline::round, &Def::round);
}

void DebugOutline::update(UpdateStage::Enum)
{
    Node* node = owner();
    if (!node)
        return;
    const V2f half = size * 0.5f;
    // A path without points counts as no path and falls through to the round or box picture.
    if (const Path* path = node->getComponent<Path>(); path && !path->points.empty()) {
        drawPath(*path);
        return;
    }
    if (round) {
        const M23f& m = node->transformation();
        Primitives::drawCircle(V2f(0.0f), half.x, m, color, filled, V2f(0.0f), Layer::Front, 8.0f);
        const float spoke[4] = {0.0f, 0.0f, half.x, 0.0f};
        const V4f dark(color.r * 0.4f, color.g * 0.4f, color.b * 0.4f, color.a);
        Primitives::drawPath(spoke, 2, m, dark, false, false, V2f(0.0f), Layer::Front, 8.5f);
        return;
    }
    if (filled)
        Primitives::drawSolidAABB(-half, half, node->transformation(), color, false, Layer::Front, 8.0f);
    else
        Primitives::drawAABB(-half, half, node->transformation(), color);
}

void DebugOutline::drawPath(const Path& path)
{
    const M23f& m = owner()->transformation();
    if (filled) {
        // Compares the points by value, so an edit in place is noticed too. m_piecesOf starts
        // empty and update() passes no empty path, so the first filled draw decomposes.
        if (path.points != m_piecesOf) {
            m_piecesOf = path.points;
            path.getConvexPolygons(m_pieces, 64);
        }
        std::vector<float> xy;
        for (const b2Polygon& piece : m_pieces) {
            xy.clear();
            // drawPath takes x and y interleaved and a count of points, not floats: a triangle is
            // six floats and a count of 3.
            for (int i = 0; i < piece.vertexCount; ++i) {
                xy.push_back(piece.x[i]);
                xy.push_back(piece.y[i]);
            }
            Primitives::drawPath(xy.data(), piece.vertexCount, m, color, true, true, V2f(0.0f), Layer::Front, 8.0f);
        }
    }
    // The outline in a darker shade, so pieces of one colour still show their shape.
    const V4f dark(color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, color.a);
    std::vector<float> xy;
    for (const V2f& p : path.points) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    Primitives::drawPath(xy.data(), static_cast<unsigned int>(path.points.size()), m, filled ? dark : color,
                         path.closed, false, V2f(0.0f), Layer::Front, 8.5f);
    if (round) {
        const V2f c = path.center();
        // The spoke runs from the centre to half the path's width: centre (2, 1) and width 4 give
        // (2, 1) to (4, 1).
        const float spoke[4] = {c.x, c.y, c.x + 0.5f * path.size().x, c.y};
        Primitives::drawPath(spoke, 2, m, dark, false, false, V2f(0.0f), Layer::Front, 8.5f);
    }
}

KRN_REGISTER_COMPONENT(DebugOutline)

} // namespace KorrinGames
