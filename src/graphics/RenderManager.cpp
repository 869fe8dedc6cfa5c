/*
 * Collects the frame's geometry into pools, one for each vertex format, and files every face with
 * the active cameras whose mask bit and layer accept it. A frame registers its faces first;
 * predraw then applies changed settings, draw lets each active camera draw, through the
 * post-processing chain or straight to the screen, and the pools that are not persistent are
 * emptied afterwards. Settings and window resizes only raise a flag, so framebuffers are rebuilt
 * in the next predraw. The camera map owns the cameras while the active list holds plain pointers
 * into it, so whatever removes a camera from one must remove it from the other.
 */
#include "graphics/RenderManager.h"

#include "base/Initializer.h"
#include "core/ConfigurationManager.h"
#include "core/EditMode.h"
#include "core/NodeServices.h"
#include "core/PropertyRegistrar.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/Primitives.h"
#include "graphics/RenderChain.h"
#include "graphics/Renderer.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/OpenGL/VBO.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "platform/window/InputEvents.h"
#include "platform/window/RenderContext.h"
#include "utils/StringUtils.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace KRN {

namespace {

// The lambda runs during static initialisation for its side effect; the bool exists only to give
// it something to initialise.
bool hooked = [] {
    Initializer::AddStartupHook(&RenderManager::preMain);
    return true;
}();

// Empty pieces are dropped, so "a,,b" gives two labels.
std::vector<FixedSymbol> labelsOf(const std::string& text)
{
    std::vector<FixedSymbol> labels;
    for (const std::string& label : StringUtils::splitString(text.c_str(), ",", true))
        if (!label.empty())
            labels.push_back(FixedSymbolize(label.c_str()));
    return labels;
}

// What nodes ask of the cameras (visibility, parallax, camera masks).
void installCameraServices()
{
    // A reference to the shared table, so the assignments below take effect at once; the
    // destructor resets the same table.
    NodeServices::Cameras& cams = NodeServices::cameras();
    cams.activeCameras = [](std::vector<const Camera2D*>& out) {
        // Cleared before the check for a manager, so a caller that reuses its list gets an empty
        // one, not the cameras of an earlier call.
        out.clear();
        if (!Singleton<RenderManager>::exists())
            return;
        for (Camera2D* camera : the<RenderManager>()->activeCameras())
            out.push_back(camera);
    };
    cams.center = [](const Camera2D* camera) { return camera->position(); };
    cams.worldViewBox = [](const Camera2D* camera) { return camera->bounds(); };
    cams.viewportSize = [](const Camera2D* camera) { return camera->viewportPixels(); };
    cams.name = [](const Camera2D* camera) { return Symbol(camera->name()); };
    cams.shouldDrawLayer = [](const Camera2D* camera, Layer::Value layer) { return camera->shouldDrawLayer(layer); };
    cams.index = [](const Camera2D* camera) { return camera->index(); };
    NodeServices::camerasChanged();
}

} // namespace

// Makes the next upload send the data again. Buffers that do not exist yet need no mark, because
// uploadPool creates them when there is data to send.
void RenderManager::RenderData::markForUpload()
{
    current = false;
    if (vbo)
        vbo->setUploadPending();
    if (indexBuffer)
        indexBuffer->setUploadPending();
}

void RenderManager::RenderData::clear()
{
    // The list holds one entry more than there are faces, and the leading 0 is where the first
    // face starts. It must never be empty: appendVertices reads its last entry to find where the
    // next face begins.
    faceOffsets.resize(1);
    faceOffsets[0] = 0;
    vertices.clear();
    indices.clear();
    current = false;
}

RenderManager::RenderManager() { installCameraServices(); }

RenderManager::~RenderManager()
{
    // Cameras hold renderers and configuration bindings; they go first.
    InputEvents::OnResize.disconnect(this);
    unloadCameras();
    // Emptied only once the cameras are gone; the announcement that follows then makes nodes look
    // at a table without entries.
    NodeServices::cameras() = {};
    NodeServices::camerasChanged();
}

