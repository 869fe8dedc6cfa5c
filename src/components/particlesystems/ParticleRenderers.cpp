/*
 * Turns the live particles of a bound system into vertices, rewritten each frame. The base
 * resolves the system, matches the transform flag and reserves vertex space; each concrete
 * renderer's update checks the particle count and visibility, then its drawParticles fills the
 * reserved space. The quad and ribbon renderers follow the system's birth-order list, and the quad
 * one falls back to array order where the ribbon draws nothing. Properties may arrive before the
 * node can be searched or the primitive set, so several setters only store their value early and
 * init applies it at a later stage.
 */
#include "components/particlesystems/ParticleRenderers.h"

#include "components/geometry/Path.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/PathEdits.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(ParticleRendererBase)
KRN_REGISTER_COMPONENT(TexturedParticleRenderer)
KRN_REGISTER_COMPONENT(ParticleRenderer)
KRN_REGISTER_COMPONENT(RibbonParticleRenderer)
KRN_REGISTER_COMPONENT(TriangleParticleRenderer)

namespace {

constexpr float DegToRad = 0.017453292f;
constexpr float RibbonEpsilon = 1.1920929e-7f;

// A unit-shape corner scaled by the particle's size, turned when asked, at
// the particle's position.
V2f place(V2f corner, const Particle& p, bool turn)
{
    // Size applies before the turn, so it stretches along the particle's own axes rather than the
    // node's.
    V2f c(corner.x * p.size.x, corner.y * p.size.y);
    if (turn) {
        const float a = p.rotation * DegToRad;
        const float cs = std::cos(a);
        const float sn = std::sin(a);
        c = V2f(cs * c.x - sn * c.y, sn * c.x + cs * c.y);
    }
    return c + p.position;
}

// Returns the position after the four floats written, so a caller can carry on with the next
// vertex.
float* putColour(float* v, const Color4f& colour)
{
    for (int k = 0; k < 4; ++k)
        *v++ = colour[k];
    return v;
}

} // namespace

// ---- ParticleRendererBase

void ParticleRendererBase::declareProperties(ComponentProperties<ParticleRendererBase>& p)
{
    p.accessor<PropertyType::Name>("system", &ParticleRendererBase::system, &ParticleRendererBase::setSystem,
                                   &Def::system);
    p.field("sorted", &ParticleRendererBase::sorted, &Def::sorted);
}

void ParticleRendererBase::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_system = PoolHandle();
        m_systemName = Symbol();
    } else if (stage == InitStage::Created) {
        // A name set before Created was only stored; this call does the lookup for it.
        setSystem(m_systemName);
    } else if (stage == InitStage::SceneLoaded) {
        // Every particle face goes to the transparent pass.
        setTransparent(true);
    }
}

void ParticleRendererBase::deInit()
{
    m_system = PoolHandle();
    RenderBase2D::deInit();
}

// A failed lookup still keeps the name but leaves the renderer unbound, with the size it had
// before.
void ParticleRendererBase::setSystem(Symbol name)
{
    m_systemName = name;
    if (initStage() < InitStage::Created)
        return;
    Node* node = owner();
    Component* found = node ? node->getComponentByType(ParticleSystem::_info.type, true, name, false, false) : nullptr;
    m_system = found ? found->handle : PoolHandle();
    if (found)
        updateParameters();
}

ParticleSystem* ParticleRendererBase::boundSystem() const
{
    return m_system ? static_cast<ParticleSystem*>(boundComponent(m_system, owner())) : nullptr;
}

void ParticleRendererBase::updateParameters()
{
    if (const ParticleSystem* s = boundSystem())
        setSize(s->size());
}

// The two flags must be opposites, so equal ones are the only case to correct: both true turns the
// node transform off, both false turns it on.
void ParticleRendererBase::alignTransform(const ParticleSystem& system)
{
    if (system.useNodeWorldPosition == useNodeTransform())
        setUseNodeTransform(!useNodeTransform());
}

float* ParticleRendererBase::reserve(u32 n, u32 floats)
{
    // Callers advance through the buffer by a fixed stride: 9 floats for position, texture
    // coordinates and colour, or 7 without the coordinates. Writing with another stride than the
    // material's would misplace the vertices or run past the space reserved.
    if (RenderMask::getVertexSize(m_renderInfo.mask) != floats)
        return nullptr;
    float* out = nullptr;
    Singleton<RenderManager>::instance()->registerFace(RenderManager::AllCameras, m_renderInfo, &out, n);
    return out;
}

