/*
 * Fits nodes to the screen or to their parent's box in two passes over a tree. The stretch pass
 * picks the reference size, then changes scale and component sizes; the snap pass places the node
 * from that stored reference, so it has to come second. Both passes go from parent to child,
 * because a child's reference is the box its parent has after stretching. The state before the
 * first stretch is kept in each Snap, which lets a later screen change start again from the
 * authored values instead of piling up on the last result.
 */
#include "components/spatial/Snap.h"

#include "components/box2d/ControllerSupport.h"
#include "components/spatial/Spatial2d.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/Layer.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(Snap)

namespace {

// The property type of the enum "Geometry" (the alignments).
constexpr int32_t GeometryEnum = 69;

// Guards the divisions below: zero, infinity and NaN are refused, negative values pass.
bool usable(float v) { return v != 0.0f && std::isfinite(v); }

// The layer a node is laid out for: its own, else its root's.
Layer::Value layoutLayer(Node* node)
{
    const Layer::Value own = node->layer();
    return own == Layer::None ? node->root()->layer() : own;
}

// The product of the local scales of the node and its ancestors.
V2f worldScale(const Node* node)
{
    V2f s(1.0f, 1.0f);
    for (const Node* n = node; n; n = n->parent())
        s *= n->scale();
    return s;
}

// Matches the exact class name, which is what makes the static_cast valid; a class derived from
// Snap would not be found here. Empty component slots are skipped.
std::vector<Snap*> snapsOf(const Node* node)
{
    std::vector<Snap*> out;
    for (Component* c : node->components())
        if (c && c->className() == FixedSymbol(Snap::_info.name))
            out.push_back(static_cast<Snap*>(c));
    return out;
}

// The node's sized components, in the node's order.
std::vector<Spatial2d*> spatialsOf(Node* node)
{
    std::vector<Component*> found;
    node->getComponents(&found, Spatial2d::_info.type, true, false, true);
    std::vector<Spatial2d*> spatials;
    for (Component* c : found)
        spatials.push_back(static_cast<Spatial2d*>(c));
    return spatials;
}

} // namespace

void Snap::declareProperties(ComponentProperties<Snap>& p)
{
    // Hands over a plain static function, so a change of the screen needs no particular Snap
    // instance to reach them all.
    RenderManager::setScreenLayout(&Snap::layOutAgain);
    Enum::getOrCreate("StretchMode", Stretch::EnumId)
        ->add("fixed", Stretch::Fixed)
        .add("flex", Stretch::Flex)
        .add("half", Stretch::Half)
        .add("max", Stretch::Max)
        .add("relative", Stretch::Relative)
        .add("none", Stretch::None);
    p.field("direction", &Snap::m_direction, &Def::direction);
    p.field("offset", &Snap::m_offset, &Def::offset);
    p.field("padding", &Snap::m_padding, &Def::padding);
    p.field<Stretch::EnumId>("stretch", &Snap::m_stretch, &Def::stretch);
    p.field<Stretch::EnumId>("stretchX", &Snap::m_stretchX, &Def::stretchX);
    p.field<Stretch::EnumId>("stretchY", &Snap::m_stretchY, &Def::stretchY);
    p.field<GeometryEnum>("alignment", &Snap::m_alignment, &Def::alignment);
    p.callback("snap", &Snap::doSnap).unsaved();
}

void Snap::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_laidOut = false;
    } else if (stage == InitStage::Created) {
        ConfigurationManager* config = the<ConfigurationManager>();
        m_design = config->getValue<V2f>(config->getEntry("designResolution", "rendering"));
        // The fallback reference: doStretch leaves it alone when the node neither follows a
        // parent's transform nor lies on a pixel-exact layer with a camera.
        m_reference = m_design;
    } else if (stage == InitStage::LevelStarted && !m_laidOut) {
        // The first Snap to get here lays out the whole tree and sets m_laidOut on the others, so
        // their own LevelStarted does nothing. When a subtree starts later, the stretch skips the
        // Snaps already done, while the snap pass places all of them again.
        Node* root = owner()->root();
        stretchOnce(root);
        snap(root);
    }
}

