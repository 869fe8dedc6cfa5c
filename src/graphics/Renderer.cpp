#include "graphics/Renderer.h"

#include "core/Layer.h"
#include "graphics/Camera2D.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/OpenGL/VBO.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Notes on drawing.
//
// Buckets are walked in key order (layer, program, material, flags), so
// consecutive buckets share program and material wherever the scene allows.
// Between buckets the render-data and attribute state follows the mask
// bits; material and program follow the true material id of each face,
// which equals the mask's key whenever that key did not saturate.
//
// A draw call costs the driver far more than the few vertices of a sprite.
// Runs of consecutive faces that differ only in their transform are drawn as
// one call: their vertices are taken through their transforms on the CPU
// into one stream buffer and drawn as triangles in the run's order, with the
// layer's projection alone. Order and coverage stay those of the separate
// draws; the transform is applied in float on either side.
//
// Every buffer is written once a frame before anything draws from it: the
// pools by the render manager, the runs of all buckets by prepare. Faces then
// draw ranges of them. A driver that copies each upload into a fresh store,
// or each draw's client-side indices into one, spends more on that than on
// the frame's vertices. For the same reason the runs' vertices are written
// straight into the mapped stream buffer, and runs of sprites (strips of
// four) share one index buffer that is written only when it grows.