// ---- TexturedParticleRenderer

void TexturedParticleRenderer::declareProperties(ComponentProperties<TexturedParticleRenderer>& p)
{
    p.accessor<PropertyType::Symbol>("texture", &TexturedParticleRenderer::textureName,
                                     &TexturedParticleRenderer::setTexture, &Def::texture);
}

void TexturedParticleRenderer::init(void* data, InitStage::Enum stage)
{
    ParticleRendererBase::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_texture = Symbol();
        m_hasTexture = false;
    }
}

void TexturedParticleRenderer::setTexture(Symbol name)
{
    const Texture* texture = Singleton<TextureManager>::instance()->get(FindFixedSymbol(name.c_str()));
    m_hasTexture = texture != nullptr;
    // A found texture replaces the requested name with its own, so textureName can differ from
    // what was passed in. ParticleRenderer looks its frames up by this stored name.
    m_texture = texture ? Symbol(texture->name()) : name;
    m_renderInfo.setTexture(texture ? texture->glTexture() : 0);
}

// ---- ParticleRenderer

void ParticleRenderer::declareProperties(ComponentProperties<ParticleRenderer>& p)
{
    p.field("rotate", &ParticleRenderer::rotate, &Def::rotate);
}

void ParticleRenderer::init(void* data, InitStage::Enum stage)
{
    TexturedParticleRenderer::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        setPrimitive(4);
        // With a frame count of 0 drawParticles returns early, until setTexture has built a table.
        m_frameTable.clear();
        m_frameCount = 0;
        updateParameters();
        break;
    case InitStage::DefApplied:
        keepMaterialOr(9, "particles");
        break;
    case InitStage::SceneLoaded:
        // Alignment happens just once here, whereas the ribbon and triangle renderers repeat it on
        // each draw; a later change of the system's flag does not reach this renderer by itself.
        if (const ParticleSystem* s = boundSystem())
            alignTransform(*s);
        break;
    default:
        break;
    }
}

// Rebuilds the frame table from scratch and leaves at least one frame in it, which writeQuad
// relies on when it computes the last index.
void ParticleRenderer::setTexture(Symbol name)
{
    TexturedParticleRenderer::setTexture(name);
    m_frameTable.clear();
    m_frameCount = 0;
    const TextureManager* textures = Singleton<TextureManager>::instance();
    const Texture* texture = m_hasTexture ? textures->getIfLoaded(FixedSymbol::wrap(m_texture.ptr())) : nullptr;
    // Expands four corner pairs into two triangles, in the same sequence as the corners in
    // writeQuad; change both together. For the whole image the lower left corner gets (0, 1), the
    // upper left (0, 0), the upper right (1, 0) and the lower right (1, 1).
    static const int order[6] = {0, 1, 3, 3, 2, 0};
    auto add = [&](const V2f* pairs) {
        for (int k : order) {
            m_frameTable.push_back(pairs[k].x);
            m_frameTable.push_back(pairs[k].y);
        }
    };
    // Slots out of range are skipped, and the frames after them move down one index in the table.
    if (texture)
        for (u32 slot : texture->frames())
            if (slot < textures->frameCount())
                add(textures->frameCoordinates(slot));
    if (m_frameTable.empty()) {
        // No frames (or no texture): the whole image as the one frame.
        static const V2f whole[4] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        add(whole);
    }
    m_frameCount = u32(m_frameTable.size() / 12);
}

void ParticleRenderer::update(UpdateStage::Enum)
{
    const ParticleSystem* s = boundSystem();
    if (s && s->particleCount() > 0 && visible())
        drawParticles(s->particleCount());
}

void ParticleRenderer::writeQuad(float* out, const Particle& p, float z) const
{
    static const V2f corners[6] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f},
                                   {0.5f, 0.5f},   {0.5f, -0.5f}, {-0.5f, -0.5f}};
    // A frame outside the table shows the nearest one.
    const float truncated = std::trunc(p.frame);
    // Needs a nonzero frame count, or the subtraction would wrap; drawParticles checks this before
    // calling.
    const u32 last = m_frameCount - 1;
    // The range is tested before the cast, since converting a negative or oversized float to u32
    // is undefined. With four frames, 2.9 picks 2, 7 picks 3 and -1 picks 0.
    const u32 frame = truncated > 0.0f ? (truncated >= float(last) ? last : u32(truncated)) : 0u;
    const float* uv = m_frameTable.data() + size_t(frame) * 12;
    for (int k = 0; k < 6; ++k) {
        const V2f at = place(corners[k], p, rotate);
        *out++ = at.x;
        *out++ = at.y;
        *out++ = z;
        *out++ = uv[2 * k];
        *out++ = uv[2 * k + 1];
        out = putColour(out, p.color);
    }
}

