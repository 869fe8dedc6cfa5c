#pragma once

#include "graphics/RenderInfo.h"
#include "graphics/RenderMask.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace KRN {

class Camera2D;
class Material;
class VBO;

// One camera's drawing: the faces addressed to the camera, filed into
// buckets by the sorting part of their render masks, drawn layer range by
// layer range in a fixed sequence of passes with as few GL state changes as
// the masks allow.
//
// The mask's texture, material and program keys saturate, so the renderer
// binds textures, materials and programs by the true ids of each face
// (resolved when the face is filed: the kept ids where the keys saturated,
// else the keys) and compares those to decide a switch. Where no key
// saturates this is exactly the mask test; where one does, faces that share
// a bucket still get their own texture and material.
class Renderer {
public:
    enum DrawFilter { TransparentFaces = 1, OpaqueFaces = 2, AllFaces = 3 };

    // What a draw changed, for statistics and tests; reset by resetCounters.
    struct Counters {
        uint32_t programChanges = 0;
        uint32_t materialChanges = 0;
        uint32_t renderDataChanges = 0;
        uint32_t textureChanges = 0;
        uint32_t drawCalls = 0;
        uint32_t mergedFaces = 0; // faces drawn within a merged draw
    };

    using Bucket = std::vector<FaceInfo>;
    using Buckets = std::map<uint64_t, Bucket>;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Appends the face to the bucket of its sorting key, with the material
    // and texture it draws with resolved from its mask and kept ids.
    void registerFace(const FaceInfo& face)
    {
        const uint64_t key = face.mask & RenderMask::bucketSortMask;
        if (!m_lastBucket || key != m_lastKey) {
            m_lastBucket = &m_buckets[key];
            m_lastKey = key;
        }
        FaceInfo& filed = m_lastBucket->emplace_back(face);
        filed.materialId = trueMaterialId(face.mask, face.materialId);
        filed.textureName = trueTexture(face.mask, face.textureName);
    }
    // Empties every bucket; the keys and capacities stay.
    void clearFaces();

    // All passes for the camera, then empties the buckets.
    void draw(const Camera2D& camera);
    // The buckets whose layer lies in [from, to] (walked descending when
    // from > to), and in them the faces the filter admits.
    void draw(const Camera2D& camera, uint32_t from, uint32_t to, DrawFilter filter);

    static bool isTransparent(const FaceInfo& face)
    {
        return face.blendColor.a < 1.0f || RenderMask::getMaskValue(face.mask, RenderMask::Transparent);
    }
    // Consecutive faces of one mask and colour, drawn with the same material
    // and texture and without callback renderer or instancing, as triangle
    // lists or strips from vertices of their own: drawn as one call.
    static bool mergeable(const FaceInfo& a, const FaceInfo& b);

    // Merging on by default; off draws one call per face (comparisons).
    void setMergeFaces(bool on) { m_mergeFaces = on; }
    bool mergeFaces() const { return m_mergeFaces; }

    const Buckets& buckets() const { return m_buckets; }
    size_t faceCount() const;
    uint32_t maxBuckets() const { return m_maxBuckets; }
    uint32_t maxTextureChanges() const { return m_maxTextureChanges; }
    const Counters& counters() const { return m_counters; }
    void resetCounters() { m_counters = Counters{}; }

private:
    struct State;

    // Binds the face's material (and its program) when it is not the bound one.
    void bindMaterial(State& state, uint32_t materialId, const Camera2D& camera);
    void setupTexture(State& state, const FaceInfo& face, const Material* material);
    // One face with its own transform, colour and hooks.
    void drawFace(State& state, const FaceInfo& face, const M44f& projection);
    // The run's vertices through their transforms into one buffer, drawn as
    // triangles in the run's order; false (nothing drawn) when a face's
    // indices leave its own vertices.
    bool drawMerged(State& state, const FaceInfo* first, const FaceInfo* last, const M44f& projection);
    // The pool's or the batch buffer's vertices to the attributes the mask uses.
    void linkAttributes(State& state, const VBO* vbo, uint64_t key);

    Buckets m_buckets;
    Bucket* m_lastBucket = nullptr;
    uint64_t m_lastKey = 0;
    uint32_t m_maxBuckets = 0;
    uint32_t m_maxTextureChanges = 0;
    Counters m_counters;
    bool m_mergeFaces = true;
    // The merged draw's vertices in world space and its triangle indices.
    std::vector<float> m_batchVertices;
    std::vector<uint32_t> m_batchIndices;
    std::unique_ptr<VBO> m_batchBuffer;
};

} // namespace KRN