namespace KRN {

namespace {

constexpr uint32_t NoMaterial = RenderInfo::NoMaterial;
constexpr uint32_t NoProgram = 0xffffffffu;

M44f modelMatrix(const M23f& t)
{
    M44f m(1.0f);
    m[0][0] = t[0][0];
    m[0][1] = t[0][1];
    m[1][0] = t[1][0];
    m[1][1] = t[1][1];
    m[3][0] = t[2][0];
    m[3][1] = t[2][1];
    return m;
}

bool hasKey(uint64_t mask, RenderMask::Key key) { return RenderMask::getMaskValue(mask, key) != 0; }

constexpr uint32_t GlTriangles = 4;
constexpr uint32_t GlTriangleStrip = 5;
constexpr uint32_t GlTriangleFan = 6;

// A face's vertices through its transform; the floats past x and y copied.
// Stride 0: the stride given at run time.
template <uint32_t Stride>
void transformRunVertices(const M23f& t, const float* __restrict from, float* __restrict to, uint32_t count,
                          uint32_t stride)
{
    const uint32_t step = Stride ? Stride : stride;
    const float xx = t[0][0], xy = t[0][1], yx = t[1][0], yy = t[1][1], tx = t[2][0], ty = t[2][1];
    for (uint32_t i = 0; i < count; ++i, from += step, to += step) {
        const float x = from[0], y = from[1];
        to[0] = xx * x + yx * y + tx;
        to[1] = xy * x + yy * y + ty;
        if constexpr (Stride != 0) {
            for (uint32_t k = 2; k < Stride; ++k)
                to[k] = from[k];
        } else {
            std::copy(from + 2, from + step, to + 2);
        }
    }
}

// The same for the four vertices of a sprite's quad, the commonest run
// face: copied whole, then x and y replaced, in fewer instructions than
// vertex by vertex (the same products and sums, in the same order).
template <uint32_t Stride>
void transformQuad(const M23f& t, const float* __restrict from, float* __restrict to, uint32_t stride)
{
    if constexpr (Stride == 0) {
        transformRunVertices<0>(t, from, to, 4, stride);
    } else {
        std::memcpy(to, from, 4 * Stride * sizeof(float));
        const float xx = t[0][0], xy = t[0][1], yx = t[1][0], yy = t[1][1], tx = t[2][0], ty = t[2][1];
        for (uint32_t i = 0; i < 4 * Stride; i += Stride) {
            const float x = from[i], y = from[i + 1];
            to[i] = xx * x + yx * y + tx;
            to[i + 1] = xy * x + yy * y + ty;
        }
    }
}

// The triangles of quads [0, count) of strips of four vertices each.
void writeQuadIndices(uint32_t* out, uint32_t count)
{
    for (uint32_t q = 0; q < count; ++q, out += 6) {
        const uint32_t base = 4 * q;
        out[0] = base;
        out[1] = base + 1;
        out[2] = base + 2;
        out[3] = base + 2;
        out[4] = base + 1;
        out[5] = base + 3;
    }
}

} // namespace

// What is bound while one range of buckets is drawn.
struct Renderer::State {
    uint64_t previousMask = RenderMask::bitMask[RenderMask::ForceChange];
    uint32_t materialId = NoMaterial;
    const Material* material = nullptr;
    uint32_t program = NoProgram;
    int mvpLocation = -1;
    int blendLocation = -1;
    int idLocation = -1;
    RenderManager::RenderData* pool = nullptr;
    // What the attributes point at (null: point them again) and the bound
    // index buffer (null: bind it again).
    const VBO* linked = nullptr;
    uint32_t linkedBase = 0;
    const VBO* indices = nullptr;
    bool texCoordsOn = false;
    bool colorsOn = false;
    // The texture of the previous face; forced at the start of every bucket.
    uint32_t texture = 0;
    bool textureForced = true;
    uint32_t textureChanges = 0;
};

Renderer::Renderer() = default;

Renderer::~Renderer()
{
    KRN_LOG("**** Render Stats ****\nMax Buckets: %i\nMax Texture changes: %i", int(m_maxBuckets),
            int(m_maxTextureChanges));
}

void Renderer::clearFaces()
{
    for (auto& [key, faces] : m_buckets)
        faces.clear();
    m_prepared = false;
}

size_t Renderer::faceCount() const
{
    size_t n = 0;
    for (const auto& [key, faces] : m_buckets)
        n += faces.size();
    return n;
}

void Renderer::draw(const Camera2D& camera)
{
    m_maxBuckets = std::max(m_maxBuckets, uint32_t(m_buckets.size()));
    RenderTarget::beforeRenderer();
    if (camera.secondary()) {
        Framebuffer::activateSecondary(camera.viewport());
        draw(camera, Layer::Back, Layer::Front, AllFaces);
        draw(camera, Layer::Lighting, Layer::Lighting, AllFaces);
        draw(camera, Layer::UIWorld, Layer::UI2, AllFaces);
    } else {
        Framebuffer::activatePrimary(camera.viewport());
        RenderTarget::enableDepthTest();
        RenderTarget::activateDepthTest(true);
        draw(camera, Layer::Front, Layer::Back, OpaqueFaces);
        draw(camera, Layer::Lighting, Layer::Lighting, OpaqueFaces);
        draw(camera, Layer::UI2, Layer::UIWorld, OpaqueFaces);
        RenderTarget::activateDepthTest(false);
        draw(camera, Layer::Back, Layer::Front, TransparentFaces);
        draw(camera, Layer::Lighting, Layer::Lighting, TransparentFaces);
        draw(camera, Layer::UIWorld, Layer::UI2, TransparentFaces);
        RenderTarget::disableDepthTest();
        draw(camera, Layer::UIEditorWorld, Layer::UIEditor, AllFaces);
    }
    RenderTarget::afterRenderer();
    clearFaces();
}

void Renderer::bindMaterial(State& state, uint32_t materialId, const Camera2D& camera)
{
    const Material* material = Singleton<MaterialManager>::instance()->material(materialId);
    state.materialId = materialId;
    state.material = material;
    if (!material)
        return;
    const Shader* shader = material->shader();
    const uint32_t program = shader ? shader->program() : 0;
    if (program != state.program) {
        RenderTarget::setShaderProgram(program);
        state.program = program;
        state.mvpLocation = shader ? shader->mvpMatrixLocation() : -1;
        state.blendLocation = shader ? shader->blendColorLocation() : -1;
        state.idLocation = shader ? shader->idLocation() : -1;
        ++m_counters.programChanges;
    }
    RenderTarget::setMaterial(*material);
    material->activateShaderParameters(V2f(camera.screenSize()));
    ++m_counters.materialChanges;
}

void Renderer::setupTexture(State& state, const FaceInfo& face, const Material* material)
{
    if (!state.textureForced && face.textureName == state.texture)
        return;
    if (face.textureName != 0) {
        if (state.texture == 0)
            RenderTarget::enableTexturing();
        ++state.textureChanges;
        ++m_counters.textureChanges;
        RenderTarget::setTexture(face.textureName);
        if (material)
            RenderTarget::setTextureParameters(*material);
    } else if (state.texture != 0) {
        RenderTarget::disableTexturing();
    }
    state.texture = face.textureName;
    state.textureForced = false;
}

void Renderer::draw(const Camera2D& camera, uint32_t from, uint32_t to, DrawFilter filter)
{
    if (m_buckets.empty())
        return;
    if (!m_prepared)
        prepare();
    State state;
    RenderTarget::enableVertexAttrib(VertexLayout::PositionAttribute);
    const uint32_t low = std::min(from, to), high = std::max(from, to);
    auto inRange = [&](uint64_t key) {
        const uint32_t layer = RenderMask::getMaskValue(key, RenderMask::LayerId);
        return layer >= low && layer <= high && layer < Layer::Count && Layer::visible[layer];
    };

    if (from > to) {
        size_t ordinal = m_buckets.size();
        for (auto it = m_buckets.rbegin(); it != m_buckets.rend(); ++it) {
            const RunRange& runs = m_bucketRuns[--ordinal];
            if (inRange(it->first))
                drawBucket(state, camera, filter, it->first, it->second, runs, 0, uint32_t(it->second.size()));
        }
    } else if (filter == TransparentFaces) {
        // The buckets of one layer lie together, the layer being the mask's
        // highest sorting key.
        size_t ordinal = 0;
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            const uint32_t layer = RenderMask::getMaskValue(it->first, RenderMask::LayerId);
            auto last = it;
            size_t count = 0;
            while (last != m_buckets.end() && RenderMask::getMaskValue(last->first, RenderMask::LayerId) == layer) {
                ++last;
                ++count;
            }
            if (inRange(it->first))
                drawTransparentLayer(state, camera, it, last, ordinal);
            it = last;
            ordinal += count;
        }
    } else {
        size_t ordinal = 0;
        for (auto& [key, faces] : m_buckets) {
            const RunRange& runs = m_bucketRuns[ordinal++];
            if (inRange(key))
                drawBucket(state, camera, filter, key, faces, runs, 0, uint32_t(faces.size()));
        }
    }

