#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "graphics/RawRenderData.h"
#include "graphics/RenderInfo.h"
#include "graphics/RenderMask.h"
#include "math/Types.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace KRN {

class Camera2D;
class RenderChain;
class Renderer;
class VBO;

// The front end of drawing. Every frame renderers register faces: vertices
// (and optionally indices) with a RenderInfo, for the cameras whose bits are
// set in a camera mask. The vertices go to one shared pool per vertex format
// (RenderData, chosen by the mask's render-data keys); each addressed camera's
// renderer gets a FaceInfo. Once per frame draw uploads the pools, lets each
// active camera draw (directly or through the post-processing chain) and
// empties the per-frame pools.
//
// It also owns the cameras: built from the configuration groups whose names
// begin with "camera", kept by name, the active ones listed in drawing
// order, and the editor's free director's camera.
//
// Indices are 32-bit: a pool may hold any number of vertices, and indices
// past 65,535 neither wrap nor get dropped.
class RenderManager {
public:
    // Camera masks: bit n addresses the active camera with index n.
    static constexpr uint32_t AllCameras = 0xffffffffu;
    // The vertex range of a face that brought no vertices of its own.
    static constexpr uint32_t NoVertexRange = 0xffffffffu;

    // The vertices of one vertex format (floats per vertex and persistence).
    struct RenderData {
        uint64_t mask = 0; // the render-data part of the masks it holds
        std::unique_ptr<VBO> vbo; // made at the first upload (needs the GL context)
        std::unique_ptr<VBO> indexBuffer; // made at the first upload of indices
        uint32_t vertexSize = 3;  // floats per vertex
        uint32_t colorOffset = 3; // where the colour starts in a vertex
        std::vector<uint32_t> faceOffsets{0}; // face i owns vertices [i, i + 1)
        RawRenderData<float> vertices;
        RawRenderData<uint32_t> indices; // rebased to `vertices`
        bool current = false; // the buffers hold what the pool holds now
        bool persistent() const { return RenderMask::getMaskValue(mask, RenderMask::Persistent) != 0; }
        uint32_t vertexCount() const { return faceOffsets.back(); }
        uint32_t faceCount() const { return uint32_t(faceOffsets.size() - 1); }
        // Faces offsets back to the single 0, no vertices, no indices.
        void clear();
        // The next upload writes the buffers again (static ones upload once).
        void markForUpload();
    };

    // Camera names in plain text order.
    struct ByText {
        bool operator()(FixedSymbol a, FixedSymbol b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
    };
    using CameraMap = std::map<FixedSymbol, std::unique_ptr<Camera2D>, ByText>;

    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // Registers the "RenderManager" properties (start-up routine).
    static void preMain();

    // ---- Lifecycle and frame

    // Post-processing off, the render chain, the GL capabilities and the
    // "rendering" configuration bindings.
    void init();
    void lock();
    void unlock();
    // Rebuilds the post-processing framebuffers when a setting changed, then
    // every camera's predraw (in name order, active or not).
    void predraw();
    // Lets every active camera draw, empties the frame's pools. Without a GL
    // context at init only the emptying happens.
    void draw();
    // Ends a frame that is not drawn: its faces are dropped as draw() drops
    // them, so they neither pile up nor show in the next drawn frame.
    void discardFrame();
    // Every pool's vertices into its vertex buffer and its indices into its
    // index buffer (a persistent pool's only when they changed). Drawing
    // uploads each pool this way at its first use in the frame, so a pool
    // whose faces are all drawn merged is not uploaded at all.
    void uploadRenderData();
    void uploadPool(RenderData& pool);
    void shutdown();
    // Rebuilds the post-processing framebuffers when the path is valid.
    void initScene();

    // ---- Settings

