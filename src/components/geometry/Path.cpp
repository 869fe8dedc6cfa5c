/*
 * Keeps an editable list of 2D points together with the size and centre of their box, and answers
 * queries on it: nearest point, curve samples, signed area and convex pieces. Adding, removing and
 * movePoint() end in resize(), which may reverse the order, measures the box and, with autoCenter,
 * moves the node onto the centre and the points the other way. setPoint(), translate() and
 * reverse() change the points alone, so size and centre stay as last measured. bake() rewrites the
 * points into another frame.
 */
#include "components/geometry/Path.h"

#include "core/EventManager.h"
#include "core/NodeServices.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "gameflow/SavegameManager.h"
#include "core/TemplateManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(Path)

namespace {

// A point inserted closer than this (squared) to an existing one would
// only make a zero-length edge.
constexpr float kMinInsertDistanceSquared = FLT_EPSILON;

V2f apply(const M23f& m, V2f p) { return m[0] * p.x + m[1] * p.y + m[2]; }

// Adds the row (0, 0, 1), which makes the affine matrix square so that it can be inverted and
// multiplied; toM23 drops it again.
M33f toM33(const M23f& m) { return M33f(V3f(m[0], 0.0f), V3f(m[1], 0.0f), V3f(m[2], 1.0f)); }

M23f toM23(const M33f& m) { return M23f(V2f(m[0]), V2f(m[1]), V2f(m[2])); }

// The cast is unchecked: the component handed in must be a Path.
V2f serviceBakePath(Component* c, Node* reference) { return static_cast<Path*>(c)->bake(reference); }

} // namespace

void Path::declareProperties(ComponentProperties<Path>& p)
{
    // Installs the function through which code that knows just Component can bake a path.
    NodeServices::pathBaking().bake = &serviceBakePath;
    p.field("points", &Path::points, &Def::points);
    p.field("closed", &Path::closed, &Def::closed);
    p.field("autoreverse", &Path::autoreverse, &Def::autoreverse);
    p.field("autoCenter", &Path::autoCenter, &Def::autoCenter, "visible=false ").unsaved();
    p.callback("reverse", &Path::reverse).unsaved();
    p.callback("recenter", &Path::recenter).unsaved();
}

void Path::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_dirty = true;
        break;
    case InitStage::DefApplied: {
        // The fallback triangle is 4 wide and 4.8 high, with its box centred at (0, 0.4).
        if (points.empty())
            points = {V2f(-2.0f, -2.0f), V2f(2.0f, -2.0f), V2f(0.0f, 2.8f)};
        resize();
        SavegameManager::listenToSaveEvents<Path, &Path::onSync>(this);
        break;
    }
    default:
        break;
    }
}

void Path::deInit()
{
    SavegameManager::stopListeningToSaveEvents(this);
    Super::deInit();
}

void Path::onSync(void*)
{
    // Directly: the node's box stays as it is.
    m_size = V2f(0.0f, 0.0f);
}

// ---- Edits

int Path::appendPoint(V2f p)
{
    points.push_back(p);
    m_dirty = true;
    resize();
    return static_cast<int>(points.size()) - 1;
}

int Path::insertPoint(V2f p, int i)
{
    const int count = static_cast<int>(points.size());
    // The index is held on an existing point and the new one goes in front of it: with three
    // points, 5 becomes 2. Adding behind the last point is appendPoint's job.
    i = count == 0 ? 0 : std::clamp(i, 0, count - 1);
    points.insert(points.begin() + i, p);
    m_dirty = true;
    resize();
    return i;
}

int Path::insertAvgPoint(int i)
{
    const int count = static_cast<int>(points.size());
    if (count == 0 || (i <= 0 && !closed)) {
        const V2f origin = owner() ? owner()->position() : V2f(0.0f, 0.0f);
        return insertPoint(origin, 0);
    }
    if (!closed && i >= count) {
        // insertPoint clamps count to the last index, so the copy lands in front of the last
        // point. Both are equal, so the final index is right for the new one.
        insertPoint(points.back(), count);
        return static_cast<int>(points.size()) - 1;
    }
    // A closed loop has no ends: an index off the points wraps onto one.
    if (i < 0 || i >= count)
        i = ((i % count) + count) % count;
    // The new point goes on the edge that ends at i. In a closed loop of 4, index 0 pairs with 3,
    // which is the closing edge.
    const int j = i == 0 ? count - 1 : i - 1;
    const V2f mid = (points[i] + points[j]) * 0.5f;
    // If a point already sits on the midpoint, nothing is inserted and 0 is returned.
    for (const V2f& q : points) {
        const V2f d = q - mid;
        if (glm::dot(d, d) < kMinInsertDistanceSquared)
            return 0;
    }
    return insertPoint(mid, i);
}