    RenderTarget::disableVertexAttrib(VertexLayout::PositionAttribute);
    if (state.texCoordsOn)
        RenderTarget::disableVertexAttrib(VertexLayout::TexCoordAttribute);
    if (state.colorsOn)
        RenderTarget::disableVertexAttrib(VertexLayout::ColorAttribute);
}

// Without depth writes the depth test cannot settle how transparent faces
// overlap, and the buckets follow program and material: text would go under
// every sprite of its layer. The faces of a layer are drawn far to near
// instead, as the depth partition placed them (children over their parents,
// later siblings over earlier ones); equal depths keep bucket and
// registration order, which is all a layer already in that order needs.
void Renderer::drawTransparentLayer(State& state, const Camera2D& camera, Buckets::const_iterator begin,
                                    Buckets::const_iterator end, size_t firstOrdinal)
{
    m_layerBuckets.clear();
    for (auto it = begin; it != end; ++it)
        m_layerBuckets.push_back(&*it);
    // Already far to near, as prepare found the buckets' faces: drawn bucket
    // by bucket.
    bool ordered = true;
    const RunRange* previous = nullptr;
    for (size_t i = 0; ordered && i < m_layerBuckets.size(); ++i) {
        const RunRange& range = m_bucketRuns[firstOrdinal + i];
        if (!(range.kinds & TransparentFaces))
            continue;
        ordered = range.depthOrdered && (!previous || range.firstDepth >= previous->lastDepth);
        previous = &range;
    }
    if (ordered) {
        for (size_t i = 0; i < m_layerBuckets.size(); ++i) {
            const auto& [key, faces] = *m_layerBuckets[i];
            drawBucket(state, camera, TransparentFaces, key, faces, m_bucketRuns[firstOrdinal + i], 0,
                       uint32_t(faces.size()));
        }
        return;
    }
    const RenderManager* manager = Singleton<RenderManager>::instance();
    m_depthOrder.clear();
    size_t ordinal = firstOrdinal;
    for (auto it = begin; it != end; ++it, ++ordinal) {
        if (!(m_bucketRuns[ordinal].kinds & TransparentFaces))
            continue;
        const RenderManager::RenderData* pool = manager->getRenderData(it->first);
        const Bucket& faces = it->second;
        float z = std::numeric_limits<float>::lowest();
        for (uint32_t i = 0; i < uint32_t(faces.size()); ++i) {
            if (!isTransparent(faces[i]))
                continue;
            z = faceDepth(pool, faces[i], z);
            m_depthOrder.push_back({z, uint32_t(ordinal - firstOrdinal), i});
        }
    }
    std::stable_sort(m_depthOrder.begin(), m_depthOrder.end(),
                     [](const DepthEntry& a, const DepthEntry& b) { return a.depth < b.depth; });
    // Faces of one bucket that follow one another in both orders are drawn
    // in one go, merged runs among them whole.
    for (size_t i = 0; i < m_depthOrder.size();) {
        size_t j = i + 1;
        while (j < m_depthOrder.size() && m_depthOrder[j].bucket == m_depthOrder[i].bucket &&
               m_depthOrder[j].face == m_depthOrder[j - 1].face + 1)
            ++j;
        const auto& [key, faces] = *m_layerBuckets[m_depthOrder[i].bucket];
        drawBucket(state, camera, TransparentFaces, key, faces, m_bucketRuns[firstOrdinal + m_depthOrder[i].bucket],
                   m_depthOrder[i].face, m_depthOrder[j - 1].face + 1);
        i = j;
    }
}