void ParticleRenderer::drawParticles(int count)
{
    const ParticleSystem* s = boundSystem();
    if (!s || count <= 0 || m_frameCount == 0)
        return;
    // Six vertices of nine floats make the 54 floats per particle used as the stride below.
    float* out = reserve(u32(count) * 6, 9);
    if (!out)
        return;
    const float z = Layer::depth(this);
    const Particle* particles = s->particles();
    m_order.clear();
    // The None index ends the walk because it is not below capacity. The size test lets the list
    // grow to count + 1 at most, so a longer or looping list still stops and then fails the length
    // comparison.
    if (s->keepOrder())
        for (u32 i = s->firstParticle(); i < s->capacity() && m_order.size() <= size_t(count); i = particles[i].next)
            m_order.push_back(i);
    // Only a list of exactly count entries is used; otherwise the first count records are drawn in
    // array order. For count 3, a walk that ends with 2 or 4 entries is rejected.
    const bool inBirthOrder = m_order.size() == size_t(count);
    for (int k = 0; k < count; ++k)
        writeQuad(out + size_t(k) * 54, particles[inBirthOrder ? m_order[size_t(k)] : u32(k)], z);
}

// ---- RibbonParticleRenderer

void RibbonParticleRenderer::init(void* data, InitStage::Enum stage)
{
    TexturedParticleRenderer::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        setPrimitive(5);
        updateParameters();
        break;
    case InitStage::DefApplied:
        keepMaterialOr(9, "particles");
        break;
    case InitStage::LevelStarted:
        // The list is requested here; drawParticles draws nothing while the system does not keep
        // it.
        if (ParticleSystem* s = boundSystem())
            s->setKeepOrder(true);
        break;
    default:
        break;
    }
}

void RibbonParticleRenderer::update(UpdateStage::Enum)
{
    const ParticleSystem* s = boundSystem();
    if (s && s->particleCount() > 2 && visible())
        drawParticles(s->particleCount());
}

void RibbonParticleRenderer::drawParticles(int count)
{
    ParticleSystem* s = boundSystem();
    if (!s || count <= 2)
        return;
    alignTransform(*s);
    // The spine is the birth-order list; without one covering every live
    // particle there is nothing sound to draw.
    const Particle* particles = s->particles();
    const u32 capacity = s->capacity();
    std::vector<u32>& spine = m_spine;
    spine.clear();
    // This and the length check come before reserve, so no face is registered that would then stay
    // unwritten.
    if (!s->keepOrder())
        return;
    for (u32 i = s->firstParticle(); i < capacity && spine.size() <= size_t(count); i = particles[i].next)
        spine.push_back(i);
    if (spine.size() != size_t(count))
        return;
    // Each particle but the youngest contributes two vertices, since the last has no successor to
    // give a direction: 5 particles make 8 vertices. The loop bound below must agree with this
    // count.
    float* out = reserve(u32(count) * 2 - 2, 9);
    if (!out)
        return;
    const float z = Layer::depth(this);
    // The texture coordinate along the ribbon starts at 0 and stops short of 1: with 5 particles
    // the pairs get 0, 0.2, 0.4 and 0.6.
    const float step = 1.0f / float(count);
    float t = 0.0f;
    V2f scaled(0.0f, 1.0f);
    for (size_t k = 0; k + 1 < spine.size(); ++k) {
        const Particle& p = particles[spine[k]];
        // When all later particles coincide with this one, the previous particle's scaled
        // direction stands in; the first particle starts from straight up.
        V2f d = scaled;
        // Looks past coinciding neighbours to the first later particle far enough away to give a
        // usable direction.
        for (size_t later = k + 1; later < spine.size(); ++later) {
            const V2f to = particles[spine[later]].position - p.position;
            if (std::sqrt(to.x * to.x + to.y * to.y) >= RibbonEpsilon) {
                d = to;
                break;
            }
        }
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // The fallback direction can have zero length, for example after a particle of size zero,
        // so the division is guarded.
        const V2f unit = length > 0.0f ? d / length : V2f(0.0f, 1.0f);
        scaled = V2f(p.size.x * unit.x, p.size.y * unit.y);
        // A quarter turn of the scaled direction gives the width. Heading (1, 0) with size (2, 1)
        // scales to (2, 0) and turns to (0, -2), so the edges lie 1 below and 1 above the
        // particle.
        const V2f offset(scaled.y, -scaled.x);
        const V2f a = p.position + offset * 0.5f;
        const V2f b = p.position - offset * 0.5f;
        *out++ = a.x;
        *out++ = a.y;
        *out++ = z;
        *out++ = t;
        *out++ = 0.0f;
        out = putColour(out, p.color);
        *out++ = b.x;
        *out++ = b.y;
        *out++ = z;
        *out++ = t;
        *out++ = 1.0f;
        out = putColour(out, p.color);
        t += step;
    }
}