int Path::insertClosestPoint(V2f p)
{
    if (points.empty())
        return appendPoint(p);
    const int count = static_cast<int>(points.size());
    const int c = getClosestPoint(p);
    const V2f prev = points[(c + count - 1) % count];
    const V2f next = points[(c + 1) % count];
    // The point goes to the side of the nearer neighbour, and behind the closest point on a tie.
    // With (0, 0), (10, 0), (20, 0) and p at (12, 0), the closest is 1, the next is 8 away and the
    // previous 12, so p is inserted at 2.
    if (glm::distance(p, next) > glm::distance(p, prev))
        return insertPoint(p, c);
    return insertPoint(p, c + 1);
}

void Path::removePoint(int i)
{
    if (i < 0 || i >= static_cast<int>(points.size()))
        return;
    points.erase(points.begin() + i);
    m_dirty = true;
    resize();
}

void Path::setPoint(V2f p, int i)
{
    if (i < 0 || i >= static_cast<int>(points.size()))
        return;
    points[i] = p;
}

void Path::movePoint(V2f d, int i)
{
    if (i >= 0 && i < static_cast<int>(points.size()))
        points[i] += d;
    // Measured again even when the index was out of range and no point moved.
    m_dirty = true;
    resize();
}

void Path::translate(V2f d)
{
    for (V2f& p : points)
        p += d;
}

// Taken by value, so a path may be handed its own points: inserting a vector's own range into
// itself is not allowed.
void Path::addControlPoints(std::vector<V2f> more)
{
    points.insert(points.end(), more.begin(), more.end());
    m_dirty = true;
    resize();
}

void Path::replacePoints(std::vector<V2f> more, Component* generator)
{
    points.clear();
    resize();
    addControlPoints(std::move(more));
    // Sent last, so listeners find the new points already measured and centred.
    if (Node* node = owner())
        the<EventManager>()->emitNodeEvent(node, "pathChanged", generator);
}

void Path::reverse() { std::reverse(points.begin(), points.end()); }

bool Path::bounds(const std::vector<V2f>& points, V2f* lo, V2f* hi)
{
    // Without points the outputs are left unwritten; callers must check the result.
    if (points.empty())
        return false;
    *lo = V2f(FLT_MAX, FLT_MAX);
    *hi = V2f(-FLT_MAX, -FLT_MAX);
    for (const V2f& p : points) {
        *lo = glm::min(*lo, p);
        *hi = glm::max(*hi, p);
    }
    return true;
}

// Moves the node so that its position falls on the given centre, and reports the shift in the
// node's own frame. On true the caller must subtract the shift from its points, or they move along
// with the node.
bool Path::recenterNode(Node* node, V2f center, V2f* shift)
{
    if (!node)
        return false;
    M23f local(1.0f);
    node->localTransformation(&local);
    const M33f l = toM33(local);
    // A flattened node has no inverse, and no point of the parent's frame
    // would hold the centre: leave both alone.
    if (glm::determinant(l) == 0.0f)
        return false;
    // q is the node's position seen in its own frame. For a node at (10, 0) with scale 2, where q
    // is (0, 0), a centre of (3, 1) gives the shift (3, 1) and the new position (16, 2).
    const V2f q = V2f(glm::inverse(l) * V3f(node->position(), 1.0f));
    const V2f d = center - q;
    node->setPosition(apply(local, d));
    // The box around the centre moved with it.
    node->setLocalBoundingBoxDirty();
    *shift = d;
    return true;
}

void Path::recenter()
{
    V2f d;
    if (!recenterNode(owner(), m_center, &d))
        return;
    for (V2f& p : points)
        p -= d;
    m_center = V2f(0.0f, 0.0f);
}