float Renderer::faceDepth(const RenderManager::RenderData* pool, const FaceInfo& face, float fallback)
{
    if (!pool)
        return fallback;
    uint32_t vertex = 0;
    if (face.indexCount != 0) {
        if (face.indexStart >= pool->indices.size())
            return fallback;
        vertex = pool->indices.data()[face.indexStart];
    } else {
        if (face.vertexRange == RenderManager::NoVertexRange || size_t(face.vertexRange) + 1 >= pool->faceOffsets.size())
            return fallback;
        vertex = pool->faceOffsets[face.vertexRange];
        if (pool->faceOffsets[face.vertexRange + 1] == vertex)
            return fallback;
    }
    const size_t at = size_t(vertex) * pool->vertexSize + 2;
    // A NaN would leave the sort without an order.
    return at < pool->vertices.size() && !std::isnan(pool->vertices.data()[at]) ? pool->vertices.data()[at] : fallback;
}

void Renderer::drawBucket(State& state, const Camera2D& camera, DrawFilter filter, uint64_t key, const Bucket& faces,
                          const RunRange& runs, uint32_t begin, uint32_t end)
{
    if (!(runs.kinds & filter))
        return;
    // A bucket none of whose faces this pass draws changes nothing.
    auto admitted = [filter](const FaceInfo& face) {
        return (filter & (isTransparent(face) ? TransparentFaces : OpaqueFaces)) != 0;
    };
    const auto firstFace = faces.begin() + begin, lastFace = faces.begin() + end;
    auto first = std::find_if(firstFace, lastFace, admitted);
    if (first == lastFace)
        return;

    const uint64_t diff = key ^ state.previousMask;
    if (diff & RenderMask::renderDataChangeMask) {
        state.pool = Singleton<RenderManager>::instance()->getRenderData(key);
        state.linked = nullptr;
        ++m_counters.renderDataChanges;
    }
    const uint32_t programBefore = state.program;
    if (first->materialId != state.materialId)
        bindMaterial(state, first->materialId, camera);
    if ((diff & (RenderMask::renderDataChangeMask | RenderMask::shaderChangeMask)) || state.program != programBefore)
        state.linked = nullptr;

    const M44f projection = camera.layerProjection(RenderMask::getMaskValue(key, RenderMask::LayerId));
    // Every bucket binds its first texture again; the changes are counted
    // over the whole range.
    state.texture = 0;
    state.textureForced = true;
    const Run* run = std::lower_bound(m_runs.data() + runs.begin, m_runs.data() + runs.end, begin,
                                      [](const Run& r, uint32_t face) { return r.firstFace < face; });
    const Run* const runsEnd = m_runs.data() + runs.end;

    for (auto it = first; it != lastFace; ++it) {
        const FaceInfo& face = *it;
        if (!admitted(face))
            continue;
        const uint32_t index = uint32_t(it - faces.begin());
        while (run != runsEnd && run->firstFace < index)
            ++run;
        // A run cut by the range draws its faces one by one.
        const bool runStarts = run != runsEnd && run->firstFace == index && index + run->faceCount <= end;
        if (m_leaveOutInvisible && invisible(state, face)) {
            // A run is one mask, colour and material: invisible as a whole.
            const uint32_t count = runStarts ? run->faceCount : 1;
            m_counters.invisibleFaces += count;
            it += count - 1;
            continue;
        }
        // Faces share a bucket with another material only where the
        // mask's material key saturated.
        if (face.materialId != state.materialId)
            bindMaterial(state, face.materialId, camera);
        if (runStarts) {
            // A run is one mask and colour: admitted, or not, as a whole.
            if (state.material && state.pool)
                drawRun(state, face, *run, projection);
            it += run->faceCount - 1;
            continue;
        }
        if (!state.material || !state.pool)
            continue;
        if (!state.pool->current) {
            // The pool's first face drawn alone this frame.
            Singleton<RenderManager>::instance()->uploadPool(*state.pool);
            state.linked = state.indices = nullptr;
        }
        if (state.pool->vbo)
            drawFace(state, face, projection);
    }
    m_maxTextureChanges = std::max(m_maxTextureChanges, state.textureChanges);
    state.previousMask = key;
}

