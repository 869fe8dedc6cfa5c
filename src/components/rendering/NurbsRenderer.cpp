/*
 * Samples a B-spline whose control points are the positions of marker nodes, and draws it as a
 * line or as a band. init() collects the nodes at SceneLoaded; on each visible frame update()
 * calls samples(), which reads the node positions again and evaluates the curve. The knot and
 * basis functions take their point count from m_controls, so that list has to be fresh before they
 * are used.
 */
#include "components/rendering/NurbsRenderer.h"

#include "components/geometry/ClampedBSpline.h"
#include "components/rendering/FaceVertices.h"
#include "components/rendering/LinkPointRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "graphics/RenderManager.h"


namespace KRN {

KRN_REGISTER_COMPONENT(NurbsRenderer)

void NurbsRenderer::declareProperties(ComponentProperties<NurbsRenderer>& p)
{
    p.field("lod", &NurbsRenderer::m_lod, &Def::lod);
    p.accessor("degree", &NurbsRenderer::degree, &NurbsRenderer::setDegree, &Def::degree);
    p.field("drawFilledRect", &NurbsRenderer::m_drawFilledRect, &Def::drawFilledRect);
    p.field("fillCentered", &NurbsRenderer::m_fillCentered, &Def::fillCentered);
    p.field("fillDistance", &NurbsRenderer::m_fillDistance, &Def::fillDistance);
}

void NurbsRenderer::setDegree(u8 degree)
{
    if (ClampedBSpline::acceptDegree(degree, this))
        m_degree = degree;
}

void NurbsRenderer::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_lod = defaults.lod;
        m_degree = defaults.degree;
        m_order = u8(m_degree + 1);
        m_drawFilledRect = defaults.drawFilledRect;
        m_fillCentered = defaults.fillCentered;
        m_fillDistance = defaults.fillDistance;
        m_links.clear();
        m_controls.clear();
    } else if (stage == InitStage::DefApplied) {
        // Waits for DefApplied because the choice hangs on a property: a triangle strip for the
        // band, a line strip for the bare curve.
        setPrimitive(m_drawFilledRect ? 5 : 3);
    } else if (stage == InitStage::SceneLoaded) {
        // Worked out again, as the degree may have been set since Allocated.
        m_order = u8(m_degree + 1);
        m_links.clear();
        std::vector<Component*> markers;
        if (owner())
            owner()->getComponents(&markers, LinkPointRenderer::_info.type, false, true, true);
        // Keeps the handle of the marker's node and not of the marker, because the node's position
        // is what the curve needs.
        for (const Component* marker : markers)
            m_links.push_back(marker->owner()->handle);
        // Gives the knot functions the right point count already; the positions follow with the
        // first refreshControlPoints().
        m_controls.resize(m_links.size());
    }
}

float NurbsRenderer::getStandardKnot(unsigned m) const
{
    return ClampedBSpline::knot(int(m_controls.size()), int(m_degree), m);
}

float NurbsRenderer::coxDeBoor(float t, unsigned i, unsigned k) const
{
    return ClampedBSpline::coxDeBoor(int(m_controls.size()), int(m_degree), t, i, k);
}

void NurbsRenderer::getOutpoint(float t, V2f* out) const
{
    ClampedBSpline::addCurvePoint(m_controls, int(m_degree), m_order, t, out);
}

void NurbsRenderer::refreshControlPoints()
{
    m_controls.clear();
    // A node that has gone is left out, so the curve goes on with fewer control points.
    for (PoolHandle h : m_links)
        if (Node* link = NodeManager::getNode(h))
            m_controls.push_back(V2f(link->transformation()[2]));
}

std::vector<V2f> NurbsRenderer::samples()
{
    refreshControlPoints();
    const u32 n = u32(m_controls.size());
    // m_lod is the number of samples per control point: 5 points with a lod of 10 give 50. No
    // points or a lod of 0 give an empty list, and update() then draws nothing.
    const u32 s = n * m_lod;
    // Starts at zero because getOutpoint() adds to its target.
    std::vector<V2f> out(s, V2f(0.0f, 0.0f));
    // The length of the parameter range: 5 points of degree 3 give 2. The casts keep the
    // difference from wrapping when there are fewer points than the degree.
    const float range = float(int(n) - int(m_degree));
    for (u32 k = 0; k < s; ++k) {
        // A single sample sits at the start; there is no range to spread over.
        float t = s > 1 ? float(k) * range / float(s - 1) : 0.0f;
        // Stops just short of the end, since the half-open knot spans of the Cox-de Boor recursion
        // do not take in the end itself. With a range of 2 the last t is 1.999.
        if (k == s - 1 && s > 1)
            t -= 0.001f;
        getOutpoint(t, &out[k]);
    }
    return out;
}

void NurbsRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    const std::vector<V2f> points = samples();
    if (points.empty())
        return;
    const u32 s = u32(points.size());
    const float z = Layer::depth(this);
    float* out = nullptr;
    RenderManager* manager = Singleton<RenderManager>::instance();
    if (!m_drawFilledRect) {
        manager->registerFace(cameras, m_renderInfo, &out, s);
        if (!out)
            return;
        FaceVertices vertices(out, m_renderInfo.mask);
        for (u32 k = 0; k < s; ++k)
            vertices.put(k, points[k], z);
        return;
    }
    // One normal for the whole band: the chord's left side; a chord of no
    // length points it up.
    const V2f chord = points.back() - points.front();
    const float length = glm::length(chord);
    const V2f u = length > 0.0f ? chord / length : V2f(1.0f, 0.0f);
    const V2f m(-u.y, u.x);
    const float w = m_fillDistance;
    manager->registerFace(cameras, m_renderInfo, &out, 2 * s);
    if (!out)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    for (u32 k = 0; k < s; ++k) {
        const V2f p = points[k];
        // Even vertices form one edge of the band and odd ones the other, as the strip needs. For
        // p = (3, 0), m = (0, 1) and w = 2, a centred band gets (3, -1) and (3, 1); otherwise the
        // curve itself is one edge, with (3, 0) and (3, 2).
        vertices.put(2 * k, m_fillCentered ? p - m * (w * 0.5f) : p, z);
        vertices.put(2 * k + 1, m_fillCentered ? p + m * (w * 0.5f) : p + m * w, z);
    }
}

} // namespace KRN
