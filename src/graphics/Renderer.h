#pragma once

#include "graphics/RawRenderData.h"
#include "graphics/RenderInfo.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "platform/OpenGL/RenderTarget.h"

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

    // What the renderer calls on a face's owner, a renderer component of a
    // higher layer: its id for "u_id" and its pre- and post-render hooks.
    // The rendering components install them when their base class registers.
    struct OwnerHooks {
        int (*id)(const RenderBase2D* owner) = nullptr;
        void (*preRender)(RenderBase2D* owner) = nullptr;
        void (*postRender)(RenderBase2D* owner) = nullptr;
    };
    static OwnerHooks& ownerHooks();

    // What a draw changed, for statistics and tests; reset by resetCounters.
    struct Counters {
        uint32_t programChanges = 0;
        uint32_t materialChanges = 0;
        uint32_t renderDataChanges = 0;
        uint32_t textureChanges = 0;
        uint32_t drawCalls = 0;
        uint32_t mergedFaces = 0; // faces drawn within a merged draw
        uint32_t invisibleFaces = 0; // faces left out as drawing nothing
    };

    using Bucket = std::vector<FaceInfo>;
    using Buckets = std::map<uint64_t, Bucket>;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Appends the face to the bucket of its sorting key, with the material
    // and texture it draws with resolved from its mask and kept ids.
    void registerFace(const FaceInfo& face) { resolveIds(bucketOf(face.mask).emplace_back(face)); }
    // The same, for the face of that vertex range with that render info.
    void registerFace(uint32_t vertexRange, const RenderInfo& info)
    {
        resolveIds(bucketOf(info.mask).emplace_back(vertexRange, info));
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
    // lists, strips or fans from vertices of their own: drawn as one call.
    static bool mergeable(const FaceInfo& a, const FaceInfo& b);

    // Whether a transparent face (its passes write no depth) of that blend
    // alpha changes no pixel: alpha 0 or below under a material that blends
    // the source by its alpha onto the destination (colour factors source
    // alpha and one minus source alpha, or one; alpha factors one and one)
    // and a shader that scales its colour by the blend colour
    // (Shader::scalesByBlendColor). The faded-out overlays over the whole
    // window are such faces.
    static bool drawsNothing(float blendAlpha, const RenderTarget::MaterialState& material, bool scaledByBlendColor);
    // Faces that draw nothing are left out (and counted) by default; off
    // draws them all (comparisons).
    void setLeaveOutInvisible(bool on) { m_leaveOutInvisible = on; }
    bool leaveOutInvisible() const { return m_leaveOutInvisible; }

    // Merging on by default; off draws one call per face (comparisons).
    void setMergeFaces(bool on)
    {
        m_mergeFaces = on;
        m_prepared = false;
    }
    bool mergeFaces() const { return m_mergeFaces; }
    // The merged runs' vertices are written straight into the mapped stream
    // buffer where the driver maps buffers; off writes them beside it and
    // uploads them (comparisons).
    void setMapBatch(bool on)
    {
        m_mapBatch = on;
        m_prepared = false;
    }
    bool mapBatch() const { return m_mapBatch; }

    const Buckets& buckets() const { return m_buckets; }
    size_t faceCount() const;
    uint32_t maxBuckets() const { return m_maxBuckets; }
    uint32_t maxTextureChanges() const { return m_maxTextureChanges; }
    const Counters& counters() const { return m_counters; }
    void resetCounters() { m_counters = Counters{}; }

private:
    struct State;

    Bucket& bucketOf(uint64_t mask)
    {
        const uint64_t key = mask & RenderMask::bucketSortMask;
        if (!m_lastBucket || key != m_lastKey) {
            m_lastBucket = &m_buckets[key];
            m_lastKey = key;
        }
        m_prepared = false;
        return *m_lastBucket;
    }
    static void resolveIds(FaceInfo& filed)
    {
        filed.materialId = trueMaterialId(filed.mask, filed.materialId);
        filed.textureName = trueTexture(filed.mask, filed.textureName);
    }

    // Mergeable faces drawn as one call: their vertices taken through their
    // transforms into the batch buffer, as triangles in the run's order.
    struct Run {
        uint32_t firstFace = 0; // in its bucket
        uint32_t faceCount = 0;
        uint32_t firstIndex = 0; // in the batch index buffer, relative to firstFloat
        uint32_t indexCount = 0;
        uint32_t firstFloat = 0; // the run's vertices in the batch vertex buffer
        // All faces strips of four vertices: drawn with the quad index
        // buffer from its start instead of indices of its own.
        bool quads = false;
    };
    // Consecutive mergeable faces of one bucket, found before the batch is
    // written; the runs are made from them.
    struct Span {
        const RenderManager::RenderData* pool = nullptr;
        const FaceInfo* faces = nullptr; // the bucket's
        uint32_t bucket = 0;
        uint32_t first = 0;
        uint32_t last = 0;
    };
    // The runs of one bucket in m_runs, buckets in key order, and which
    // kinds of face (DrawFilter bits) the bucket holds. Over its transparent
    // faces: the depths of the first and the last, and whether each lies no
    // nearer than the one before (see drawTransparentLayer).
    struct RunRange {
        uint32_t begin = 0;
        uint32_t end = 0;
        uint32_t kinds = 0;
        bool depthOrdered = true;
        float firstDepth = 0.0f;
        float lastDepth = 0.0f;
    };

    // A face's depth: the z of its first vertex, else `fallback`.
    static float faceDepth(const RenderManager::RenderData* pool, const FaceInfo& face, float fallback);
    // The faces [begin, end) of a bucket that the filter admits.
    void drawBucket(State& state, const Camera2D& camera, DrawFilter filter, uint64_t key, const Bucket& faces,
                    const RunRange& runs, uint32_t begin, uint32_t end);
    // The transparent faces of the buckets [begin, end), all of one layer,
    // far to near; firstOrdinal is begin's place among all buckets.
    void drawTransparentLayer(State& state, const Camera2D& camera, Buckets::const_iterator begin,
                              Buckets::const_iterator end, size_t firstOrdinal);

    // Finds the merged runs of all buckets and uploads their vertices and
    // indices in one go; a draw does it when faces came since the last one.
    void prepare();
    // Makes the runs of the spans, their vertices written from `vertices`
    // on (room for the spans' vertices).
    void writeRuns(float* vertices);
    // Uploads the batch indices, and the quad indices when a run needs more.
    void uploadIndices();
    // Binds the face's material (and its program) when it is not the bound one.
    void bindMaterial(State& state, uint32_t materialId, const Camera2D& camera);
    void setupTexture(State& state, const FaceInfo& face, const Material* material);
    // One face with its own transform, colour and hooks.
    void drawFace(State& state, const FaceInfo& face, const M44f& projection);
    void drawRun(State& state, const FaceInfo& first, const Run& run, const M44f& projection);
    // Appends the run [first, last), the bucket's faces from firstFace on, to
    // the batch; false (nothing kept) when a face's indices leave its own
    // vertices.
    bool appendRun(const RenderManager::RenderData& pool, const FaceInfo* first, const FaceInfo* last,
                   uint32_t firstFace);
    template <uint32_t Stride>
    bool appendRunOf(const RenderManager::RenderData& pool, const FaceInfo* first, const FaceInfo* last,
                     uint32_t firstFace, uint32_t stride);
    // Takes the batch back to those sizes; false.
    bool dropRun(size_t vertices, size_t indices);
    // mergeable(head, face) is opensRun(head) && joins(head, face): what the
    // head alone must be, asked once a run, and what each face must share
    // with it or must not use.
    static bool opensRun(const FaceInfo& head);
    static bool joins(const FaceInfo& head, const FaceInfo& face);
    // Points the attributes the mask uses at vertices of `vbo` from float
    // `base` on, unless they already are.
    void linkVertices(State& state, const VBO* vbo, uint32_t base, uint64_t key);
    void bindIndices(State& state, const VBO* indices);
    // A face drawsNothing leaves out, with no callback renderer of its own.
    bool invisible(const State& state, const FaceInfo& face) const;

    Buckets m_buckets;
    Bucket* m_lastBucket = nullptr;
    uint64_t m_lastKey = 0;
    uint32_t m_maxBuckets = 0;
    uint32_t m_maxTextureChanges = 0;
    Counters m_counters;
    bool m_mergeFaces = true;
    bool m_mapBatch = true;
    bool m_leaveOutInvisible = true;
    bool m_prepared = false;
    std::vector<Run> m_runs;
    std::vector<RunRange> m_bucketRuns; // one per bucket, in key order
    // A layer's transparent faces in depth order, and its buckets.
    struct DepthEntry {
        float depth = 0.0f;
        uint32_t bucket = 0; // among the layer's buckets
        uint32_t face = 0;   // in its bucket
    };
    std::vector<DepthEntry> m_depthOrder;
    std::vector<const Buckets::value_type*> m_layerBuckets;
    std::vector<Span> m_spans;
    // The runs' vertices in world space, written where m_batchWrite points
    // (the mapped batch buffer, else m_batchVertices), m_batchFloats of them
    // so far; the triangle indices of the runs that are not quads.
    RawRenderData<float> m_batchVertices;
    float* m_batchWrite = nullptr;
    size_t m_batchFloats = 0;
    RawRenderData<uint32_t> m_batchIndices;
    std::unique_ptr<VBO> m_batchBuffer;
    std::unique_ptr<VBO> m_batchIndexBuffer;
    // 4q, 4q+1, 4q+2, 4q+2, 4q+1, 4q+3 for quads q from 0: the triangles of
    // every run of four-vertex strips, written when a longer run comes.
    std::unique_ptr<VBO> m_quadIndexBuffer;
    uint32_t m_quadCapacity = 0; // quads the buffer holds
    uint32_t m_longestQuadRun = 0; // faces, this frame
};

} // namespace KRN
