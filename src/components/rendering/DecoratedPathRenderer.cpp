/*
 * Turns a path into a list of textured quads and hands that list to the cameras. rebuild() works
 * in two passes: the first counts the decorations of each segment and can refuse the whole path,
 * the second fills m_vertices from those counts. update() builds when m_dirty is set and otherwise
 * reuses the stored vertices, changing only their z, while "pathChanged" rebuilds at once through
 * onEdited(). m_vertexCount and m_vertices must stay in step, since update() reads the first
 * vertex whenever the count is not zero.
 */
#include "components/rendering/DecoratedPathRenderer.h"

#include "components/geometry/Path.h"
#include "components/rendering/FaceVertices.h"
#include "components/rendering/PathEdits.h"
#include "core/Layer.h"
#include "core/Notices.h"
#include "graphics/TextureManager.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(DecoratedPathRenderer)

void DecoratedPathRenderer::declareProperties(ComponentProperties<DecoratedPathRenderer>& p)
{
    p.field("segmentsize", &DecoratedPathRenderer::m_segmentSize, &Def::segmentSize);
    p.field("density", &DecoratedPathRenderer::m_density, &Def::density);
    p.field("textureOffset", &DecoratedPathRenderer::m_textureOffset, &Def::textureOffset);
    p.accessor<PropertyType::Symbol>("texture", &DecoratedPathRenderer::texture, &DecoratedPathRenderer::setTexture,
                                     &Def::texture);
}

void DecoratedPathRenderer::init(void* data, InitStage::Enum stage)
{
    PathRenderer::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_segmentSize = defaults.segmentSize;
        m_density = defaults.density;
        m_textureOffset = defaults.textureOffset;
        // Left empty rather than set to the default name: setTexture() is what sets the name
        // together with the GL texture in m_renderInfo.
        m_texture = Symbol();
        m_vertices.clear();
        m_vertexCount = 0;
        m_dirty = true;
        m_checkedFloats = FloatsPerVertex;
        m_fallbackMaterial = "textured";
        setPrimitive(4);
    } else if (stage == InitStage::DefApplied) {
        // Decoration textures are cut-outs: drawn in the blended pass.
        setTransparent(true);
    } else if (stage == InitStage::Created) {
        connectNodeEvent<DecoratedPathRenderer, &DecoratedPathRenderer::onEdited>(this, "pathChanged");
    }
}

void DecoratedPathRenderer::setTexture(Symbol name)
{
    const Texture* texture = Singleton<TextureManager>::instance()->get(FindFixedSymbol(name.c_str()));
    // The name kept is that of the texture found, so texture() can differ from the name asked for.
    // With no texture at all the asked name stays and the GL texture is 0.
    m_texture = texture ? Symbol(texture->name()) : name;
    m_renderInfo.setTexture(texture ? texture->glTexture() : 0);
}

void DecoratedPathRenderer::onEdited(void*) { rebuild(); }

