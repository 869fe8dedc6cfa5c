// Node's transform: local and world matrices, their decomposition, bounds and camera tests.
// Caches: the world matrix, its decomposition and both boxes are recomputed
// only when their flag is set. setDirty marks a node and every descendant
// that uses its parent's transform, stopping at descendants already marked
// (a marked node's subtree is always marked: computing a descendant computes
// its ancestors first). Box flags climb only through nodes that use their
// parent's transform.
#include "core/Node.h"

#include "componentsystem/ComponentManager.h"
#include "core/EditMode.h"
#include "core/NodeServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace KRN {

namespace {

bool editMode() { return EditMode::on(); }

AxisAlignedBox2f emptyBox()
{
    AxisAlignedBox2f box;
    box.min = V2f(FLT_MAX, FLT_MAX);
    box.max = V2f(-FLT_MAX, -FLT_MAX);
    return box;
}

void grow(AxisAlignedBox2f& box, V2f p)
{
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
}

bool hasArea(const AxisAlignedBox2f& box) { return box.max.x - box.min.x > 0.0f && box.max.y - box.min.y > 0.0f; }

bool contains(const AxisAlignedBox2f& box, V2f p)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

bool overlaps(const AxisAlignedBox2f& a, const AxisAlignedBox2f& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

bool inside(const AxisAlignedBox2f& inner, const AxisAlignedBox2f& outer)
{
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y;
}

V2f parallax(V2f p, float factor, V2f centre) { return factor == 0.0f ? p : p * (1.0f - factor) + centre * factor; }

// The centre of the render manager's first active camera, when cameras are there.
bool firstCameraCentre(V2f& centre)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (!cams.activeCameras || !cams.center)
        return false;
    std::vector<const Camera2D*> active;
    cams.activeCameras(active);
    if (active.empty())
        return false;
    centre = cams.center(active.front());
    return true;
}

} // namespace

// ---- Transform

// The world matrix and the bounds of this node, its children and its
// ancestors are out of date.
void Node::transformChanged()
{
    setDirty();
    setBoundingBoxDirty(true, true);
}

void Node::setPosition(V2f position)
{
    m_position = position;
    transformChanged();
}

void Node::setPivot(V2f pivot)
{
    m_pivot = pivot;
    transformChanged();
}

void Node::setScale(V2f scale)
{
    m_scale = scale;
    transformChanged();
}

void Node::setRotation(float radians)
{
    m_rotation = radians;
    transformChanged();
}

void Node::setShear(V2f shear)
{
    m_shear = shear;
    transformChanged();
}

void Node::setUseParentTransform(bool use)
{
    m_useParentTransform = use;
    transformChanged();
}

namespace {

// m times translation, rotation, shear and scale, by value: built in a
// matrix on the stack, the world matrix was written in pieces and read back
// whole, which stalls on every refresh.
inline M23f composed(M23f m, V2f position, float rotation, V2f shear, V2f scale)
{
    V2f c0 = m[0];
    V2f c1 = m[1];
    m[2] = c0 * position.x + c1 * position.y + m[2];
    // Most nodes are not turned; they need no sine.
    if (rotation != 0.0f) {
        const float s = std::sin(rotation);
        const float c = std::cos(rotation);
        const V2f r0 = c * c0 + s * c1;
        const V2f r1 = -s * c0 + c * c1;
        c0 = r0;
        c1 = r1;
    }
    if (shear.x != 0.0f || shear.y != 0.0f) {
        const V2f s0 = c0 + shear.y * c1;
        const V2f s1 = c1 + shear.x * c0;
        c0 = s0;
        c1 = s1;
    }
    m[0] = c0 * scale.x;
    m[1] = c1 * scale.y;
    return m;
}

} // namespace

const M23f& Node::updateTransformation()
{
    const M23f parent = (m_parent && m_useParentTransform) ? m_parent->transformation() : M23f(1.0f);
    m_world = composed(parent, m_position, m_rotation, m_shear, m_scale);
    m_worldDirty = false;
    return m_world;
}

void Node::localTransformation(M23f* m) const
{
    if (m)
        *m = composed(*m, m_position, m_rotation, m_shear, m_scale);
}