    void setPostProcessing(bool on);
    bool postProcessing() const { return m_postProcessing; }
    void setPostProcessingPath(uint32_t path);
    uint32_t postProcessingPath() const { return m_postProcessingPath; }
    void setPostProcessingMaterials(std::vector<FixedSymbol> materials);
    const std::vector<FixedSymbol>& postProcessingMaterials() const { return m_postProcessingMaterials; }
    void setVisualizeCulling(bool on) { m_visualizeCulling = on; }
    bool visualizeCulling() const { return m_visualizeCulling; }
    void setRenderToSoup(bool on) { m_renderToSoup = on; }
    bool renderToSoupFlag() const { return m_renderToSoup; }
    // Whether geometry is baked into the static triangle soup: always outside
    // edit mode, else when the flag is set.
    bool renderToSoup() const;
    RenderChain* renderChain() const { return m_chain.get(); }

    float glVersion() const { return m_glVersion; }
    bool hasExtensionShader4() const { return m_hasExtensionShader4; }
    bool hasExtensionDrawArrayInstanced() const { return m_hasExtensionDrawArrayInstanced; }
    // The probe on the strings a driver reports (init passes GL's own).
    void probeCapabilities(const char* version, const char* extensions);

    // ---- Render data and faces

    // The pool of the mask's vertex format, made when missing with room for
    // the given numbers of floats and indices.
    RenderData* registerMask(uint64_t mask, uint32_t vertexCapacity, uint32_t indexCapacity);
    // The pool of a registered mask, or null.
    RenderData* getRenderData(uint64_t mask) const { return m_pools[poolIndex(mask)].get(); }

    // A face of count vertices copied from `vertices`; the face index.
    uint32_t registerFace(uint32_t cameraMask, RenderInfo& info, const float* vertices, uint32_t count);
    // A face of count vertices the caller writes at *out before draw (*out is
    // left alone for 0 vertices).
    uint32_t registerFace(uint32_t cameraMask, RenderInfo& info, float** out, uint32_t count);
    // An indexed face: vertices and indices relative to the face's first
    // vertex are copied, the indices rebased to the pool.
    uint32_t registerFace(uint32_t cameraMask, RenderInfo& info, const float* vertices, uint32_t count,
                          const uint16_t* indices, uint32_t indexCount);
    uint32_t registerFace(uint32_t cameraMask, RenderInfo& info, const float* vertices, uint32_t count,
                          const uint32_t* indices, uint32_t indexCount);
    // An indexed face the caller writes: the caller adds *baseVertex to every
    // index it writes at *outIndices.
    uint32_t registerFace(uint32_t cameraMask, RenderInfo& info, float** outVertices, uint32_t count,
                          uint32_t** outIndices, uint32_t indexCount, uint32_t* baseVertex);
    // A face without vertices of its own, repeating another renderer's
    // indexed RenderInfo; a non-indexed one draws the next vertex range of
    // its format (when some face fills it before the draw).
    uint32_t registerFace(uint32_t cameraMask, const RenderInfo& info);
    // Hands a ready face to every addressed active camera that draws its layer.
    void registerWithCamera(uint32_t cameraMask, const FaceInfo& face);

    // Empties every camera's buckets and every pool, persistent ones too.
    void clearFaces();
    // Re-registers the persistent faces of the triangle soup after a load,
    // through the function the triangle-soup renderer installs (class-wide:
    // the class registers before the manager exists).
    void levelLoaded();
    static void setSoupRegistration(void (*registerAll)());
    const std::map<uint64_t, RenderData*>& renderData() const { return m_poolOrder; }

    // ---- Cameras

