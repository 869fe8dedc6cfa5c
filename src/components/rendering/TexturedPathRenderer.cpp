/*
 * Turns the outline of the node's Path into textured triangle fans in two steps. onEdited() cuts
 * the outline into convex pieces; rebuild() turns those into vertex lists with depth and texture
 * coordinates. The setters only mark the lists dirty, so several changes cost one rebuild, made by
 * the next update() that finds a camera seeing the node.
 */
#include "components/rendering/TexturedPathRenderer.h"

#include "components/geometry/Path.h"
#include "components/rendering/FaceVertices.h"
#include "components/rendering/FillPieces.h"
#include "components/rendering/PathEdits.h"
#include "core/Layer.h"

namespace KRN {

KRN_REGISTER_COMPONENT(TexturedPathRenderer)

void TexturedPathRenderer::declareProperties(ComponentProperties<TexturedPathRenderer>& p)
{
    p.accessor("scale", &TexturedPathRenderer::scale, &TexturedPathRenderer::setScale, &Def::scale);
    p.accessor("offset", &TexturedPathRenderer::offset, &TexturedPathRenderer::setOffset, &Def::offset);
    p.accessor("relativeScale", &TexturedPathRenderer::relativeScale, &TexturedPathRenderer::setRelativeScale,
               &Def::relativeScale);
}

void TexturedPathRenderer::init(void* data, InitStage::Enum stage)
{
    SpriteRendererBase::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_scale = defaults.scale;
        m_offset = defaults.offset;
        m_relativeScale = defaults.relativeScale;
        m_dirty = true;
        m_pieces.clear();
        m_lists.clear();
        m_path = PoolHandle();
        m_following = false;
        // The base's init has just chosen triangle strips, so the fan must be set after it.
        setPrimitive(6);
    } else if (stage == InitStage::DefApplied) {
        keepTexturedMaterialOr("textured");
    } else if (stage == InitStage::Created) {
        // A node may run this stage again: bind and subscribe once.
        Component* found = owner() ? owner()->getComponentByType(Path::_info.type, true) : nullptr;
        m_path = found ? found->handle : PoolHandle();
        // Makes the first cut at once, since no edit event need follow the binding.
        onEdited(nullptr);
        if (!m_following)
            followPathEdits<TexturedPathRenderer, &TexturedPathRenderer::onEdited>(this);
        m_following = true;
    }
}

Path* TexturedPathRenderer::path() const { return static_cast<Path*>(boundComponent(m_path, owner())); }

void TexturedPathRenderer::setScale(V2f scale)
{
    m_scale = scale;
    m_dirty = true;
}

void TexturedPathRenderer::setOffset(V2f offset)
{
    m_offset = offset;
    m_dirty = true;
}

void TexturedPathRenderer::setRelativeScale(bool relative)
{
    m_relativeScale = relative;
    m_dirty = true;
}

void TexturedPathRenderer::onEdited(void*)
{
    // Without a path the old pieces remain, but update() draws nothing while path() is null.
    const Path* bound = path();
    if (!bound)
        return;
    // An outline that cannot be cut draws nothing until it can; "visible"
    // stays the user's.
    m_pieces.clear();
    appendFillPieces(bound->points, m_pieces);
    m_dirty = true;
}

void TexturedPathRenderer::rebuild()
{
    // The y divisor is negative so that v grows downwards: with scale 2 and no offset, y = 1 gives
    // v = 0 and y = -1 gives v = 1.
    float sx = m_scale.x, sy = -m_scale.y;
    if (m_relativeScale) {
        const Path* bound = path();
        const V2f size = bound ? bound->size() : V2f(1.0f, 1.0f);
        // For a path of size 4 x 2 a relative scale of 0.5 means one repeat per 2 x 1 units.
        sx *= size.x;
        sy *= size.y;
    }
    const float z = Layer::depth(this);
    m_lists.resize(m_pieces.size());
    for (size_t p = 0; p < m_pieces.size(); ++p) {
        const b2Polygon& piece = m_pieces[p];
        std::vector<float>& list = m_lists[p];
        // Clearing keeps the list's capacity, so rebuilding a similar outline needs few
        // allocations.
        list.clear();
        for (int i = 0; i < piece.vertexCount; ++i) {
            const float x = piece.x[size_t(i)], y = piece.y[size_t(i)];
            list.insert(list.end(), {x, y, z, x / sx + 0.5f + m_offset.x, y / sy + 0.5f + m_offset.y});
        }
    }
    m_dirty = false;
}

void TexturedPathRenderer::update(UpdateStage::Enum)
{
    // Tested before the rebuild: a path no camera sees stays dirty and costs no work.
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    if (m_dirty)
        rebuild();
    if (!path())
        return;
    // Each piece is registered by itself, because a fan's triangles all share its first vertex.
    for (const std::vector<float>& list : m_lists)
        if (!list.empty())
            registerTexturedFace(cameras, m_renderInfo, list.data(), u32(list.size() / FloatsPerVertex));
}

} // namespace KRN