Decomposition decompose(const M23f& m)
{
    Decomposition d;
    d.position = m[2];
    const V2f c0 = m[0];
    const V2f c1 = m[1];
    const float l = glm::length(c0);
    const float c1Length = glm::length(c1);
    // A first column of length 0 (a scale.x of 0) has no direction of its
    // own: the second column gives the rotation, and there is no shear.
    if (!(l > 0.0f)) {
        if (c1Length > 0.0f)
            d.rotation = std::atan2(-c1.x, c1.y);
        d.scale = V2f(0.0f, c1Length);
        return d;
    }
    const V2f u = c0 / l;
    d.rotation = std::atan2(u.y, u.x);
    const float e = glm::dot(c1, u);
    const V2f orthogonal = c1 - e * u;
    const float h = glm::length(orthogonal);
    const float sigma = (u.x * orthogonal.y - u.y * orthogonal.x) > 0.0f ? 1.0f : -1.0f;
    // A second column along the first (or of length 0) leaves no height to
    // divide the shear by: it flattens the node, which keeps no shear.
    if (h < std::numeric_limits<float>::min()) {
        d.scale = V2f(l, 0.0f);
        return d;
    }
    d.shear = V2f(e * sigma / h, 0.0f);
    d.scale = V2f(l, sigma * h);
    return d;
}

void Node::setTransformation(const M23f& m)
{
    const Decomposition d = decompose(m);
    setPosition(d.position);
    setRotation(d.rotation);
    setShear(d.shear);
    setScale(d.scale);
}

void Node::setTransformation(const M33f& m)
{
    M23f t;
    t[0] = V2f(m[0]);
    t[1] = V2f(m[1]);
    t[2] = V2f(m[2]);
    setTransformation(t);
}

M33f Node::inverseTransformation()
{
    const M23f& w = transformation();
    const M33f m(V3f(w[0], 0.0f), V3f(w[1], 0.0f), V3f(w[2], 1.0f));
    // A flattened node has no inverse; its points all map to its origin.
    if (glm::determinant(m) == 0.0f) {
        M33f inverse(0.0f);
        inverse[2] = V3f(-w[2], 1.0f);
        return inverse;
    }
    return glm::inverse(m);
}

void Node::decomposeTransformation()
{
    if (!m_decompositionDirty)
        return;
    const Decomposition d = decompose(transformation());
    m_worldRotation = d.rotation;
    m_worldScale = d.scale;
    m_worldSkew = d.shear.x;
    m_decompositionDirty = false;
}

V2f Node::worldScale()
{
    if (!m_parent)
        return m_scale;
    decomposeTransformation();
    return m_worldScale;
}

float Node::worldRotation()
{
    if (!m_parent)
        return m_rotation;
    decomposeTransformation();
    return m_worldRotation;
}

float Node::worldSkew()
{
    decomposeTransformation();
    return m_worldSkew;
}

V2f Node::worldPosition() { return transformation()[2]; }

V2f Node::pivotWorldPosition() { return localToGlobal(m_pivot); }

V2f Node::parallaxedWorldPosition()
{
    V2f centre;
    const V2f p = worldPosition();
    if (!firstCameraCentre(centre))
        return p;
    return parallax(p, Layer::parallaxFactors[m_effectiveLayer], centre);
}

V2f Node::localToGlobal(V2f p)
{
    const M23f& m = transformation();
    return m[0] * p.x + m[1] * p.y + m[2];
}

V2f Node::globalToLocal(V2f p) { return V2f(inverseTransformation() * V3f(p, 1.0f)); }

void Node::setDirty()
{
    m_worldDirty = true;
    m_changed = true;
    m_decompositionDirty = true;
    for (Node* child : m_children)
        if (child->m_useParentTransform && !child->m_worldDirty)
            child->setDirty();
}

// ---- Bounds

const AxisAlignedBox2f& Node::localBoundingBox()
{
    if (!m_localBoxDirty)
        return m_localBox;
    AxisAlignedBox2f box = emptyBox();
    bool added = false;
    const NodeServices::Spatial& spatial = NodeServices::spatial();
    const u32 type = spatial.size ? NodeServices::typeOf(spatial.className) : ComponentInfo::Unregistered;
    if (type != ComponentInfo::Unregistered) {
        for (Component* c : m_components) {
            if (!ComponentManager::implements(c->type(), type, true))
                continue;
            const V2f half = spatial.size(c) * 0.5f;
            if (!(half.x > 0.0f && half.y > 0.0f))
                continue;
            const V2f centre = spatial.center ? spatial.center(c) : V2f(0.0f);
            grow(box, centre - half);
            grow(box, centre + half);
            added = true;
        }
    }
    if (!added)
        box = AxisAlignedBox2f{};
    m_localBox = box;
    m_localBoxDirty = false;
    return m_localBox;
}