void Renderer::prepare()
{
    m_prepared = true;
    m_bucketRuns.clear();
    m_spans.clear();
    // The spans' vertices: room for every run made from them.
    size_t floats = 0;
    const RenderManager* manager = Singleton<RenderManager>::instance();
    for (const auto& [key, faces] : m_buckets) {
        RunRange range;
        const RenderManager::RenderData* pool = manager->getRenderData(key);
        const RenderManager::RenderData* merged = m_mergeFaces ? pool : nullptr;
        const uint32_t* offsets = merged ? merged->faceOffsets.data() : nullptr;
        const size_t ranges = merged ? merged->faceOffsets.size() : 0;
        auto verticesOf = [&](const FaceInfo& face) {
            const size_t r = face.vertexRange;
            return r + 1 < ranges ? size_t(offsets[r + 1] - offsets[r]) : 0;
        };
        // The transparent faces' depths, as drawTransparentLayer walks them.
        float z = std::numeric_limits<float>::lowest();
        bool anyTransparent = false;
        for (size_t i = 0; i < faces.size();) {
            const FaceInfo& head = faces[i];
            // Mergeable faces share mask and colour: transparent or not alike.
            const bool transparent = isTransparent(head);
            const bool opens = merged && opensRun(head);
            range.kinds |= transparent ? TransparentFaces : OpaqueFaces;
            size_t last = i;
            size_t vertices = 0;
            do {
                const FaceInfo& face = faces[last];
                vertices += verticesOf(face);
                if (transparent) {
                    z = faceDepth(pool, face, z);
                    if (!anyTransparent)
                        range.firstDepth = z;
                    else if (z < range.lastDepth)
                        range.depthOrdered = false;
                    range.lastDepth = z;
                    anyTransparent = true;
                }
                ++last;
            } while (opens && last < faces.size() && joins(head, faces[last]));
            if (last - i > 1) {
                m_spans.push_back({merged, faces.data(), uint32_t(m_bucketRuns.size()), uint32_t(i), uint32_t(last)});
                floats += vertices * merged->vertexSize;
            }
            i = last;
        }
        m_bucketRuns.push_back(range);
    }
    if (floats == 0) {
        // Nothing to upload: runs of faces without vertices draw nothing.
        writeRuns(nullptr);
        return;
    }
    if (!m_batchBuffer)
        m_batchBuffer = std::make_unique<VBO>(VBO::StreamDraw, 0);
    // Written straight into the stream buffer where the driver maps it.
    if (auto* mapped = m_mapBatch ? static_cast<float*>(m_batchBuffer->mapForWriting(uint32_t(floats))) : nullptr) {
        writeRuns(mapped);
        m_batchWrite = nullptr;
        if (m_batchBuffer->unmap(uint32_t(m_batchFloats), 1)) {
            uploadIndices();
            return;
        }
    }
    m_batchVertices.resize(floats);
    writeRuns(m_batchVertices.data());
    m_batchBuffer->activate(uint32_t(m_batchFloats), 1, m_batchVertices.data());
    uploadIndices();
}

void Renderer::writeRuns(float* vertices)
{
    m_runs.clear();
    m_batchIndices.clear();
    m_batchWrite = vertices;
    m_batchFloats = 0;
    m_longestQuadRun = 0;
    size_t s = 0;
    for (uint32_t b = 0; b < uint32_t(m_bucketRuns.size()); ++b) {
        RunRange& range = m_bucketRuns[b];
        range.begin = uint32_t(m_runs.size());
        for (; s < m_spans.size() && m_spans[s].bucket == b; ++s) {
            const Span& span = m_spans[s];
            // A run the batch cannot take draws its first face alone; the
            // next face may start another.
            for (uint32_t i = span.first; span.last - i > 1;)
                i = appendRun(*span.pool, span.faces + i, span.faces + span.last, i) ? span.last : i + 1;
        }
        range.end = uint32_t(m_runs.size());
    }
}

