#pragma once

#include "components/geometry/ClampedBSpline.h"
#include "components/geometry/Path.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// A path whose points are a smooth curve: a uniform clamped B-spline of
// `degree` through control points, sampled `lod` times per control point.
// The control points are the world positions of the marker nodes below it
// (nodes carrying a "LinkPointRenderer"; recomputed every frame), or, with
// useLinkpoints off, the points of a plain Path on the same node (recomputed
// after its "pathChanged"). With lod 1 in marker mode the markers themselves
// are the points; below that nothing is sampled.
//
// Markers and the source path are found once, at SceneLoaded. A degree above
// MaxDegree is refused: the basis recursion doubles with every degree.
class NurbsPath : public Path {
    KRN_COMPONENT(NurbsPath, Path, UpdateStage::FrameAnimate)
public:
    static constexpr u8 MaxDegree = ClampedBSpline::MaxDegree;

    struct Def : Path::Def {
        u16 lod = 3; // samples per control point
        u8 degree = 3;
        bool useLinkpoints = true;
    };

    static void declareProperties(ComponentProperties<NurbsPath>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage) override;

    void onPathEdited(void*) { m_sourceDirty = true; }

    u8 degree() const { return m_degree; }
    // Keeps the previous degree (and says so) for one above MaxDegree.
    void setDegree(u8 degree);

    // The basis function N(i, k) at x.
    float coxDeBoor(const std::vector<V2f>& controls, float x, unsigned i, unsigned k) const;
    // Adds the curve point at x to *out.
    void getOutpoint(const std::vector<V2f>& controls, float x, V2f* out) const;
    // The knot t(i): uniform, clamped at both ends.
    float getStandardKnot(const std::vector<V2f>& controls, unsigned i) const;

private:
    u16 m_lod = 3;
    u8 m_degree = 3;
    bool m_useLinkpoints = true;
    u8 m_order = 4;
    bool m_sourceDirty = true;
    PoolHandle m_source;
    std::vector<PoolHandle> m_links;
};

} // namespace KRN