bool Path::refreshBounds()
{
    V2f lo, hi;
    if (!bounds(points, &lo, &hi))
        return false;
    // The size has to be set first, since the centre is computed from size().
    setSize(hi - lo);
    m_center = lo + 0.5f * size();
    return true;
}

void Path::resize()
{
    // A positive area means counter-clockwise with y up. Once reversed, the area is negative, so
    // later calls don't flip the order back.
    if (autoreverse && !closed && area() > 0.0f)
        reverse();
    // An empty path keeps its last size and centre, and stays dirty.
    if (!refreshBounds())
        return;
    if (autoCenter)
        recenter();
    m_dirty = false;
}

// ---- Queries

V2f Path::getPoint(int i) const
{
    const int count = static_cast<int>(points.size());
    if (count == 0)
        return V2f(0.0f, 0.0f);
    // The second modulo handles negative indices: with 4 points, -1 gives 3 and 5 gives 1.
    return points[((i % count) + count) % count];
}

int Path::getClosestPoint(V2f p) const
{
    // Stays -1 for an empty path; of equally near points the first wins.
    int closest = -1;
    float best = FLT_MAX;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        const float d = glm::distance(p, points[i]);
        if (d < best) {
            best = d;
            closest = i;
        }
    }
    return closest;
}

V2f Path::getCatmullRomPoint(float t) const
{
    const int n = static_cast<int>(points.size());
    if (n == 0)
        return V2f(0.0f, 0.0f);
    // The parameter is scaled by n, not n - 1, so with 4 points 0.5 is exactly the third point,
    // and the last is reached at 0.75 and held from there.
    float a = t * static_cast<float>(n);
    if (a > static_cast<float>(n - 1))
        return points.back();
    // Below -2 every control point is the first one already; the bound keeps
    // the index conversion defined (and a NaN parameter on the first point).
    if (!(a >= -2.0f))
        a = -2.0f;
    const int k = static_cast<int>(a);
    const float f = a - std::floor(a);
    // Neighbours beyond the ends repeat the end point, so the first and last segments need no case
    // of their own.
    auto at = [this, n](int j) { return points[std::clamp(j, 0, n - 1)]; };
    const V2f p0 = at(k - 1);
    const V2f p1 = at(k);
    const V2f p2 = at(k + 1);
    const V2f p3 = at(k + 2);
    // The uniform Catmull-Rom polynomial: f = 0 gives p1 and f = 1 gives p2, so the curve passes
    // through the control points.
    return 0.5f * (2.0f * p1 + (p2 - p0) * f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (f * f) +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * (f * f * f));
}

V2f Path::getInterpolatedPoint(float t) const
{
    const int n = static_cast<int>(points.size());
    if (n == 0)
        return V2f(0.0f, 0.0f);
    // Off either end (or NaN) the samples stay on the end points.
    float a = t * static_cast<float>(n);
    if (!(a >= 0.0f))
        a = 0.0f;
    a = std::min(a, static_cast<float>(n));
    const float base = std::floor(a);
    // With 4 points, t = 0.625 gives a = 2.5, halfway between points 2 and 3. From 0.75 on both
    // indices are 3, which holds the last point.
    const int i0 = std::min(static_cast<int>(base), n - 1);
    const int i1 = std::min(static_cast<int>(base) + 1, n - 1);
    const float f = a - base;
    return points[i0] * (1.0f - f) + points[i1] * f;
}

void Path::getCatmullRomPoints(std::vector<V2f>* out, unsigned int n) const
{
    if (!out)
        return;
    out->resize(n);
    const float count = static_cast<float>(n);
    // Here n counts samples, not control points. For n = 8 the parameter runs from 0 to 7/8 * 4/8
    // = 0.4375; for n = 4 the factor is 0 and every sample is the first point.
    for (unsigned int i = 0; i < n; ++i)
        (*out)[i] = getCatmullRomPoint((static_cast<float>(i) / count) * ((count - 4.0f) / count));
}

float Path::area() const
{
    const std::size_t n = points.size();
    if (n < 3)
        return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const V2f& before = points[i == 0 ? n - 1 : i - 1];
        // The shoelace sum, closing edge included: the unit square (0, 0), (1, 0), (1, 1), (0, 1)
        // gives +1, and -1 in reverse order.
        sum += before.x * points[i].y - points[i].x * before.y;
    }
    return 0.5f * sum;
}