void Renderer::uploadIndices()
{
    if (!m_batchIndices.empty()) {
        if (!m_batchIndexBuffer)
            m_batchIndexBuffer = std::make_unique<VBO>(VBO::StreamDraw, 0, VBO::Indices);
        m_batchIndexBuffer->activateIndices(uint32_t(m_batchIndices.size()), m_batchIndices.data());
    }
    if (m_longestQuadRun <= m_quadCapacity)
        return;
    const uint32_t quads = std::max(2 * m_longestQuadRun, 256u);
    std::vector<uint32_t> pattern(size_t(quads) * 6);
    writeQuadIndices(pattern.data(), quads);
    if (!m_quadIndexBuffer)
        m_quadIndexBuffer = std::make_unique<VBO>(VBO::StaticDraw, 0, VBO::Indices);
    m_quadIndexBuffer->setUploadPending();
    m_quadIndexBuffer->activateIndices(uint32_t(pattern.size()), pattern.data());
    m_quadCapacity = quads;
}

void Renderer::linkVertices(State& state, const VBO* vbo, uint32_t base, uint64_t key)
{
    if (state.linked == vbo && state.linkedBase == base)
        return;
    vbo->bind();
    state.linked = vbo;
    state.linkedBase = base;
    if (state.texCoordsOn)
        RenderTarget::disableVertexAttrib(VertexLayout::TexCoordAttribute);
    if (state.colorsOn)
        RenderTarget::disableVertexAttrib(VertexLayout::ColorAttribute);
    state.texCoordsOn = state.colorsOn = false;
    const RenderManager::RenderData& pool = *state.pool;
    const int stride = int(pool.vertexSize);
    const int at = int(base);
    RenderTarget::linkOffsetAttributeLocation(vbo, 3, stride, at, VertexLayout::PositionAttribute);
    if (hasKey(key, RenderMask::TexCoords)) {
        RenderTarget::linkOffsetAttributeLocation(vbo, 2, stride, at + 3, VertexLayout::TexCoordAttribute);
        RenderTarget::enableVertexAttrib(VertexLayout::TexCoordAttribute);
        state.texCoordsOn = true;
    }
    if (hasKey(key, RenderMask::VertexColors)) {
        RenderTarget::linkOffsetAttributeLocation(vbo, 4, stride, at + int(pool.colorOffset),
                                                  VertexLayout::ColorAttribute);
        RenderTarget::enableVertexAttrib(VertexLayout::ColorAttribute);
        state.colorsOn = true;
    }
}

void Renderer::bindIndices(State& state, const VBO* indices)
{
    if (state.indices == indices)
        return;
    indices->bind();
    state.indices = indices;
}

Renderer::OwnerHooks& Renderer::ownerHooks()
{
    static OwnerHooks hooks;
    return hooks;
}

void Renderer::drawFace(State& state, const FaceInfo& face, const M44f& projection)
{
    const RenderManager::RenderData* pool = state.pool;
    setupTexture(state, face, state.material);
    linkVertices(state, pool->vbo.get(), 0, face.mask);
    const M44f mvp = projection * modelMatrix(face.transform);
    RenderTarget::setVertexUniformMatrix4fv(state.mvpLocation, &mvp[0][0]);
    RenderTarget::setUniform4f(state.blendLocation, face.blendColor.r, face.blendColor.g, face.blendColor.b,
                               face.blendColor.a);
    const OwnerHooks& hooks = ownerHooks();
    if (face.owner) {
        RenderTarget::setUniform1i(state.idLocation, hooks.id(face.owner));
        hooks.preRender(face.owner);
        // The hook may have bound buffers of its own.
        state.indices = nullptr;
    }
    const uint32_t mode = RenderMask::getMaskValue(face.mask, RenderMask::Primitive);
    if (face.indexCount != 0) {
        if (pool->indexBuffer && size_t(face.indexStart) + face.indexCount <= pool->indices.size()) {
            bindIndices(state, pool->indexBuffer.get());
            VBO::drawIndexed(mode, int(face.indexCount), face.indexStart);
            ++m_counters.drawCalls;
        }
    } else if (face.vertexRange != RenderManager::NoVertexRange &&
               size_t(face.vertexRange) + 1 < pool->faceOffsets.size()) {
        const uint32_t firstVertex = pool->faceOffsets[face.vertexRange];
        const uint32_t count = pool->faceOffsets[face.vertexRange + 1] - firstVertex;
        if (count) {
            if (face.instanceCount)
                pool->vbo->drawArraysInstanced(mode, int(firstVertex), int(count), int(face.instanceCount));
            else
                pool->vbo->drawArrays(mode, int(firstVertex), int(count));
            ++m_counters.drawCalls;
        }
    }
    if (face.owner) {
        hooks.postRender(face.owner);
        state.linked = nullptr;
        state.indices = nullptr;
    }
}

