/*
 * Samples a B-spline into the points of a path. At SceneLoaded init() finds the control points'
 * source, either marker nodes or a Path on the same node, and runs update() once so the curve
 * exists before the first frame. After that update() gathers the control points again and
 * resamples; with a source path it does so only when onPathEdited() has set the dirty flag. The
 * spline mathematics is delegated to ClampedBSpline.
 */
#include "components/geometry/NurbsPath.h"

#include "components/geometry/ClampedBSpline.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <algorithm>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(NurbsPath)

namespace {

// Every marker below node, the node's own first, then each child's subtree.
void collectMarkers(const Node* node, FixedSymbol marker, std::vector<PoolHandle>* out)
{
    // A node is entered once per marker component, so two markers on it give two control points at
    // the same place.
    for (const Component* c : node->components())
        if (c && c->className() == marker)
            out->push_back(node->handle);
    for (const Node* child : node->children())
        collectMarkers(child, marker, out);
}

} // namespace

void NurbsPath::declareProperties(ComponentProperties<NurbsPath>& p)
{
    p.field("lod", &NurbsPath::m_lod, &Def::lod);
    p.accessor("degree", &NurbsPath::degree, &NurbsPath::setDegree, &Def::degree);
    p.field("useLinkpoints", &NurbsPath::m_useLinkpoints, &Def::useLinkpoints);
}

void NurbsPath::setDegree(u8 degree)
{
    if (ClampedBSpline::acceptDegree(degree, this))
        m_degree = degree;
}

void NurbsPath::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::DefApplied) {
        // Path's init has just put a default triangle into an empty path; it must not show up as
        // part of the curve.
        points.clear();
        m_sourceDirty = true;
        m_source = PoolHandle();
    } else if (stage == InitStage::SceneLoaded) {
        m_order = u8(m_degree + 1);
        m_links.clear();
        Node* node = owner();
        if (m_useLinkpoints) {
            // The marker class belongs to the renderers; without it there are no markers.
            if (const ComponentInfo* marker = ComponentManager::getInfoSafe(FixedSymbolize("LinkPointRenderer")))
                collectMarkers(node, marker->name, &m_links);
        } else {
            if (const Component* source = node->getComponentByType(Path::_info.type))
                m_source = source->handle;
            EventManager* events = the<EventManager>();
            if (Event* changed = events->getEvent(node, "pathChanged")) {
                changed->connectMethod<NurbsPath, &NurbsPath::onPathEdited>(this);
                events->addSubscriber(this, changed);
            }
        }
        update(UpdateStage::FrameAnimate);
    }
}

float NurbsPath::getStandardKnot(const std::vector<V2f>& controls, unsigned i) const
{
    // The knots depend on the number of control points and the degree, not on where the points
    // are.
    return ClampedBSpline::knot(int(controls.size()), int(m_degree), i);
}

float NurbsPath::coxDeBoor(const std::vector<V2f>& controls, float x, unsigned i, unsigned k) const
{
    return ClampedBSpline::coxDeBoor(int(controls.size()), int(m_degree), x, i, k);
}

void NurbsPath::getOutpoint(const std::vector<V2f>& controls, float x, V2f* out) const
{
    ClampedBSpline::addCurvePoint(controls, int(m_degree), m_order, x, out);
}

void NurbsPath::update(UpdateStage::Enum)
{
    std::vector<V2f> controls;
    Path* source = m_source ? Path::getComponent(m_source) : nullptr;
    // Markers can move without sending an event, so that mode has no early return.
    if (source) {
        if (!m_sourceDirty)
            return;
        controls = source->points;
    } else {
        // Handles are resolved anew each time, so a marker whose node is gone drops out and the
        // curve is formed from the rest. Column 2 of the transformation is the translation.
        for (PoolHandle h : m_links)
            if (Node* marker = NodeManager::getNode(h))
                controls.push_back(V2f(marker->transformation()[2]));
    }
    if (m_lod < 2) {
        // Without any control point the path keeps what it holds.
        if (m_lod == 1 && !source && !controls.empty())
            points = controls;
        resize();
        m_sourceDirty = false;
        return;
    }
    const unsigned n = unsigned(controls.size());
    const unsigned count = unsigned(m_lod) * n;
    // Zeroed first, because getOutpoint adds to its target.
    points.assign(count, V2f(0.0f, 0.0f));
    if (count == 0)
        return;
    const int d = int(m_degree);
    // With the order at degree + 1 this is n - d, the number of curve spans: 5 control points of
    // degree 3 give 2.
    const float tmax = float(std::min(std::max(int(m_order) - d + int(n), 0), int(n) - d));
    for (unsigned i = 0; i < count; ++i) {
        float x = count > 1 ? float(i) * tmax / float(count - 1) : 0.0f;
        // The last sample stays just inside the range, 1.999 for a tmax of 2; with half-open knot
        // spans the exact end would belong to none of them.
        if (i == count - 1)
            x -= 0.001f;
        getOutpoint(controls, x, &points[i]);
    }
    // The bounds follow the curve, so what draws or culls it sees its extent;
    // the samples stay in curve order and the node stays where it is.
    refreshBounds();
    m_sourceDirty = false;
}

} // namespace KRN