void RenderManager::preMain()
{
    PropertyRegistrar<RenderManager> p("RenderManager");
    p.rw("visualizeCulling", &RenderManager::visualizeCulling, &RenderManager::setVisualizeCulling, false);
    p.rw("postProcessing", &RenderManager::postProcessing, &RenderManager::setPostProcessing, true);
    p.rw("postProcessingMaterials", &RenderManager::postProcessingMaterials,
         &RenderManager::setPostProcessingMaterials, std::vector<FixedSymbol>());
    p.rw("postProcessingPath", &RenderManager::postProcessingPath, &RenderManager::setPostProcessingPath, 0u);
    p.rw("renderToSoup", &RenderManager::renderToSoupFlag, &RenderManager::setRenderToSoup, false);
    // These three have no setter: probeCapabilities fills them from the GL strings during init.
    p.ro("glVersion", &RenderManager::glVersion);
    p.ro("hasExtensionShader4", &RenderManager::hasExtensionShader4);
    p.ro("hasExtensionDrawArrayInstanced", &RenderManager::hasExtensionDrawArrayInstanced);
}

// ---- Lifecycle and frame

void RenderManager::init()
{
    // Assigned directly, not through the setters, so the starting values ask for no framebuffer
    // rebuild. This has to precede bindConfiguration, or a value applied by the binding would be
    // overwritten.
    m_visualizeCulling = false;
    m_postProcessing = false;
    m_postProcessingPath = 0;
    m_postProcessingMaterials.reserve(16);
    m_chain = std::make_unique<RenderChain>();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Without a GL context (a headless run) frames are kept and dropped, never drawn.
    m_drawing = version != nullptr;
    probeCapabilities(version, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    bindConfiguration();
    // The connection refers to this object, so shutdown and the destructor both break it.
    InputEvents::OnResize.connectMethod<RenderManager, &RenderManager::windowResized>(this);
}

// Bound entries survive a level's configuration being dropped, so every
// level's files apply their values again.
void RenderManager::bindConfiguration()
{
    ConfigurationManager* config = the<ConfigurationManager>();
    config->addConfigurationProperty("visualizeCulling", "RenderManager.visualizeCulling", this, "rendering", true,
                                     true);
    config->addConfigurationProperty("postProcessing", "RenderManager.postProcessing", this, "rendering", true, true);
    config->addConfigurationProperty("postProcessingMaterials", "RenderManager.postProcessingMaterials", this,
                                     "rendering", true, true);
    config->addConfigurationProperty("postProcessingPath", "RenderManager.postProcessingPath", this, "rendering", true,
                                     true);
    // The configuration key is shorter than the property it drives: "soup" sets renderToSoup.
    config->addConfigurationProperty("soup", "RenderManager.renderToSoup", this, "rendering", true, true);
}

// Takes the version from the number that leads the GL version string: "3.3.0" parses as 3.3,
// because strtof stops at the second dot. A string that does not begin with a number, such as
// "OpenGL ES 3.0", parses as 0 and falls through to the extension search.
void RenderManager::probeCapabilities(const char* version, const char* extensions)
{
    m_glVersion = 0.0f;
    m_hasExtensionShader4 = m_hasExtensionDrawArrayInstanced = false;
    if (version && *version) {
        m_glVersion = std::strtof(version, nullptr);
        // From 3.1 on both features are taken as present without a search. The early return
        // matters: a core profile gives no extension list through glGetString, and searching it
        // would turn both flags off again.
        if (m_glVersion >= 3.1f) {
            m_hasExtensionShader4 = m_hasExtensionDrawArrayInstanced = true;
            return;
        }
    }
    m_hasExtensionShader4 = StringUtils::hasWord(extensions, "GL_EXT_gpu_shader4");
    m_hasExtensionDrawArrayInstanced = StringUtils::hasWord(extensions, "GL_ARB_instanced_arrays");
}

void RenderManager::lock()
{
    for (auto& [mask, pool] : m_poolOrder) {
        pool->indices.lock();
        pool->vertices.lock();
    }
}

void RenderManager::unlock()
{
    for (auto& [mask, pool] : m_poolOrder) {
        pool->indices.unlock();
        pool->vertices.unlock();
    }
}

// Any number of settings changed since the last frame cost a single rebuild here, ahead of the
// cameras' own predraw. That predraw runs for every camera in the map, active or not.
void RenderManager::predraw()
{
    if (m_settingsPending) {
        initScene();
        m_settingsPending = false;
    }
    for (auto& [name, camera] : m_cameras)
        camera->predraw();
}

void RenderManager::draw()
{
    if (!m_drawing) {
        discardFrame();
        return;
    }
    RenderTarget::beforeDraw();
    // Every frame starts from a cleared screen: cameras need not cover the
    // window, and what blends must not blend over the last frame.
    const V2u window = the<RenderContext>()->windowSize();
    Framebuffer::activatePrimary(glm::ivec4(0, 0, int(window.x), int(window.y)));
    Framebuffer::clear(Framebuffer::ClearColour);

    for (Camera2D* camera : m_activeCameras) {
        // While culling is visualized the camera draws twice its width and height, so what lies
        // outside its normal view becomes visible. The size is halved again right after, and the
        // box drawn further down marks the normal bounds.
        if (m_visualizeCulling)
            camera->setSize(camera->size() * 2.0f);
        // After shutdown the chain is null, and the camera draws directly even with
        // post-processing on.
        if (m_postProcessing && m_chain)
            m_chain->renderPP(*camera, m_postProcessingPath);
        else
            camera->renderer()->draw(*camera);
        if (m_visualizeCulling)
            camera->setSize(camera->size() * 0.5f);
    }

    // Must wait until the last camera has drawn, since the cameras share the pools and their faces
    // refer to ranges inside them. Persistent pools keep their vertices for the next frame.
    for (auto& [mask, pool] : m_poolOrder)
        if (!pool->persistent())
            pool->clear();

    // A second pass over the cameras, so that no postdraw runs before all of them have drawn.
    for (Camera2D* camera : m_activeCameras) {
        if (m_visualizeCulling)
            Primitives::drawAABB(camera->bounds(), M23f(1.0f), V4f(0.8f, 0.3f, 0.3f, 0.8f));
        camera->postdraw();
    }
    RenderTarget::afterDraw();
}

// Does the housekeeping of draw without any GL work. Without it, faces and vertices would pile up
// frame after frame in a headless run. The cameras drop their faces before the pools they refer to
// are emptied, and postdraw still runs as it does after a drawn frame.
void RenderManager::discardFrame()
{
    for (Camera2D* camera : m_activeCameras)
        camera->renderer()->clearFaces();
    for (auto& [mask, pool] : m_poolOrder)
        if (!pool->persistent())
            pool->clear();
    for (Camera2D* camera : m_activeCameras)
        camera->postdraw();
}

void RenderManager::uploadRenderData()
{
    for (auto& [mask, pool] : m_poolOrder)
        uploadPool(*pool);
}

// Creates the GL buffers on first need and hands them the pool's arrays. A pool without vertices
// never gets a buffer, and one whose faces are all drawn as arrays gets no index buffer.
void RenderManager::uploadPool(RenderData& pool)
{
    // Set before the early returns, so a pool with nothing to send counts as up to date too.
    pool.current = true;
    if (pool.vertices.empty())
        return;
    // Persistent pools are uploaded rarely and drawn often; the others are refilled every frame,
    // which is what the stream hint tells the driver.
    const uint32_t usage = pool.persistent() ? VBO::StaticDraw : VBO::StreamDraw;
    if (!pool.vbo)
        pool.vbo = std::make_unique<VBO>(usage, 0);
    // The first argument counts floats, not vertices: four vertices with texture coordinates and
    // colour take 9 floats each and pass 36.
    pool.vbo->activate(uint32_t(pool.vertices.size()), pool.vertexSize, pool.vertices.data());
    if (pool.indices.empty())
        return;
    if (!pool.indexBuffer)
        pool.indexBuffer = std::make_unique<VBO>(usage, 0, VBO::Indices);
    pool.indexBuffer->activateIndices(uint32_t(pool.indices.size()), pool.indices.data());
}

void RenderManager::shutdown()
{
    InputEvents::OnResize.disconnect(this);
    // The pools own their GL buffers, which go with them. The order list holds plain pointers to
    // the same pools and is cleared right after.
    for (auto& pool : m_pools)
        pool.reset();
    m_poolOrder.clear();
    m_unregisteredReported.clear();
    // The chain keys its framebuffers by camera pointer, so they are destroyed while the cameras
    // still exist.
    if (m_chain) {
        m_chain->destroyFramebuffers();
        m_chain.reset();
    }
    unloadCameras();
}

void RenderManager::initScene()
{
    KRN_LOGN("***********************************\n Creating Framebuffers.... ");
    // The path is an index into the materials. With two materials, paths 0 and 1 rebuild the
    // framebuffers; path 2, or an empty list, leaves the existing ones as they are. The old ones
    // are destroyed first, so the new ones take the cameras' present sizes.
    if (m_chain && m_postProcessingPath < m_postProcessingMaterials.size()) {
        m_chain->destroyFramebuffers();
        m_chain->createFramebuffers();
    }
    KRN_LOG("success");
}

// ---- Settings

void RenderManager::setPostProcessing(bool on)
{
    // Only noted here, like the two settings below: the rebuild waits for predraw, so settings may
    // change at any point between frames and in any order.
    m_postProcessing = on;
    m_settingsPending = true;
}

void RenderManager::setPostProcessingPath(uint32_t path)
{
    // Not checked against the materials, which may be set later; initScene makes that check when
    // both are in place.
    m_postProcessingPath = path;
    m_settingsPending = true;
}

void RenderManager::setPostProcessingMaterials(std::vector<FixedSymbol> materials)
{
    m_postProcessingMaterials = std::move(materials);
    m_settingsPending = true;
}

// Outside edit mode the answer is always true; the stored flag decides only while editing.
bool RenderManager::renderToSoup() const { return !EditMode::on() || m_renderToSoup; }

// ---- Render data and faces

RenderManager::RenderData* RenderManager::registerMask(uint64_t mask, uint32_t vertexCapacity, uint32_t indexCapacity)
{
    // A reference to the slot itself, so the pool created below is stored by the assignment.
    // Registering a format again returns its existing pool and ignores the capacities.
    std::unique_ptr<RenderData>& slot = m_pools[poolIndex(mask)];
    if (slot)
        return slot.get();
    slot = std::make_unique<RenderData>();
    RenderData& pool = *slot;
    // Only the bits that select the render data are kept, so masks that differ in other keys share
    // one pool.
    pool.mask = mask & RenderMask::renderDataMask;
    pool.vertexSize = RenderMask::getVertexSize(mask);
    pool.colorOffset = VertexLayout::colorOffset(RenderMask::getMaskValue(mask, RenderMask::TexCoords) != 0);
    // The capacity is in floats and the estimate assumes triangles: 900 floats at 9 per vertex
    // make 33 triangles, plus one entry for the leading 0.
    pool.faceOffsets.reserve(vertexCapacity / (pool.vertexSize * 3) + 1);
    pool.indices.reserve(indexCapacity);
    pool.vertices.reserve(vertexCapacity);
    // A second way to the same pool, for the loops over all pools; ownership stays with the slot.
    m_poolOrder[pool.mask] = &pool;
    return &pool;
}

// Every caller registers its mask first; one that did not is told once in
// the log and its face still drawn.
RenderManager::RenderData* RenderManager::poolFor(uint64_t mask)
{
    if (RenderData* pool = m_pools[poolIndex(mask)].get())
        return pool;
    // Reported once per format, not per mask, so faces that differ only in other keys do not fill
    // the log.
    const uint64_t format = mask & RenderMask::renderDataMask;
    if (std::find(m_unregisteredReported.begin(), m_unregisteredReported.end(), format) ==
        m_unregisteredReported.end()) {
        m_unregisteredReported.push_back(format);
        KRN_LOG("RenderManager: a face was registered with the render mask %llx before its mask; registered now",
                static_cast<unsigned long long>(mask));
    }
    // No capacity is known here, so the pool starts without a reservation and grows as faces
    // arrive.
    return registerMask(mask, 0, 0);
}

// Every face registered with vertices comes through here: inline in the
// registrations.
inline float* RenderManager::appendVertices(RenderData& pool, uint32_t count)
{
    // Remembered as an offset because the resize may move the array; the pointer is formed only
    // afterwards. For the same reason the returned pointer holds only until the pool grows again.
    const size_t used = pool.vertices.size();
    float* out = nullptr;
    if (count > 0) {
        pool.vertices.resize(used + size_t(count) * pool.vertexSize);
        out = pool.vertices.begin + used;
        pool.current = false;
    }
    // Pushed even for a count of 0, which gives an empty range, so each call adds exactly one
    // face. After faces of 3 and 4 vertices the list reads 0, 3, 7, and the second face covers
    // vertices 3 to 6.
    pool.faceOffsets.push_back(pool.faceOffsets.back() + count);
    // A static buffer uploads once: vertices kept after that upload must
    // reach it too.
    if (count > 0 && pool.persistent())
        pool.markForUpload();
    return out;
}

uint32_t RenderManager::finishFace(uint32_t cameraMask, const RenderInfo& info, RenderData& pool)
{
    // Relies on appendVertices having just added this face. With offsets 0, 3, 7 the size is 3, so
    // the newest face is number 1.
    const uint32_t face = uint32_t(pool.faceOffsets.size() - 2);
    handToCameras(cameraMask, face, info);
    return face;
}

uint32_t RenderManager::registerFace(uint32_t cameraMask, RenderInfo& info, const float* vertices, uint32_t count)
{
    RenderData& pool = *poolFor(info.mask);
    float* out = appendVertices(pool, count);
    // A count of 0 yields a null pointer and copies nothing. Otherwise the source must hold count
    // times the vertex size of this format in floats.
    if (out)
        std::memcpy(out, vertices, size_t(count) * pool.vertexSize * sizeof(float));
    // The caller may reuse an info from an indexed face; a leftover count would make this face
    // draw with those indices.
    info.indexCount = 0;
    return finishFace(cameraMask, info, pool);
}

// Spares a copy by letting the caller write the vertices into the pool itself. That has to happen
// before anything else is registered in the same format, since growth can move the array, and
// before the pool is uploaded. With a count of 0 the caller's pointer is left untouched.
uint32_t RenderManager::registerFace(uint32_t cameraMask, RenderInfo& info, float** out, uint32_t count)
{
    RenderData& pool = *poolFor(info.mask);
    float* start = appendVertices(pool, count);
    if (count > 0 && out)
        *out = start;
    info.indexCount = 0;
    return finishFace(cameraMask, info, pool);
}

// The face's index range and its vertices; the indices are the caller's to
// write, rebased by the returned base vertex.
uint32_t* RenderManager::appendIndexed(RenderData& pool, RenderInfo& info, uint32_t count, uint32_t indexCount,
                                       float** outVertices, uint32_t* baseVertex)
{
    // The index start and the base vertex are read before either array grows, so both name the
    // first free place. If the pool holds 10 vertices and 6 indices, a new quad gets index start 6
    // and base vertex 10.
    const size_t indexStart = pool.indices.size();
    *baseVertex = pool.vertexCount();
    pool.indices.resize(indexStart + indexCount);
    if (indexCount > 0)
        pool.current = false;
    if (indexCount > 0 && pool.persistent())
        pool.markForUpload();
    info.indexStart = uint32_t(indexStart);
    info.indexCount = indexCount;
    *outVertices = appendVertices(pool, count);
    // Formed after the index array has grown; appending the vertices in between does not touch
    // that array.
    return indexCount ? pool.indices.begin + indexStart : nullptr;
}

// Shared by the 16-bit and 32-bit overloads below. The pool stores 32-bit indices, so even a mesh
// with 16-bit indices can lie beyond vertex 65535.
template <typename Index>
uint32_t RenderManager::registerIndexed(uint32_t cameraMask, RenderInfo& info, const float* vertices, uint32_t count,
                                        const Index* indices, uint32_t indexCount)
{
    RenderData& pool = *poolFor(info.mask);
    float* outVertices = nullptr;
    uint32_t base = 0;
    uint32_t* outIndices = appendIndexed(pool, info, count, indexCount, &outVertices, &base);
    if (outVertices)
        std::memcpy(outVertices, vertices, size_t(count) * pool.vertexSize * sizeof(float));
    // The caller counts its indices from the face's own first vertex, while the pool counts from
    // its start. With base 10 a quad's 0, 1, 2, 0, 2, 3 is stored as 10, 11, 12, 10, 12, 13.
    for (uint32_t i = 0; i < indexCount; ++i)
        outIndices[i] = base + uint32_t(indices[i]);
    return finishFace(cameraMask, info, pool);
}

uint32_t RenderManager::registerFace(uint32_t cameraMask, RenderInfo& info, const float* vertices, uint32_t count,
                                     const uint16_t* indices, uint32_t indexCount)
{
    return registerIndexed(cameraMask, info, vertices, count, indices, indexCount);
}

uint32_t RenderManager::registerFace(uint32_t cameraMask, RenderInfo& info, const float* vertices, uint32_t count,
                                     const uint32_t* indices, uint32_t indexCount)
{
    return registerIndexed(cameraMask, info, vertices, count, indices, indexCount);
}

// The caller writes vertices and indices in place and must add the base vertex to each index
// itself. An output for an empty part is not written, so its pointer keeps whatever the caller put
// there. Both pointers are valid only until the pool grows.
uint32_t RenderManager::registerFace(uint32_t cameraMask, RenderInfo& info, float** outVertices, uint32_t count,
                                     uint32_t** outIndices, uint32_t indexCount, uint32_t* baseVertex)
{
    RenderData& pool = *poolFor(info.mask);
    float* vertices = nullptr;
    uint32_t base = 0;
    uint32_t* indices = appendIndexed(pool, info, count, indexCount, &vertices, &base);
    if (outVertices && vertices)
        *outVertices = vertices;
    if (outIndices && indices)
        *outIndices = indices;
    if (baseVertex)
        *baseVertex = base;
    return finishFace(cameraMask, info, pool);
}

// Appends nothing to the pool and leaves the info unchanged: the index range in it is used as the
// caller set it.
uint32_t RenderManager::registerFace(uint32_t cameraMask, const RenderInfo& info)
{
    RenderData& pool = *poolFor(info.mask);
    const uint32_t face = pool.faceCount();
    // A face that repeats another's indices draws them; without indices it
    // takes the next vertex range of its format, which is drawn only if some
    // face fills that range before the camera draws.
    handToCameras(cameraMask, face, info);
    return face;
}

// Files a face that already carries its vertex range. No pool is touched, so the range must still
// be filled when the camera draws.
void RenderManager::registerWithCamera(uint32_t cameraMask, const FaceInfo& face)
{
    forAddressedCameras(cameraMask, face.mask, [&face](Renderer& renderer) { renderer.registerFace(face); });
}

// The face is made in each renderer's bucket: no copy on the way.
void RenderManager::handToCameras(uint32_t cameraMask, uint32_t face, const RenderInfo& info)
{
    forAddressedCameras(cameraMask, info.mask,
                        [face, &info](Renderer& renderer) { renderer.registerFace(face, info); });
}

// The one place that decides which cameras get a face: it must be addressed by the camera mask,
// and the camera must draw the layer held in the render mask. Cameras outside the active list get
// nothing.
template <typename F>
void RenderManager::forAddressedCameras(uint32_t cameraMask, uint64_t mask, F&& file)
{
    const uint32_t layer = RenderMask::getMaskValue(mask, RenderMask::LayerId);
    for (Camera2D* camera : m_activeCameras) {
        // The index selects a bit: mask binary 1010 reaches cameras 1 and 3. Shifting a 32-bit
        // value by 32 or more is undefined, hence the test before the shift.
        const uint32_t index = camera->index();
        // Cameras past the mask's 32 bits are reached only by "all cameras".
        const bool addressed = index < 32 ? ((cameraMask >> index) & 1u) != 0 : cameraMask == AllCameras;
        if (addressed && camera->shouldDrawLayer(layer))
            file(*camera->renderer());
    }
}

// Goes further than the clearing at the end of draw: it covers inactive cameras and persistent
// pools as well. The faces go first because they refer to ranges in the pools. Static geometry has
// to be registered again afterwards.
void RenderManager::clearFaces()
{
    for (auto& [name, camera] : m_cameras)
        if (camera->renderer())
            camera->renderer()->clearFaces();
    for (auto& [mask, pool] : m_poolOrder) {
        pool->clear();
        pool->markForUpload();
    }
}

// The function is kept and called on each levelLoaded; null switches it off.
void RenderManager::setSoupRegistration(void (*registerAll)()) { s_soupRegistration = registerAll; }

void RenderManager::setScreenLayout(void (*layOut)()) { s_screenLayout = layOut; }

void RenderManager::windowResized(unsigned width, unsigned height)
{
    // A minimised window can report a zero size. Ignoring it keeps the last usable viewports and
    // avoids framebuffers without an area.
    if (width == 0 || height == 0)
        return;
    const V2i size{int(width), int(height)};
    for (auto& [name, camera] : m_cameras)
        camera->setViewportSize(size);
    // The post-processing buffers have the cameras' sizes.
    m_settingsPending = true;
    if (s_screenLayout)
        s_screenLayout();
}

void RenderManager::levelLoaded()
{
    if (s_soupRegistration)
        s_soupRegistration();
}

// ---- Cameras

void RenderManager::applyCameraKeys(Camera2D* camera)
{
    ConfigurationManager* config = the<ConfigurationManager>();
    const char* group = camera->name().c_str();
    using Entry = ConfigurationManager::Entry;
    camera->setUsed(config->getValue<bool>(config->getEntry("used", group)));
    // Keys the group does not have leave the camera's own values.
    if (Entry* e = config->getEntry("position", group))
        camera->setTargetPosition(config->getValue<V2f>(e), true);
    if (Entry* e = config->getEntry("size", group))
        camera->setBaseSize(config->getValue<V2f>(e));
    if (Entry* e = config->getEntry("rotation", group))
        camera->setRotation(config->getValue<float>(e));
    if (Entry* e = config->getEntry("worldFrame", group))
        camera->setWorldFrame(config->getValue<V4f>(e));
    if (Entry* e = config->getEntry("viewPort", group))
        camera->setViewportFrame(config->getValue<V4f>(e));
    if (Entry* e = config->getEntry("dontDraw", group))
        camera->setDontDraw(labelsOf(config->getValue<std::string>(e)));
    if (Entry* e = config->getEntry("onlyDraw", group))
        camera->setOnlyDraw(labelsOf(config->getValue<std::string>(e)));
}

void RenderManager::loadCameras(bool leaveOutPastTaskPool)
{
    // A reload replaces every camera: the active list must not keep the old ones.
    unloadCameras();
    ConfigurationManager* config = the<ConfigurationManager>();
    // Collected and sorted first, so camera numbers follow the names and not the order in which
    // the groups are stored.
    std::vector<FixedSymbol> names;
    for (const auto& [name, group] : config->groups())
        if (std::strncmp(name.c_str(), "camera", 6) == 0)
            names.push_back(name);
    std::sort(names.begin(), names.end(), ByText());

    const TaskManager* tasks = the<TaskManager>();
    for (FixedSymbol name : names) {
        // Asked anew for each camera, which goes ahead only while two slots are free: with 16
        // slots, 14 tasks let it load and 15 stop the loop. The names are sorted, so the later
        // ones are left out.
        if (leaveOutPastTaskPool && tasks->numTasks() + 2 > tasks->numSlots()) {
            KRN_LOG("More camera groups than the task pool holds (%u): %s and the ones after it are left out",
                    tasks->numSlots(), name.c_str());
            break;
        }
        auto camera = std::make_unique<Camera2D>(name.c_str());
        camera->init();
        applyCameraKeys(camera.get());
        // Taken before the move into the map, which leaves the local pointer null.
        Camera2D* raw = camera.get();
        m_cameras[name] = std::move(camera);
        // Set before the camera joins the list, so a used camera's index is its place there and
        // the bit that addresses it. If camera1 and camera3 are used and camera2 is not, camera3
        // gets index 1.
        raw->setIndex(uint32_t(m_activeCameras.size()));
        if (raw->used())
            m_activeCameras.push_back(raw);
    }

    // Kept in the map but not in the active list, so it draws nothing until useDirectorsCam puts
    // it there.
    const FixedSymbol directorName = FixedSymbolize(Camera2D::DirectorsCamName);
    auto director = std::make_unique<Camera2D>(directorName.c_str());
    director->init();
    const V2u window = the<RenderContext>()->windowSize();
    // A fifth of the window's pixels: 1920 by 1080 gives 384 by 216.
    director->setBaseSize(V2f(float(window.x), float(window.y)) * 0.2f);
    director->setDontDraw({FixedSymbolize("camera1.fb0"), FixedSymbolize("camera2.fb0")});
    director->setIndex(uint32_t(m_activeCameras.size()));
    m_cameras[directorName] = std::move(director);
    NodeServices::camerasChanged();
}

Camera2D* RenderManager::addCamera(const char* name, bool used)
{
    const FixedSymbol symbol = FixedSymbolize(name);
    auto camera = std::make_unique<Camera2D>(name);
    camera->init();
    camera->setUsed(used);
    camera->setIndex(uint32_t(m_activeCameras.size()));
    Camera2D* raw = camera.get();
    // A camera of the same name is replaced. It leaves the active list before it is destroyed, and
    // pointers to it held elsewhere become invalid.
    if (auto old = m_cameras.find(symbol); old != m_cameras.end()) {
        std::erase(m_activeCameras, old->second.get());
        m_cameras.erase(old);
    }
    m_cameras[symbol] = std::move(camera);
    if (used)
        m_activeCameras.push_back(raw);
    NodeServices::camerasChanged();
    // The map keeps ownership; the pointer is good until the cameras are unloaded or one of the
    // same name is added.
    return raw;
}

void RenderManager::unloadCameras()
{
    // The plain pointers go before the cameras they point to.
    m_activeCameras.clear();
    m_activeCameras.reserve(6);
    m_cameras.clear();
    NodeServices::camerasChanged();
}

Camera2D* RenderManager::getCamera(FixedSymbol name) const
{
    if (name.empty())
        return nullptr;
    auto it = m_cameras.find(name);
    return it == m_cameras.end() ? nullptr : it->second.get();
}

Camera2D* RenderManager::getCamera(const char* name) const
{
    if (!name || !*name)
        return nullptr;
    // An empty result means the name is unknown as a symbol, so no camera can be stored under it.
    const FixedSymbol symbol = FindFixedSymbol(name);
    return symbol.empty() ? nullptr : getCamera(symbol);
}

Camera2D* RenderManager::getCamera(uint32_t layer) const
{
    // Secondary cameras are passed over in the first round and serve only when no other active
    // camera draws the layer.
    for (Camera2D* camera : m_activeCameras)
        if (!camera->secondary() && camera->shouldDrawLayer(layer))
            return camera;
    for (Camera2D* camera : m_activeCameras)
        if (camera->shouldDrawLayer(layer))
            return camera;
    return nullptr;
}

Camera2D* RenderManager::getCamera(V2f point) const
{
    const V2u window = the<RenderContext>()->windowSize();
    // Points beyond the right or bottom extent are pulled back: in a window 1280 wide, x = 1300 is
    // tested as 1280. Negative coordinates stay as they are. Where viewports overlap, the first
    // active camera wins.
    point.x = std::min(point.x, float(window.x));
    point.y = std::min(point.y, float(window.y));
    for (Camera2D* camera : m_activeCameras)
        if (camera->isInViewport(point))
            return camera;
    return nullptr;
}

AxisAlignedBox2<float> RenderManager::getActiveCameraAABB() const
{
    const float big = std::numeric_limits<float>::max();
    // Starts inside out, so the first camera's bounds replace it entirely. With no active camera
    // it is returned that way, with min above max, and the caller has to expect that.
    AxisAlignedBox2<float> box{{big, big}, {-big, -big}};
    for (Camera2D* camera : m_activeCameras) {
        box.min = glm::min(box.min, camera->bounds().min);
        box.max = glm::max(box.max, camera->bounds().max);
    }
    return box;
}

Camera2D* RenderManager::defaultCam() const { return getCamera("camera1"); }

Camera2D* RenderManager::firstActiveCam() const { return m_activeCameras.empty() ? nullptr : m_activeCameras.front(); }

Camera2D* RenderManager::directorsCam() const { return getCamera(Camera2D::DirectorsCamName); }

void RenderManager::useDirectorsCam(bool on)
{
    // Faces are filed with the cameras that were active at the time, so all buckets are emptied
    // before the list changes, even if the switch then finds no camera to start from.
    for (auto& [name, camera] : m_cameras)
        camera->renderer()->clearFaces();
    Camera2D* director = directorsCam();
    if (on) {
        if (!director || m_activeCameras.empty())
            return;
        // The director takes over zoom, size and position of the first active camera, so the view
        // starts where that one was. This must be read before the active list is replaced.
        Camera2D* first = m_activeCameras.front();
        director->setZoom(first->zoom(), false);
        director->setSize(first->size());
        director->setTargetPosition(first->position(), true);
        director->updateSpatialData(Camera2D::KeepBoth);
        m_activeCameras.assign(1, director);
        NodeServices::camerasChanged();
        return;
    }
    // The list is rebuilt from the cameras' used flags, not from a remembered copy, so a flag
    // changed in the meantime takes effect here.
    m_activeCameras.clear();
    for (auto& [name, camera] : m_cameras)
        if (camera.get() != director && camera->used())
            m_activeCameras.push_back(camera.get());
    NodeServices::camerasChanged();
}

namespace {

// The system facts' lines about what the render manager found when it started.
void graphicsReport()
{
    // Read again because the manager keeps only the parsed number. Both strings are null without a
    // GL context and are replaced below, since printing null through %s is undefined.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const RenderManager* renderer = the<RenderManager>();
    auto has = [](bool found) { return found ? "available" : "not found!"; };
    KRN_LOG("* OpenGL version: %3.1f (%s)", static_cast<double>(renderer->glVersion()), version ? version : "");
    KRN_LOG("* Supported GL extensions: %s", extensions ? extensions : "");
    KRN_LOG("* GL extension GL_ARB_instanced_arrays: %s", has(renderer->hasExtensionDrawArrayInstanced()));
    KRN_LOG("* GL extension GL_EXT_gpu_shader4: %s", has(renderer->hasExtensionShader4()));
}

// The comma expression installs the report during static initialisation and then yields true for
// the constant.
const bool g_graphicsReportInstalled = (System::setGraphicsReport(&graphicsReport), true);

} // namespace

} // namespace KRN
