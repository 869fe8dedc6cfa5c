#pragma once

#include "components/spatial/Spatial2d.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

// A grid of control points, dimensions.x columns by dimensions.y rows, each
// with a colour, stored row by row (column c of row r at r * columns + c) in
// node space. The mesh renderers draw it, the editor moves the points; the
// mesh keeps their bounds and centre and, with autoCenter, keeps its node on
// that centre. Nothing happens per frame.
//
// As long as nobody writes `points` with another count, there are columns *
// rows points and as many colours.
//
// A grid of more than MaxPoints points is refused (logged and noticed); the
// mesh keeps the grid it had.
class Mesh : public Spatial2d {
    KRN_COMPONENT(Mesh, Spatial2d, 0)
public:
    // 512 x 512: far more than the editor's hand-moved grids need.
    static constexpr u64 MaxPoints = u64(1) << 18;

    struct Def : Spatial2d::Def {
        V2u dimensions{2u, 2u};
        std::vector<V2f> points;
        bool autoCenter = true;
    };

    static void declareProperties(ComponentProperties<Mesh>& p);

    // DefApplied: a mesh without points gets a unit grid; then reposition.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    V2f center() const override { return m_center; }

    V2u dimensions() const { return m_dimensions; }
    // Rebuilds a unit grid of white points (first point at the origin) only
    // when the point count changes; does not reposition. More than MaxPoints
    // points are refused: dimensions and points stay as they were.
    void setDimensions(V2u dimensions);
    // Size and centre from the points' box; with autoCenter the node moves
    // onto the centre and the points the other way.
    void reposition();
    // Cells outside the points are ignored (setPoint still repositions).
    void setPoint(V2u cell, V2f p);
    // (FLT_MAX, FLT_MAX) outside the points.
    V2f getPoint(V2u cell) const;
    // The cell of the nearest point (the first of equally near ones);
    // (0, 0) on a mesh without points or columns.
    V2u getClosestPoint(V2f p) const;

    std::vector<V2f> points;
    std::vector<V4f> colors;
    bool autoCenter = true;

private:
    // Never wraps: a cell far outside gives an index past the points.
    u64 indexOf(V2u cell) const { return u64(m_dimensions.x) * cell.y + cell.x; }

    V2u m_dimensions{2u, 2u};
    V2f m_center{0.0f, 0.0f};
};

} // namespace KRN