const AxisAlignedBox2f& Node::boundingBox()
{
    const AxisAlignedBox2f local = localBoundingBox();
    if (!m_worldBoxDirty)
        return m_worldBox;
    // The corners in two vectors, not in a box on the stack: copying a box
    // just written field by field stalls the store every frame.
    V2f lo, hi;
    if (local.max.x - local.min.x > 0.0f || local.max.y - local.min.y > 0.0f) {
        const M23f& m = transformation();
        if (m[0][1] == 0.0f && m[1][0] == 0.0f) {
            // Neither turned nor sheared: two corners give the box (the
            // same values the four would).
            const V2f a = m[0] * local.min.x + m[1] * local.min.y + m[2];
            const V2f b = m[0] * local.max.x + m[1] * local.max.y + m[2];
            lo = glm::min(a, b);
            hi = glm::max(a, b);
        } else {
            lo = V2f(FLT_MAX, FLT_MAX);
            hi = V2f(-FLT_MAX, -FLT_MAX);
            for (V2f corner : {local.min, V2f(local.min.x, local.max.y), local.max, V2f(local.max.x, local.min.y)}) {
                const V2f p = localToGlobal(corner);
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        }
    } else {
        // Nothing of its own is drawn: the box is its children's, and only a
        // node without them is the point of its pivot (a group's frame does
        // not reach out to its origin).
        lo = V2f(FLT_MAX, FLT_MAX);
        hi = V2f(-FLT_MAX, -FLT_MAX);
    }
    const bool everyChild = !m_children.empty() && editMode();
    for (Node* child : m_children) {
        if (!child->m_active || !(everyChild || child->m_useParentTransform))
            continue;
        const AxisAlignedBox2f& childBox = child->boundingBox();
        if (hasArea(childBox))
            for (V2f p : {childBox.min, childBox.max}) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
    }
    if (lo.x > hi.x)
        lo = hi = pivotWorldPosition();
    m_worldBox.min = lo;
    m_worldBox.max = hi;
    m_worldBoxDirty = false;
    return m_worldBox;
}

V2f Node::size()
{
    const AxisAlignedBox2f& box = boundingBox();
    return box.max - box.min;
}

void Node::setLocalBoundingBoxDirty()
{
    m_localBoxDirty = true;
    setBoundingBoxDirty(true, true);
}

void Node::setBoundingBoxDirty(bool down, bool up)
{
    m_worldBoxDirty = true;
    if (down) {
        for (Node* child : m_children) {
            if (!child->m_useParentTransform)
                continue;
            // A leaf is marked here, without a call: a load marks a parent
            // again for every child it adds and loads.
            if (child->m_children.empty())
                child->m_worldBoxDirty = true;
            else
                child->setBoundingBoxDirty(true, false);
        }
    }
    Node* node = this;
    while (up && node->m_parent && node->m_useParentTransform) {
        node = node->m_parent;
        node->m_worldBoxDirty = true;
    }
}

AxisAlignedBox2f Node::parallaxedBoundingBox(const Camera2D* camera)
{
    AxisAlignedBox2f box = boundingBox();
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (camera && cams.center) {
        const float f = Layer::parallaxFactors[m_effectiveLayer];
        const V2f centre = cams.center(camera);
        box.min = parallax(box.min, f, centre);
        box.max = parallax(box.max, f, centre);
    }
    return box;
}

AxisAlignedBox2f Node::parallaxedLocalBoundingBox(const Camera2D* camera)
{
    AxisAlignedBox2f box = localBoundingBox();
    box.min += m_position;
    box.max += m_position;
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (camera && cams.center) {
        const float f = Layer::parallaxFactors[m_effectiveLayer];
        const V2f centre = cams.center(camera);
        box.min = parallax(box.min, f, centre);
        box.max = parallax(box.max, f, centre);
    }
    return box;
}

AxisAlignedBox2f Node::cameraBoundingBox(const Camera2D* camera)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (!camera)
        return AxisAlignedBox2f{};
    if (isOnUILayer() && cams.viewportSize) {
        const V2f h = cams.viewportSize(camera) * 0.5f;
        return AxisAlignedBox2f{-h, h};
    }
    return cams.worldViewBox ? cams.worldViewBox(camera) : AxisAlignedBox2f{};
}

bool Node::isInside(const AxisAlignedBox2f& box) { return contains(box, worldPosition()); }

bool Node::bboxIntersects(const AxisAlignedBox2f& box, const Camera2D* camera)
{
    return overlaps(parallaxedBoundingBox(camera), box);
}