void Renderer::drawRun(State& state, const FaceInfo& first, const Run& run, const M44f& projection)
{
    if (run.indexCount == 0)
        return;
    setupTexture(state, first, state.material);
    linkVertices(state, m_batchBuffer.get(), run.firstFloat, first.mask);
    bindIndices(state, run.quads ? m_quadIndexBuffer.get() : m_batchIndexBuffer.get());
    RenderTarget::setVertexUniformMatrix4fv(state.mvpLocation, &projection[0][0]);
    RenderTarget::setUniform4f(state.blendLocation, first.blendColor.r, first.blendColor.g, first.blendColor.b,
                               first.blendColor.a);
    VBO::drawIndexed(GlTriangles, int(run.indexCount), run.firstIndex);
    ++m_counters.drawCalls;
    m_counters.mergedFaces += run.faceCount;
}

bool Renderer::drawsNothing(float blendAlpha, const RenderTarget::MaterialState& material, bool scaledByBlendColor)
{
    constexpr uint32_t One = 1, SrcAlpha = 0x0302, OneMinusSrcAlpha = 0x0303;
    return blendAlpha <= 0.0f && scaledByBlendColor && material.enableBlending && !material.rtt &&
           material.srcBlendFactor == SrcAlpha &&
           (material.dstBlendFactor == OneMinusSrcAlpha || material.dstBlendFactor == One);
}

bool Renderer::invisible(const State& state, const FaceInfo& face) const
{
    // Alpha 0 makes the face transparent: its passes write no depth.
    if (!(face.blendColor.a <= 0.0f) || face.owner)
        return false;
    const Material* material = face.materialId == state.materialId
                                   ? state.material
                                   : Singleton<MaterialManager>::instance()->material(face.materialId);
    const Shader* shader = material ? material->shader() : nullptr;
    return shader && drawsNothing(face.blendColor.a, *material, shader->outputScaledByBlendColor());
}

bool Renderer::mergeable(const FaceInfo& a, const FaceInfo& b) { return opensRun(a) && joins(a, b); }

bool Renderer::opensRun(const FaceInfo& head)
{
    if (head.owner || head.instanceCount || head.vertexRange == RenderManager::NoVertexRange)
        return false;
    const uint32_t mode = RenderMask::getMaskValue(head.mask, RenderMask::Primitive);
    // Indexed faces as triangle lists only; strips and fans become triangle lists.
    if (hasKey(head.mask, RenderMask::Indexed))
        return mode == GlTriangles;
    return mode == GlTriangles || mode == GlTriangleStrip || mode == GlTriangleFan;
}

// The face shares the head's mask, so also its primitive.
bool Renderer::joins(const FaceInfo& head, const FaceInfo& face)
{
    return face.mask == head.mask && face.blendColor == head.blendColor && !face.owner && !face.instanceCount &&
           face.materialId == head.materialId && face.textureName == head.textureName &&
           face.vertexRange != RenderManager::NoVertexRange;
}

bool Renderer::appendRun(const RenderManager::RenderData& pool, const FaceInfo* first, const FaceInfo* last,
                         uint32_t firstFace)
{
    switch (pool.vertexSize) {
    case 3: return appendRunOf<3>(pool, first, last, firstFace, 3);
    case 5: return appendRunOf<5>(pool, first, last, firstFace, 5);
    case 7: return appendRunOf<7>(pool, first, last, firstFace, 7);
    case 9: return appendRunOf<9>(pool, first, last, firstFace, 9);
    default: return appendRunOf<0>(pool, first, last, firstFace, pool.vertexSize);
    }
}