    // One camera per configuration group named "camera…", then the
    // director's. Every camera keeps a task: with leaveOutPastTaskPool (a
    // user package's level) the groups past the task pool are left out with
    // a message, keeping a slot for the director's camera; else a full task
    // pool stops the game.
    void loadCameras(bool leaveOutPastTaskPool = false);
    void unloadCameras();
    Camera2D* getCamera(FixedSymbol name) const;
    Camera2D* getCamera(const char* name) const;
    // The first active camera that is not secondary and draws the layer,
    // else the first active one that draws it.
    Camera2D* getCamera(uint32_t layer) const;
    // The first active camera whose viewport holds the point (clamped to the window).
    Camera2D* getCamera(V2f screenPoint) const;
    AxisAlignedBox2<float> getActiveCameraAABB() const;
    Camera2D* defaultCam() const;
    // Null when no camera is active.
    Camera2D* firstActiveCam() const;
    Camera2D* directorsCam() const;
    void useDirectorsCam(bool on);
    const CameraMap& cameras() const { return m_cameras; }
    const std::vector<Camera2D*>& activeCameras() const { return m_activeCameras; }
    // Makes a camera by hand (tools and tests): init, inserted into the map,
    // appended to the active list when used, with the next index.
    Camera2D* addCamera(const char* name, bool used);
    // Every camera takes the window's new size (a window made anew, or one
    // a window manager resized): their viewports, projections and the
    // post-processing buffers follow, then the screen layout installed by
    // the layout components lays the screen-anchored nodes out again. A
    // size with no area (a minimised window) is ignored.
    void windowResized(unsigned width, unsigned height);
    static void setScreenLayout(void (*layOut)());

private:
    // Pools are found by the four render-data bits folded into 0..15.
    static constexpr uint32_t poolIndex(uint64_t mask)
    {
        return uint32_t(((mask >> RenderMask::_bitPos[RenderMask::Persistent]) & 1u) << 3 |
                        ((mask >> RenderMask::_bitPos[RenderMask::VertexColors]) & 1u) << 2 |
                        ((mask >> RenderMask::_bitPos[RenderMask::TexCoords]) & 1u) << 1 |
                        ((mask >> RenderMask::_bitPos[RenderMask::Indexed]) & 1u));
    }
    RenderData* poolFor(uint64_t mask);
    // Appends count vertices and an offset; the new vertices' start.
    float* appendVertices(RenderData& pool, uint32_t count);
    uint32_t finishFace(uint32_t cameraMask, const RenderInfo& info, RenderData& pool);
    void handToCameras(uint32_t cameraMask, uint32_t face, const RenderInfo& info);
    // Calls file(renderer) for every active camera the mask addresses that
    // draws the face's layer.
    template <typename F>
    void forAddressedCameras(uint32_t cameraMask, uint64_t mask, F&& file);
    uint32_t* appendIndexed(RenderData& pool, RenderInfo& info, uint32_t count, uint32_t indexCount,
                            float** outVertices, uint32_t* baseVertex);
    template <typename Index>
    uint32_t registerIndexed(uint32_t cameraMask, RenderInfo& info, const float* vertices, uint32_t count,
                             const Index* indices, uint32_t indexCount);
    void bindConfiguration();
    void applyCameraKeys(Camera2D* camera);

    std::array<std::unique_ptr<RenderData>, 16> m_pools;
    std::map<uint64_t, RenderData*> m_poolOrder;
    CameraMap m_cameras;
    std::vector<Camera2D*> m_activeCameras;
    float m_glVersion = 0;
    bool m_hasExtensionShader4 = false;
    bool m_hasExtensionDrawArrayInstanced = false;
    bool m_visualizeCulling = false;
    bool m_postProcessing = false;
    uint32_t m_postProcessingPath = 0;
    std::vector<FixedSymbol> m_postProcessingMaterials;
    bool m_renderToSoup = false;
    std::unique_ptr<RenderChain> m_chain;
    bool m_settingsPending = false;
    // A GL context was current at init: frames are drawn.
    bool m_drawing = true;
    // Masks registered faces named without registering them first (logged once each).
    std::vector<uint64_t> m_unregisteredReported;
    static inline void (*s_soupRegistration)() = nullptr;
    static inline void (*s_screenLayout)() = nullptr;
};

} // namespace KRN