void DecoratedPathRenderer::rebuild()
{
    // Cleared before the early return, so a missing or one-point path is not tried again each
    // frame; the next attempt comes through onEdited().
    m_dirty = false;
    const Path* bound = path();
    if (!bound || bound->points.size() < 2)
        return;
    const std::vector<V2f>& points = bound->points;
    const size_t n = points.size();
    // A closed path has one more segment, from the last point back to the first: four points give
    // 4 segments closed and 3 open.
    const size_t segments = bound->closed ? n : n - 1;
    auto segment = [&](size_t i) { return std::pair<V2f, V2f>(points[i], points[(i + 1) % n]); };

    // Count pass, in double so that a tiny spacing cannot wrap the count.
    const bool spacingValid = std::isfinite(m_density) && m_density > 0.0f;
    double decorations = 0.0;
    std::vector<u32> counts(segments, 0);
    for (size_t i = 0; spacingValid && i < segments; ++i) {
        const auto [a, b] = segment(i);
        const float length = glm::length(b - a);
        // With a density of 1.5 a segment of length 10 gets floor(6.67) = 6 decorations. A segment
        // of nearly no length gets none, however small the density.
        const double k = length < 1.1920929e-7f ? 0.0 : std::floor(double(length) / double(m_density));
        decorations += k;
        // Stopping before the cast keeps k within the range of u32; the counts left at 0 do not
        // matter, because the whole path is then refused below.
        if (decorations > double(MaxDecorations))
            break;
        counts[i] = u32(k);
    }
    // Emptied before the refusal, so a density that is not accepted leaves nothing drawn instead
    // of the previous decoration.
    m_vertices.clear();
    m_vertexCount = 0;
    if (!spacingValid || decorations > double(MaxDecorations)) {
        const std::string text = !spacingValid ? "density must be a positive number; no decoration drawn"
                                               : "density gives more than " + std::to_string(MaxDecorations) +
                                                     " decorations; no decoration drawn";
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
        return;
    }
    m_vertexCount = 6 * u32(decorations);
    m_vertices.reserve(size_t(m_vertexCount) * FloatsPerVertex);

    // The generator is shared by the whole process, so it is seeded right before use. From here on
    // the number and order of unit() calls decide the look.
    std::srand(owner() ? owner()->handle.index() : 0);
    const auto unit = [] { return float(double(std::rand()) / 2147483647.0); };
    const float z = Layer::depth(this);
    const float t = m_textureOffset;
    for (size_t i = 0; i < segments; ++i) {
        const auto [a, b] = segment(i);
        const float length = glm::length(b - a);
        const V2f d = length > 0.0f ? (b - a) / length : V2f(0.0f);
        // Drawn before the check for an empty segment, so that such a segment still uses up two
        // numbers; moving the check up would change the segments after it.
        const float r1 = unit(), r2 = unit();
        const u32 k = counts[i];
        if (k == 0)
            continue;
        const float s1 = r1 * 0.2f + 0.8f, s2 = r2 * 0.3f + 0.85f;
        // The two sizes scale the x and y axes, not length and height. For d = (1, 0), size 5 by 5
        // and both factors 1, along is (5, 0) and out is (0, 5); d = (0, 1) gives (0, 5) and (-5,
        // 0).
        const V2f along = s1 * V2f(m_segmentSize.x * d.x, m_segmentSize.y * d.y);
        const V2f out = s2 * V2f(-m_segmentSize.x * d.y, m_segmentSize.y * d.x);
        for (u32 j = 0; j < k; ++j) {
            const float s3 = unit() * 0.4f + 0.6f;
            // The factor of 0.6 to 1 only pulls a decoration back towards a: at density 1.5, j = 4
            // lands between 3.6 and 6, and j = 0 sits exactly on a.
            const V2f f = a + d * (s3 * m_density * float(j));
            const struct {
                V2f p;
                float u, v;
            } quad[6] = {{f, 0, t + 1},           {f + out, 0, t},     {f + out + along, 1, t},
                         {f, 0, t + 1},           {f + out + along, 1, t}, {f + along, 1, t + 1}};
            for (const auto& q : quad)
                m_vertices.insert(m_vertices.end(), {q.p.x, q.p.y, z, q.u, q.v});
        }
    }
}

void DecoratedPathRenderer::update(UpdateStage::Enum)
{
    if (m_dirty)
        rebuild();
    if (m_vertexCount == 0)
        return;
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    // The depth follows the node's layer and layerZ without a rebuild.
    const float z = Layer::depth(this);
    // All vertices share one z, so comparing the first one is enough to know whether the rest need
    // rewriting.
    if (m_vertices[2] != z)
        for (size_t i = 2; i < m_vertices.size(); i += FloatsPerVertex)
            m_vertices[i] = z;
    registerTexturedFace(cameras, m_renderInfo, m_vertices.data(), m_vertexCount);
}

} // namespace KRN