bool Node::bboxIncludes(V2f point, const Camera2D* camera) { return contains(parallaxedBoundingBox(camera), point); }

bool Node::bboxIncludes(const AxisAlignedBox2f& box, const Camera2D* camera)
{
    return inside(box, parallaxedBoundingBox(camera));
}

bool Node::isInCamera(const Camera2D* camera, V2f margin, bool useBox)
{
    AxisAlignedBox2f box = cameraBoundingBox(camera);
    box.min -= margin;
    box.max += margin;
    return useBox ? bboxIntersects(box, camera) : contains(box, worldPosition());
}

// Every renderer asks this every frame: the camera's box is fetched once.
bool Node::isInCamera(const Camera2D* camera, float factor, bool useBox)
{
    AxisAlignedBox2f box = cameraBoundingBox(camera);
    if (factor != 1.0f) {
        const V2f margin = (factor - 1.0f) * (box.max - box.min) * 0.5f;
        box.min -= margin;
        box.max += margin;
    }
    return useBox ? bboxIntersects(box, camera) : contains(box, worldPosition());
}

bool Node::isInCamera(const Camera2D* camera, bool useBox)
{
    const AxisAlignedBox2f box = cameraBoundingBox(camera);
    return useBox ? bboxIntersects(box, camera) : contains(box, worldPosition());
}

namespace {

// Asked by every renderer every frame: one list, refilled on each call, so
// the camera tests allocate nothing. The loops over it call nothing that
// asks again.
const std::vector<const Camera2D*>& activeCameras()
{
    static std::vector<const Camera2D*> out;
    out.clear();
    if (NodeServices::cameras().activeCameras)
        NodeServices::cameras().activeCameras(out);
    return out;
}

} // namespace

bool Node::isInAnyCamera(bool useBox)
{
    for (const Camera2D* camera : activeCameras())
        if (isInCamera(camera, useBox))
            return true;
    return false;
}

bool Node::isInAnyCamera(float factor, bool useBox)
{
    for (const Camera2D* camera : activeCameras())
        if (isInCamera(camera, factor, useBox))
            return true;
    return false;
}

bool Node::isInAnyCamera(float factor, const std::vector<Symbol>& excludedCameras, bool useBox)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    for (const Camera2D* camera : activeCameras()) {
        if (cams.name && std::find(excludedCameras.begin(), excludedCameras.end(), cams.name(camera)) !=
                             excludedCameras.end())
            continue;
        if (isInCamera(camera, factor, useBox))
            return true;
    }
    return false;
}

bool Node::isInAnyCamera(float factor, Layer::Value layer, bool useBox)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    for (const Camera2D* camera : activeCameras()) {
        if (cams.shouldDrawLayer && !cams.shouldDrawLayer(camera, layer))
            continue;
        if (isInCamera(camera, factor, useBox))
            return true;
    }
    return false;
}

u32 Node::isInCameraMask(bool useBox) { return isInCameraMask(1.0f, useBox); }

// Every renderer asks this every frame: the node's box (or point) is taken
// once for all cameras; the cameras' views are kept between calls.
u32 Node::isInCameraMask(float factor, bool useBox)
{
    const std::vector<NodeServices::CameraView>& views = NodeServices::cameraViews();
    if (views.empty())
        return 0;
    const bool onUI = isOnUILayer();
    const float parallaxFactor = Layer::parallaxFactors[m_effectiveLayer];
    const AxisAlignedBox2f own = useBox ? boundingBox() : AxisAlignedBox2f{};
    const V2f point = useBox ? V2f(0.0f) : worldPosition();
    u32 mask = 0;
    for (const NodeServices::CameraView& camera : views) {
        AxisAlignedBox2f view = onUI ? camera.screenBox : camera.worldBox;
        if (factor != 1.0f) {
            const V2f margin = (factor - 1.0f) * (view.max - view.min) * 0.5f;
            view.min -= margin;
            view.max += margin;
        }
        bool in;
        if (useBox) {
            AxisAlignedBox2f box = own;
            if (camera.hasCenter && parallaxFactor != 0.0f) {
                box.min = parallax(box.min, parallaxFactor, camera.center);
                box.max = parallax(box.max, parallaxFactor, camera.center);
            }
            in = overlaps(box, view);
        } else {
            in = contains(view, point);
        }
        if (in)
            mask |= 1u << (camera.index % 32);
    }
    return mask;
}

} // namespace KRN