// Works from the scale and sizes the nodes have now and does not consult m_laidOut, unlike the two
// walks below that stretch.
void Snap::stretch(Node* node)
{
    for (Snap* s : snapsOf(node))
        s->doStretch();
    for (Node* child : node->children())
        stretch(child);
}

void Snap::stretchOnce(Node* node)
{
    for (Snap* s : snapsOf(node)) {
        if (s->m_laidOut)
            continue;
        // Has to precede doStretch, which overwrites the scale and sizes being recorded.
        s->keepUnstretched();
        s->doStretch();
        s->m_laidOut = true;
    }
    for (Node* child : node->children())
        stretchOnce(child);
}

void Snap::restoreUnstretched(Node* node)
{
    for (Snap* s : snapsOf(node))
        if (s->m_laidOut)
            s->restoreUnstretched();
    for (Node* child : node->children())
        restoreUnstretched(child);
}

void Snap::stretchAgain(Node* node)
{
    for (Snap* s : snapsOf(node))
        if (s->m_laidOut)
            s->doStretch();
    for (Node* child : node->children())
        stretchAgain(child);
}

void Snap::layOutAgain()
{
    std::vector<Component*> all;
    ComponentManager::getComponents(all, _info.type);
    // Tree by tree, as a level start lays them out: a child's reference is
    // its parent's stretched box.
    std::vector<Node*> roots;
    for (Component* c : all) {
        auto* s = static_cast<Snap*>(c);
        if (!s->m_laidOut || !s->owner())
            continue;
        Node* root = s->owner()->root();
        // Many Snaps share a root; listing it once keeps a tree from being laid out once per Snap.
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    // The whole tree first: a parent's box holds its children's sizes.
    for (Node* root : roots) {
        // Restoring comes first because the modes divide by the current scale: with Max and a
        // viewport of 1280, a scale of 1 becomes 1280, and a second stretch from there would give
        // 1280 / 1280 = 1.
        restoreUnstretched(root);
        stretchAgain(root);
        snap(root);
    }
}

void Snap::keepUnstretched()
{
    Node* node = owner();
    if (!node)
        return;
    m_unstretchedPosition = node->position();
    m_unstretchedScale = node->scale();
    // Sizes are matched to components by index on restore, so this list follows the order of
    // spatialsOf.
    m_unstretchedSizes.clear();
    for (Spatial2d* spatial : spatialsOf(node))
        m_unstretchedSizes.push_back(spatial->size());
}

void Snap::restoreUnstretched()
{
    Node* node = owner();
    if (!node)
        return;
    // The place too: a parent's box holds where its children are.
    node->setPosition(m_unstretchedPosition);
    // A scale this Snap does not manage is left as it is, so changes made to it elsewhere survive
    // a new layout.
    if (stretchesScale())
        node->setScale(m_unstretchedScale);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
    if (!stretchesSizes())
        return;
    const std::vector<Spatial2d*> spatials = spatialsOf(node);
    // Components added since keep the size they have.
    for (size_t i = 0; i < spatials.size() && i < m_unstretchedSizes.size(); ++i)
        spatials[i]->setSize(m_unstretchedSizes[i]);
}

void Snap::snap(Node* node)
{
    for (Snap* s : snapsOf(node))
        s->doSnap();
    for (Node* child : node->children())
        snap(child);
}

void Snap::doStretch()
{
    Node* node = owner();
    if (!node)
        return;
    const Layer::Value layer = layoutLayer(node);
    const Camera2D* camera = the<RenderManager>()->getCamera(uint32_t(layer));

    Node* parent = node->parent();
    // The parent's box wins over the viewport. A node that ignores its parent's transform is
    // treated like one without a parent.
    if (parent && node->useParentTransform()) {
        const AxisAlignedBox2f& box = parent->boundingBox();
        m_reference = box.max - box.min;
    } else if (camera && Layer::isPixelExact(uint32_t(layer))) {
        m_reference = V2f(float(camera->viewport().z), float(camera->viewport().w));
    }

    if (stretchesScale() && camera) {
        const V2f viewport = V2f(camera->screenSize());
        V2f scale = node->scale();
        // Flex and None also count as stretching the scale but match no case below; the flag keeps
        // them from marking the node dirty for nothing.
        bool changed = false;
        for (int axis = 0; axis < 2; ++axis) {
            float& s = scale[axis];
            const float v = viewport[axis];
            // A zero viewport (a window without width or height) would
            // squash the axis to nothing.
            if (!usable(v))
                continue;
            // The old scale acts as a divisor, not a factor: for a viewport of 1280, Max turns a
            // scale of 2 into 640 and Half turns it into 320. Fixed ignores the old scale: a
            // design width of 1000 on a viewport of 2000 gives 0.5.
            if (m_stretch == Stretch::Max && usable(s)) {
                s = v / s;
                changed = true;
            } else if (m_stretch == Stretch::Half && usable(s)) {
                s = 0.5f * v / s;
                changed = true;
            } else if (m_stretch == Stretch::Fixed) {
                s = m_design[axis] / v;
                changed = true;
            }
        }
        if (changed) {
            node->setScale(scale);
            node->setDirty();
            node->setBoundingBoxDirty(true, true);
        }
    }

    if (!stretchesSizes())
        return;
    // Read after the scale was written, since sizes are in node units and get multiplied by it
    // when drawn. For a reference of 800 and a world scale of 2, Max gives a size of 400 and Half
    // gives 200.
    const V2f world = worldScale(node);
    auto extent = [this, &world](Stretch::Mode mode, int axis, float own) {
        if (!usable(world[axis]))
            return own;
        if (mode == Stretch::Half)
            return m_reference[axis] / world[axis] * 0.5f;
        if (mode == Stretch::Max)
            return m_reference[axis] / world[axis];
        return own;
    };
    for (Spatial2d* spatial : spatialsOf(node)) {
        const V2f size = spatial->size();
        // A zero height makes this infinite or NaN and a zero width makes it 0; usable() refuses
        // all three, and a Relative axis then keeps its own size.
        const float aspect = size.x / size.y;
        float x = extent(m_stretchX, 0, size.x);
        float y = extent(m_stretchY, 1, size.y);
        // A Relative axis follows the other one after that was stretched: a 200 x 100 component
        // whose height becomes 300 gets a width of 600. Both axes being Relative never gets this
        // far, as stretchesSizes() is false then. Padding comes off last, on both axes, so the
        // final size can differ from the aspect.
        if (m_stretchX == Stretch::Relative && usable(aspect))
            x = aspect * y;
        if (m_stretchY == Stretch::Relative && usable(aspect))
            y = x / aspect;
        spatial->setSize(V2f(x - m_padding.x, y - m_padding.y));
    }
}

// Uses the reference left by the last doStretch. A reference width of 800, direction 0.5 and
// offset 10 put the anchor at 410; with a box 100 wide and a world scale of 1, Left moves the node
// to 360 and Right to 460. Top moves towards larger y. Center matches no case and leaves the node
// on the anchor.
void Snap::doSnap()
{
    Node* node = owner();
    if (!node)
        return;
    const V2f world = worldScale(node);
    const AxisAlignedBox2f& box = node->boundingBox();
    const V2f half = (box.max - box.min) * 0.5f;
    float x = m_reference.x * m_direction.x + m_offset.x;
    float y = m_reference.y * m_direction.y + m_offset.y;
    const float hx = usable(world.x) ? half.x / world.x : 0.0f;
    const float hy = usable(world.y) ? half.y / world.y : 0.0f;
    switch (m_alignment) {
    case Geometry::Left: x -= hx; break;
    case Geometry::Right: x += hx; break;
    case Geometry::Top: y += hy; break;
    case Geometry::Bottom: y -= hy; break;
    case Geometry::TopLeft: x -= hx; y += hy; break;
    case Geometry::TopRight: x += hx; y += hy; break;
    case Geometry::BottomLeft: x -= hx; y -= hy; break;
    case Geometry::BottomRight: x += hx; y -= hy; break;
    default: break;
    }
    node->setPosition(V2f(x, y));
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
    // A physics body holds a position of its own, so it is moved along with the node.
    if (Box2dBody* body = Controllers::body(Controllers::bodyOf(node)))
        body->setPosition(V2f(x, y));
}

} // namespace KRN
