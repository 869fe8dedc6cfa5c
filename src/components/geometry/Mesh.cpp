/*
 * Builds a grid of control points, measures it and keeps its node centred on it. setDimensions()
 * fills the grid but leaves size and centre alone; reposition() derives both from the points and,
 * with autoCenter, moves node and points against each other. init() runs the two in that order,
 * and setPoint() ends in reposition().
 */
#include "components/geometry/Mesh.h"

#include "components/geometry/Path.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "platform/os/Logger.h"

#include <cfloat>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(Mesh)

void Mesh::declareProperties(ComponentProperties<Mesh>& p)
{
    p.accessor("dimensions", &Mesh::dimensions, &Mesh::setDimensions, &Def::dimensions);
    p.field("points", &Mesh::points, &Def::points, "visible=false ");
    p.field("autoCenter", &Mesh::autoCenter, &Def::autoCenter);
}

void Mesh::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        // A reused pool slot starts from the defaults: a refused grid keeps
        // these, not the last mesh's.
        const Def defaults;
        m_dimensions = defaults.dimensions;
        autoCenter = defaults.autoCenter;
        points.clear();
        colors.clear();
        m_center = V2f(0.0f, 0.0f);
        return;
    }
    if (stage != InitStage::DefApplied)
        return;
    if (points.empty())
        setDimensions(m_dimensions);
    reposition();
}

void Mesh::setDimensions(V2u dimensions)
{
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    if (u64(dimensions.x) * dimensions.y > MaxPoints) {
        const std::string text = std::to_string(dimensions.x) + " x " + std::to_string(dimensions.y) +
                                 " points are more than " + std::to_string(MaxPoints) + "; the mesh keeps its grid";
        KRN_LOG("Mesh: %s", text.c_str());
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
        return;
    }
    m_dimensions = dimensions;
    // An equal count keeps the points with their positions and colours; going from 2 x 3 to 3 x 2
    // only changes how the six are split into rows.
    if (u64(dimensions.x) * dimensions.y == points.size())
        return;
    points.clear();
    colors.clear();
    for (u32 r = 0; r < dimensions.y; ++r) {
        for (u32 c = 0; c < dimensions.x; ++c) {
            points.emplace_back(float(c), float(r));
            colors.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}

void Mesh::reposition()
{
    V2f lo, hi;
    if (!Path::bounds(points, &lo, &hi))
        return;
    setSize(hi - lo);
    m_center = lo + 0.5f * size();
    if (!autoCenter)
        return;
    // The node moves by the shift and the points go back by it, so they stay put on screen. A unit
    // 2 x 2 grid has its centre at (0.5, 0.5); its first point ends at (-0.5, -0.5). If the node
    // can't be moved, the points and the measured centre stay.
    V2f d;
    if (!Path::recenterNode(owner(), m_center, &d))
        return;
    owner()->setBoundingBoxDirty(true, true);
    for (V2f& p : points)
        p -= d;
    m_center = V2f(0.0f, 0.0f);
}

void Mesh::setPoint(V2u cell, V2f p)
{
    const u64 i = indexOf(cell);
    if (i < points.size())
        points[i] = p;
    // With autoCenter this can shift the whole grid, so the next call's coordinates are in the
    // moved node's space.
    reposition();
}

V2f Mesh::getPoint(V2u cell) const
{
    const u64 i = indexOf(cell);
    return i < points.size() ? points[i] : V2f(FLT_MAX, FLT_MAX);
}

V2u Mesh::getClosestPoint(V2f p) const
{
    if (points.empty() || m_dimensions.x == 0)
        return V2u(0u, 0u);
    size_t closest = 0;
    float best = FLT_MAX;
    for (size_t i = 0; i < points.size(); ++i) {
        const float d = glm::distance(p, points[i]);
        if (d < best) {
            best = d;
            closest = i;
        }
    }
    // Reverses indexOf: with 3 columns, index 7 is column 1 of row 2.
    return V2u(u32(closest % m_dimensions.x), u32(closest / m_dimensions.x));
}

} // namespace KRN