namespace {

// Some vertex lies on or right of one of the piece's edges.
bool notStrictlyConvex(const b2Polygon& piece)
{
    const int n = piece.vertexCount;
    for (int e = 0; e < n; ++e) {
        const int f = (e + 1) % n;
        const V2f edge(piece.x[f] - piece.x[e], piece.y[f] - piece.y[e]);
        for (int v = 0; v < n; ++v) {
            if (v == e || v == f)
                continue;
            const V2f toV(piece.x[v] - piece.x[e], piece.y[v] - piece.y[e]);
            // The cross product is positive for a vertex left of the edge, so a piece must run
            // counter-clockwise to pass. Three vertices in a line give 0 and fail it.
            if (edge.x * toV.y - edge.y * toV.x <= 0.0f)
                return true;
        }
    }
    return false;
}

// The decomposition of the points into pieces (max of them); the number it
// formed.
int decompose(const std::vector<V2f>& points, std::vector<b2Polygon>& pieces, unsigned int max)
{
    std::vector<b2Vec2> outline;
    outline.reserve(points.size());
    for (const V2f& p : points)
        outline.emplace_back(p.x, p.y);
    const b2Polygon polygon(outline.data(), static_cast<int>(outline.size()));
    // DecomposeConvex writes into a plain array, so room for max pieces must exist beforehand.
    pieces.assign(max, b2Polygon());
    return DecomposeConvex(&polygon, pieces.data(), static_cast<int>(max));
}

} // namespace

int Path::getConvexPolygons(std::vector<b2Polygon>& out, unsigned int max) const
{
    if (points.size() < 3)
        return 0;
    const int formed = decompose(points, out, max);
    if (formed <= 0) {
        out.clear();
        return 0;
    }
    // The number formed is capped at max, as there are no more slots than that. The filter then
    // drops pieces that aren't strictly convex, so the result can be smaller still.
    out.resize(std::min<std::size_t>(static_cast<std::size_t>(formed), max));
    out.erase(std::remove_if(out.begin(), out.end(), notStrictlyConvex), out.end());
    return static_cast<int>(out.size());
}

int Path::appendConvexPolygons(std::vector<b2Polygon>& out, unsigned int max) const
{
    if (points.empty())
        return 0;
    std::vector<b2Polygon> pieces;
    const int formed = decompose(points, pieces, max);
    if (formed <= 0)
        return 0;
    pieces.resize(std::min<std::size_t>(static_cast<std::size_t>(formed), max));
    // What out already held is kept, and unlike getConvexPolygons the pieces go in unfiltered.
    out.insert(out.end(), pieces.begin(), pieces.end());
    return formed;
}

V2f Path::bake(Node* target)
{
    Node* node = owner();
    if (!node)
        return m_center;
    M23f m = node->transformation();
    // Read from the right: node space to world, then world into the target's frame. Without a
    // target the points end up in world space.
    if (target)
        m = toM23(target->inverseTransformation() * toM33(m));
    if (points.empty())
        return apply(m, V2f(0.0f, 0.0f));

    V2f lo(FLT_MAX, FLT_MAX);
    V2f hi(-FLT_MAX, -FLT_MAX);
    for (V2f& p : points) {
        p = apply(m, p);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    setSize(hi - lo);
    const V2f c = lo + (hi - lo) * 0.5f;
    // The points are stored around their centre, which is returned. Points (0, 0) and (2, 0) on a
    // node moved by (10, 0) become (10, 0) and (12, 0), are stored as (-1, 0) and (1, 0), and (11,
    // 0) is returned. The node itself isn't moved here.
    for (V2f& p : points)
        p -= c;
    m_center = V2f(0.0f, 0.0f);

    // The baked points are what a save writes, also for a template instance.
    if (Component::Def* saved = def())
        static_cast<Def*>(saved)->points = points;
    if (Singleton<TemplateManager>::exists())
        if (PropertyBase* property = Singleton<PropertyManager>::instance()->get("Path::Def.points"))
            Singleton<TemplateManager>::instance()->setOverridden(this, property, true);
    return c;
}

} // namespace KRN