template <uint32_t Stride>
bool Renderer::appendRunOf(const RenderManager::RenderData& pool, const FaceInfo* first, const FaceInfo* last,
                           uint32_t firstFace, uint32_t stride)
{
    const uint32_t mode = RenderMask::getMaskValue(first->mask, RenderMask::Primitive);
    const size_t verticesBefore = m_batchFloats;
    const size_t indicesBefore = m_batchIndices.size();
    const uint32_t* offsets = pool.faceOffsets.data();
    const size_t ranges = pool.faceOffsets.size();
    const float* vertices = pool.vertices.data();
    float* out = m_batchWrite + verticesBefore;
    uint32_t base = 0; // the run's vertices so far
    // While every face is a strip of four the run's indices are the quad
    // buffer's; the first other face writes them out for the faces before it.
    bool quads = mode == GlTriangleStrip;
    for (const FaceInfo* face = first; face != last; ++face) {
        if (size_t(face->vertexRange) + 1 >= ranges)
            return dropRun(verticesBefore, indicesBefore);
        const uint32_t firstVertex = offsets[face->vertexRange];
        const uint32_t count = offsets[face->vertexRange + 1] - firstVertex;
        const float* in = vertices + size_t(firstVertex) * stride;
        if (quads && count == 4 && face->indexCount == 0) {
            transformQuad<Stride>(face->transform, in, out, stride);
            out += 4 * stride;
            base += 4;
            continue;
        }
        if (quads) {
            quads = false;
            m_batchIndices.resize(indicesBefore + size_t(base / 4) * 6);
            writeQuadIndices(m_batchIndices.data() + indicesBefore, base / 4);
        }
        const size_t at = m_batchIndices.size();
        if (face->indexCount != 0) {
            if (size_t(face->indexStart) + face->indexCount > pool.indices.size())
                return dropRun(verticesBefore, indicesBefore);
            m_batchIndices.resize(at + face->indexCount);
            uint32_t* indices = m_batchIndices.data() + at;
            const uint32_t* from = pool.indices.data() + face->indexStart;
            for (uint32_t k = 0; k < face->indexCount; ++k) {
                const uint32_t index = from[k];
                if (index < firstVertex || index >= firstVertex + count)
                    return dropRun(verticesBefore, indicesBefore);
                indices[k] = index - firstVertex + base;
            }
        } else if (mode == GlTriangleFan) {
            const uint32_t triangles = count > 2 ? count - 2 : 0;
            m_batchIndices.resize(at + size_t(triangles) * 3);
            uint32_t* indices = m_batchIndices.data() + at;
            for (uint32_t i = 0; i < triangles; ++i, indices += 3) {
                indices[0] = base;
                indices[1] = base + i + 1;
                indices[2] = base + i + 2;
            }
        } else if (mode == GlTriangleStrip) {
            // Every other triangle of a strip turns its first two corners
            // round, so all keep the strip's winding.
            const uint32_t triangles = count > 2 ? count - 2 : 0;
            m_batchIndices.resize(at + size_t(triangles) * 3);
            uint32_t* indices = m_batchIndices.data() + at;
            for (uint32_t i = 0; i < triangles; ++i, indices += 3) {
                indices[0] = base + i + (i & 1u);
                indices[1] = base + i + 1 - (i & 1u);
                indices[2] = base + i + 2;
            }
        } else {
            const uint32_t corners = count - count % 3;
            m_batchIndices.resize(at + corners);
            uint32_t* indices = m_batchIndices.data() + at;
            for (uint32_t i = 0; i < corners; ++i)
                indices[i] = base + i;
        }
        transformRunVertices<Stride>(face->transform, in, out, count, stride);
        out += size_t(count) * stride;
        base += count;
    }
    m_batchFloats = size_t(out - m_batchWrite);
    // A run without triangles still takes its faces, and draws nothing.
    Run run;
    run.firstFace = firstFace;
    run.faceCount = uint32_t(last - first);
    run.firstFloat = uint32_t(verticesBefore);
    run.quads = quads;
    if (quads) {
        run.firstIndex = 0;
        run.indexCount = run.faceCount * 6;
        m_longestQuadRun = std::max(m_longestQuadRun, run.faceCount);
    } else {
        run.firstIndex = uint32_t(indicesBefore);
        run.indexCount = uint32_t(m_batchIndices.size() - indicesBefore);
    }
    m_runs.push_back(run);
    return true;
}

bool Renderer::dropRun(size_t vertices, size_t indices)
{
    m_batchFloats = vertices;
    m_batchIndices.resize(indices);
    return false;
}

} // namespace KRN
