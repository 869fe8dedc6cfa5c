#include "graphics/Renderer.h"

#include "components/rendering/RenderBase2D.h"
#include "graphics/Camera2D.h"
#include "graphics/Layer.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/OpenGL/VBO.h"

#include <algorithm>

// Notes on drawing.
//
// Buckets are walked in key order (layer, program, material, flags), so
// consecutive buckets share program and material wherever the scene allows.
// Between buckets the render-data and attribute state follows the mask
// bits; material and program follow the true material id of each face,
// which equals the mask's key whenever that key did not saturate.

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
    bool texCoordsOn = false;
    bool colorsOn = false;
    // The texture of the previous face; forced at the start of every bucket.
    uint32_t texture = 0;
    bool textureForced = true;
    uint32_t textureChanges = 0;
};

Renderer::~Renderer()
{
    KRN_LOG("**** Render Stats ****\nMax Buckets: %i\nMax Texture changes: %i", int(m_maxBuckets),
            int(m_maxTextureChanges));
}

void Renderer::clearFaces()
{
    for (auto& [key, faces] : m_buckets)
        faces.clear();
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
    State state;
    RenderTarget::enableVertexAttrib(VertexLayout::PositionAttribute);
    const uint32_t low = std::min(from, to), high = std::max(from, to);

    auto drawBucket = [&](uint64_t key, const Bucket& faces) {
        const uint32_t layer = RenderMask::getMaskValue(key, RenderMask::LayerId);
        if (faces.empty() || layer < low || layer > high || layer >= Layer::Count || !Layer::visible[layer])
            return;
        // A bucket none of whose faces this pass draws changes nothing.
        auto admitted = [filter](const FaceInfo& face) {
            return (filter & (isTransparent(face) ? TransparentFaces : OpaqueFaces)) != 0;
        };
        auto first = std::find_if(faces.begin(), faces.end(), admitted);
        if (first == faces.end())
            return;

        const uint64_t diff = key ^ state.previousMask;
        if (diff & RenderMask::renderDataChangeMask) {
            state.pool = Singleton<RenderManager>::instance()->getRenderData(key);
            if (state.pool && state.pool->vbo)
                state.pool->vbo->bind();
            ++m_counters.renderDataChanges;
        }
        const uint32_t programBefore = state.program;
        if (first->materialId != state.materialId)
            bindMaterial(state, first->materialId, camera);
        if ((diff & (RenderMask::renderDataChangeMask | RenderMask::shaderChangeMask)) || state.program != programBefore) {
            if (state.texCoordsOn)
                RenderTarget::disableVertexAttrib(VertexLayout::TexCoordAttribute);
            if (state.colorsOn)
                RenderTarget::disableVertexAttrib(VertexLayout::ColorAttribute);
            state.texCoordsOn = state.colorsOn = false;
            if (state.pool && state.pool->vbo) {
                const RenderManager::RenderData& pool = *state.pool;
                const int stride = int(pool.vertexSize);
                RenderTarget::linkOffsetAttributeLocation(pool.vbo.get(), 3, stride, 0, VertexLayout::PositionAttribute);
                if (hasKey(key, RenderMask::TexCoords)) {
                    RenderTarget::linkOffsetAttributeLocation(pool.vbo.get(), 2, stride, 3,
                                                              VertexLayout::TexCoordAttribute);
                    RenderTarget::enableVertexAttrib(VertexLayout::TexCoordAttribute);
                    state.texCoordsOn = true;
                }
                if (hasKey(key, RenderMask::VertexColors)) {
                    RenderTarget::linkOffsetAttributeLocation(pool.vbo.get(), 4, stride, int(pool.colorOffset),
                                                              VertexLayout::ColorAttribute);
                    RenderTarget::enableVertexAttrib(VertexLayout::ColorAttribute);
                    state.colorsOn = true;
                }
            }
        }

        const M44f projection = camera.layerProjection(layer);
        // Every bucket binds its first texture again; the changes are counted
        // over the whole range.
        state.texture = 0;
        state.textureForced = true;
        const RenderManager::RenderData* pool = state.pool;
        const bool drawable = pool && pool->vbo;

        for (auto it = first; it != faces.end(); ++it) {
            const FaceInfo& face = *it;
            if (!admitted(face))
                continue;
            // Faces share a bucket with another material only where the
            // mask's material key saturated.
            if (face.materialId != state.materialId)
                bindMaterial(state, face.materialId, camera);
            if (!state.material || !drawable)
                continue;
            setupTexture(state, face, state.material);
            const M44f mvp = projection * modelMatrix(face.transform);
            RenderTarget::setVertexUniformMatrix4fv(state.mvpLocation, &mvp[0][0]);
            RenderTarget::setUniform4f(state.blendLocation, face.blendColor.r, face.blendColor.g, face.blendColor.b,
                                       face.blendColor.a);
            if (face.owner) {
                RenderTarget::setUniform1i(state.idLocation, int(uint32_t(face.owner->handle.value())));
                face.owner->onPreRender();
            }
            const uint32_t mode = RenderMask::getMaskValue(face.mask, RenderMask::Primitive);
            if (face.indexCount != 0) {
                if (size_t(face.indexStart) + face.indexCount <= pool->indices.size()) {
                    pool->vbo->drawElements(mode, int(face.indexCount), pool->indices.data() + face.indexStart);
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
            if (face.owner)
                face.owner->onPostRender();
        }
        m_maxTextureChanges = std::max(m_maxTextureChanges, state.textureChanges);
        state.previousMask = key;
    };

    if (from <= to) {
        for (auto& [key, faces] : m_buckets)
            drawBucket(key, faces);
    } else {
        for (auto it = m_buckets.rbegin(); it != m_buckets.rend(); ++it)
            drawBucket(it->first, it->second);
    }

    RenderTarget::disableVertexAttrib(VertexLayout::PositionAttribute);
    if (state.texCoordsOn)
        RenderTarget::disableVertexAttrib(VertexLayout::TexCoordAttribute);
    if (state.colorsOn)
        RenderTarget::disableVertexAttrib(VertexLayout::ColorAttribute);
}

} // namespace KRN