// ---- TriangleParticleRenderer

void TriangleParticleRenderer::declareProperties(ComponentProperties<TriangleParticleRenderer>& p)
{
    p.field("rotate", &TriangleParticleRenderer::rotate, &Def::rotate);
    p.accessor<PropertyType::Name>("shapeNode", &TriangleParticleRenderer::shapeNode,
                                   &TriangleParticleRenderer::setShapeNode, &Def::shapeNode);
    p.accessor("outline", &TriangleParticleRenderer::outline, &TriangleParticleRenderer::setOutline, &Def::outline);
    p.accessor("transparent", &TriangleParticleRenderer::transparent, &TriangleParticleRenderer::setTransparent,
               &Def::transparent);
}

void TriangleParticleRenderer::init(void* data, InitStage::Enum stage)
{
    ParticleRendererBase::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_shapeNode = Symbol();
        m_outline = false;
        m_triangle[0] = V2f(-0.5f, -0.5f);
        m_triangle[1] = V2f(0.5f, -0.5f);
        m_triangle[2] = V2f(0.0f, 0.5f);
        setPrimitive(4);
        break;
    case InitStage::DefApplied:
        // Before this stage setOutline only stores the flag, so it is called again to set the
        // matching primitive.
        setOutline(m_outline);
        updateParameters();
        keepMaterialOr(7, "flatVColored");
        break;
    case InitStage::Created:
        updateShapeNode();
        break;
    default:
        break;
    }
}

void TriangleParticleRenderer::setShapeNode(Symbol name)
{
    m_shapeNode = name;
    updateShapeNode();
}

// Copies the corners, so later edits to the path show only after another call. An empty or unknown
// name falls back to the renderer's own node, and a missing path or one with fewer than three
// points leaves the current triangle as it is.
void TriangleParticleRenderer::updateShapeNode()
{
    if (initStage() < InitStage::Created)
        return;
    Node* node = m_shapeNode.empty() ? nullptr : NodeManager::getNode(m_shapeNode);
    if (!node)
        node = owner();
    const Component* found = node ? node->getComponentByType(Path::_info.type, true, EmptySymbol, false, false) : nullptr;
    const Path* path = static_cast<const Path*>(found);
    if (path && path->points.size() >= 3)
        for (int k = 0; k < 3; ++k)
            m_triangle[k] = path->points[size_t(k)];
}

void TriangleParticleRenderer::setOutline(bool outline)
{
    m_outline = outline;
    if (initStage() >= InitStage::DefApplied)
        setPrimitive(outline ? 1 : 4);
}

void TriangleParticleRenderer::update(UpdateStage::Enum)
{
    const ParticleSystem* s = boundSystem();
    if (s && s->particleCount() > 0 && visible())
        drawParticles(s->particleCount());
}

void TriangleParticleRenderer::drawParticles(int count)
{
    ParticleSystem* s = boundSystem();
    if (!s || count <= 0)
        return;
    alignTransform(*s);
    // An outline needs two ends for each of three edges: 10 particles take 60 vertices outlined
    // and 30 filled.
    const u32 per = m_outline ? 6 : 3;
    float* out = reserve(u32(count) * per, 7);
    if (!out)
        return;
    static const int filled[3] = {0, 1, 2};
    static const int edges[6] = {0, 1, 1, 2, 2, 0};
    const int* corners = m_outline ? edges : filled;
    const float z = Layer::depth(this);
    const Particle* particles = s->particles();
    // Goes through the records in array order; the birth-order list plays no part here.
    for (int i = 0; i < count; ++i) {
        const Particle& p = particles[i];
        for (u32 k = 0; k < per; ++k) {
            const V2f at = place(m_triangle[corners[k]], p, rotate);
            *out++ = at.x;
            *out++ = at.y;
            *out++ = z;
            out = putColour(out, p.color);
        }
    }
}

} // namespace KRN
