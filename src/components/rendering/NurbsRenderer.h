#pragma once

#include "components/geometry/ClampedBSpline.h"
#include "components/rendering/RenderBase2D.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// A smooth B-spline through the world positions of the link-point nodes of
// its subtree (nodes carrying a LinkPointRenderer, collected once at
// SceneLoaded, the node's own first, depth first), with all weights 1 and
// clamped uniform knots: "lod" samples per control point, drawn as a line
// strip or, with "drawFilledRect", as a band "fillDistance" wide (centred
// on the curve or on its left side). Link nodes are held by handle: one
// that is destroyed drops out of the curve.
class NurbsRenderer : public RenderBase2D {
    KRN_COMPONENT(NurbsRenderer, RenderBase2D, UpdateStage::FrameDraw)
public:
    static constexpr u8 MaxDegree = ClampedBSpline::MaxDegree;

    struct Def : RenderBase2D::Def {
        u16 lod = 3;
        u8 degree = 3;
        bool drawFilledRect = true;
        bool fillCentered = true;
        float fillDistance = 10.0f;
    };

    static void declareProperties(ComponentProperties<NurbsRenderer>& p);

    // DefApplied: strip or line strip by "drawFilledRect". SceneLoaded: the
    // order and the link nodes.
    void init(void* data, InitStage::Enum stage) override;

    u8 degree() const { return m_degree; }
    // Keeps the previous degree (and says so) for one above MaxDegree.
    void setDegree(u8 degree);
    size_t linkCount() const { return m_links.size(); }

    // The basis function N(i, k) at t over the current control points.
    float coxDeBoor(float t, unsigned i, unsigned k) const;
    // Adds the weighted control points for t to *out.
    void getOutpoint(float t, V2f* out) const;
    float getStandardKnot(unsigned m) const;

    // The curve's samples for the current control points (n x lod of them).
    std::vector<V2f> samples();

    void update(UpdateStage::Enum stage);

private:
    void refreshControlPoints();

    u16 m_lod = 3;
    u8 m_degree = 3;
    u8 m_order = 4;
    bool m_drawFilledRect = true;
    bool m_fillCentered = true;
    float m_fillDistance = 10.0f;
    std::vector<PoolHandle> m_links;
    std::vector<V2f> m_controls;
};

} // namespace KRN
