/*
 * Advances all wind streams on the graphics card by drawing one quad into a float texture while
 * reading its twin, then swapping the two on the next pass. Setting the linked texture name
 * creates both framebuffers, SceneLoaded finds the wind grid and the respawn table, and
 * LevelStarted stores the quad. From then on each FrameDraw registers the quad, and the pre- and
 * post-render hooks redirect the drawing into the state texture and back. A missing camera, grid
 * or wind texture is reported once and stops the passes. The saved viewport and render target are
 * static, shared by all instances.
 */
#include "components/particlesystems/GpuWindStreamsSimulation.h"

#include "components/fluid/LinkedTextures.h"
#include "components/fluid/WindTexture.h"
#include "components/particlesystems/ForceGridTexture.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "components/particlesystems/WindRespawnTable.h"
#include "components/spatial/ForceGrid.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/Camera2D.h"
#include "graphics/Material.h"
#include "graphics/Primitives.h"
#include "graphics/RenderManager.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/os/Logger.h"

#include <GL/glew.h>

#include <cstdlib>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(GpuWindStreamsSimulation)

glm::ivec4 GpuWindStreamsSimulation::_main_viewport{0, 0, 0, 0};
// Filled in onPreRender and read back in onPostRender. As the three are shared by all simulations,
// the two hooks of one instance must run as a pair, with no other simulation's pre-render in
// between.
u32 GpuWindStreamsSimulation::_restoreFboId = 0;
Framebuffer* GpuWindStreamsSimulation::_restoreFboPtr = nullptr;
glm::ivec4 GpuWindStreamsSimulation::_restoreFboViewport{0, 0, 0, 0};

namespace {

// The simulation's own uniforms (the base's come first in its own table).
enum WindUniform { WForceGridOffset, WForceGridCellsize, WForceGridT, WStateTextureDim, WControlPointCount,
                   WVelocityFactor, WStretchFactor, WDt, WindUniformCount };
// The order must follow WindUniform, whose values index m_uniforms. That array has exactly 8
// places, so a ninth uniform also needs a larger array in the header.
const char* const WindUniformNames[WindUniformCount] = {"u_forceGridOffset", "u_forceGridCellsize", "u_forceGridT",
                                                "u_stateTextureDim", "u_controlPointCount", "u_velocityFactor",
                                                "u_stretchFactor",   "u_dt"};
// The respawn table is shared under this name: a simulation that finds it loaded uses it instead
// of building its own.
constexpr const char* RedistributionName = "redistributeTexture";

// Returns the default camera's viewport, or the one OpenGL has set now when there is no camera.
// "found" tells the two apart, as SceneLoaded refuses to run without a camera while
// setLinkedTextures accepts the fallback.
glm::ivec4 defaultViewport(bool* found)
{
    const Camera2D* camera = Singleton<RenderManager>::instance()->defaultCam();
    *found = camera != nullptr;
    if (camera)
        return camera->viewport();
    // OpenGL fills in x, y, width and height, the order the returned vector keeps.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return {viewport[0], viewport[1], viewport[2], viewport[3]};
}

// Null without an owner or a configurator; onPreRender then leaves three uniforms unwritten.
GpuWindStreamsConfigurator* configuratorOf(const Component* c)
{
    return c->owner() ? c->owner()->getComponent<GpuWindStreamsConfigurator>() : nullptr;
}

} // namespace

void GpuWindStreamsSimulation::declareProperties(ComponentProperties<GpuWindStreamsSimulation>& p)
{
    using C = GpuWindStreamsSimulation;
    p.ro("forceGridTextureSize", &C::forceGridTextureSize, "readonly");
    p.field("forceGridT", &C::forceGridT, &Def::forceGridT);
    p.field("redistributionWindRange", &C::redistributionWindRange, &Def::redistributionWindRange);
    p.field("redistributionPreviewDistance", &C::redistributionPreviewDistance, &Def::redistributionPreviewDistance);
    p.field("redistributionForceInfluence", &C::redistributionForceInfluence, &Def::redistributionForceInfluence);
    p.field("debugRender", &C::debugRender, &Def::debugRender);
    // Stored on the simulation alone: the control point count the shader receives is the
    // configurator's.
    p.accessor("controlPoints", &C::controlPointCount, &C::setControlPointCount, &Def::controlPoints);
    p.accessor("fboDimension", &C::fboDimension, &C::setFboDimension, &Def::fboDimension);
    p.accessor<PropertyType::Symbol>("linkedTextures", &C::linkedTextures, &C::setLinkedTextures,
                                     &Def::linkedTextures);
}

GpuWindStreamsSimulation::~GpuWindStreamsSimulation() = default;

// Stops the simulation and tells the user why, once per Allocated stage; later calls log nothing,
// even with another text.
void GpuWindStreamsSimulation::reportOnce(const char* text)
{
    // Cleared before the early return because SceneLoaded sets it to true each time. A second
    // failing scene load has to stop the passes even though its message is suppressed.
    m_operational = false;
    if (m_reported)
        return;
    m_reported = true;
    KRN_LOG("* GpuWindStreamsSimulation: %s", text);
    Notices::notify(WarnLevel::Warning, text, this);
}

void GpuWindStreamsSimulation::setFboDimension(V2i dim)
{
    if (GpuEffects::acceptFramebufferSize(dim.x, dim.y, this, "fboDimension"))
        m_fboDimension = dim;
}

// Assigning the name has a heavy effect: both framebuffers are rebuilt at the size stored at that
// moment, and all streams return to their initial state. The size therefore has to be set first.
void GpuWindStreamsSimulation::setLinkedTextures(Symbol name)
{
    m_linkedTextures = name;
    logger.logFormat("streamsSimulation: linkedTextures = %s", name.c_str());
    bool hasCamera = false;
    // makeFramebuffers restores this viewport after its clears, and the name may be set before
    // SceneLoaded has read it.
    _main_viewport = defaultViewport(&hasCamera);
    makeFramebuffers();
}

// Creates the pair of state textures and fills both with the same initial state, so it does not
// matter which one the first pass reads.
void GpuWindStreamsSimulation::makeFramebuffers()
{
    // Four floats per stream: 8 by 8 gives 64 texels and 256 floats, where stream 1 occupies
    // floats 4 to 7.
    const size_t texels = size_t(m_fboDimension.x) * size_t(m_fboDimension.y);
    std::vector<float> state(texels * 4);
    for (size_t i = 0; i < texels; ++i)
        for (size_t c = 0; c < 4; ++c)
            state[i * 4 + c] = InitialState[c];
    // The respawn jitter of the next SceneLoaded draws from this sequence.
    std::srand(unsigned(int(Singleton<GameClock>::exists() ? the<GameClock>()->currentTime() : 0.0f)));
    for (int i = 0; i < 2; ++i) {
        // The name is recorded even if no framebuffer can be made, so textureName() still answers.
        m_textureNames[size_t(i)] = linkedTextureName(m_linkedTextures, i);
        logger.logFormat("streamsSimulation: linkedTexturesFBO = %s", m_textureNames[size_t(i)].c_str());
        // The old framebuffer is released before a new one is created under the same texture name.
        m_framebuffers[size_t(i)].reset();
        // GLEW exposes this function as a pointer that is null when the driver does not offer it.
        // The framebuffers then stay null, and update() registers nothing.
        if (!glGenFramebuffers)
            continue;
        auto fbo = std::make_unique<Framebuffer>(m_fboDimension, 1, m_textureNames[size_t(i)], false, 32);
        fbo->activate(glm::ivec4(0, 0, m_fboDimension.x, m_fboDimension.y));
        Framebuffer::clear(glm::vec4(0.0f));
        // Activating set the viewport to the texture's size, 8 by 8 by default; without this,
        // later screen drawing would be squeezed into that corner.
        fbo->deactivateAndRestoreScreenViewport(_main_viewport);
        m_framebuffers[size_t(i)] = std::move(fbo);
        // Taken by name for the upload only: the texture manager may free it
        // when a framebuffer of that name is made at another size.
        if (Texture* texture = the<TextureManager>()->get(m_textureNames[size_t(i)]))
            texture->uploadData(0, V2i(0, 0), m_fboDimension, GL_RGBA, GL_FLOAT, state.data());
    }
}

// Does its own work for the stage before the base's, except for the readiness test and the quad,
// which depend on the base having run.
void GpuWindStreamsSimulation::init(void* data, InitStage::Enum stage)
{
    switch (stage) {
    case InitStage::Allocated: {
        const Def defaults;
        forceGridT = defaults.forceGridT;
        redistributionWindRange = defaults.redistributionWindRange;
        redistributionPreviewDistance = defaults.redistributionPreviewDistance;
        redistributionForceInfluence = defaults.redistributionForceInfluence;
        debugRender = defaults.debugRender;
        m_controlPoints = defaults.controlPoints;
        m_fboDimension = defaults.fboDimension;
        m_forceGridTextureSize = V2f(0.0f);
        m_forceGridTexture = m_redistributionTexture = 0;
        m_uniforms.fill(-1);
        m_quad.clear();
        m_hasQuad = false;
        m_readIndex = 0;
        m_writeIndex = 1;
        m_respawn.clear();
        m_builtRespawnTable = false;
        m_operational = false;
        // Cleared at this stage and nowhere else, so a problem is not announced again on a
        // repeated scene load.
        m_reported = false;
        m_passes = 0;
        break;
    }
    case InitStage::Created: {
        m_respawn.clear();
        const Material* material = materialInUse();
        const Shader* shader = material ? material->shader() : nullptr;
        // Compares the shader's name, so another material is kept if it uses the simulation
        // shader.
        if (!shader || std::string(shader->name().c_str()) != "psWindStreamsSimulationShader")
            setMaterial(FixedSymbolize("psWindStreamsSimulationMaterial"));
        break;
    }
    // Connects the streams to the level's wind. The camera is tested first, then grid and texture;
    // the remaining set-up runs when all three exist.
    case InitStage::SceneLoaded: {
        bool hasCamera = false;
        _main_viewport = defaultViewport(&hasCamera);
        logger.logFormat("GpuWindStreamsSimulation::init, _main_viewport = (%d,%d,%d,%d)", _main_viewport.x,
                         _main_viewport.y, _main_viewport.z, _main_viewport.w);
        logger.logFormat("need to load forceGrid texture the first time!");
        m_readIndex = 0;
        m_writeIndex = 1;
        // Assumed to work until shown otherwise: reportOnce() in a failing branch, or the ready()
        // test after the base's init, takes it back.
        m_operational = true;
        ForceGrid* grid = ForceGridTexture::levelGrid();
        Texture* wind = grid ? ForceGridTexture::acquire(this) : nullptr;
        if (!hasCamera) {
            reportOnce("there is no default camera; the wind streams stay still");
        } else if (!grid || !wind) {
            reportOnce("there is no wind grid on a node \"forceGrid\"; the wind streams stay still");
        } else {
            Node* gridNode = grid->owner();
            // The node moves onto the grid's node and below takes over the size of its bounding
            // box, so the streams cover the same area as the wind.
            if (owner())
                owner()->setPosition(gridNode->position());
            const AxisAlignedBox2f& box = gridNode->boundingBox();
            setSize(box.max - box.min);
            // Returns the texture's OpenGL name and stores its size in the argument, which
            // initMaterial passes to the shader.
            m_forceGridTexture = bindWindTexture(m_forceGridTextureSize);

            TextureManager* textures = the<TextureManager>();
            // With a table already loaded, this instance's redistribution settings have no effect,
            // and m_respawn is not filled, so debugRender has no new positions to show.
            Texture* table = textures->getIfLoaded(FixedSymbolize(RedistributionName));
            m_builtRespawnTable = false;
            if (!table) {
                WindRespawnTable::Settings settings;
                // Of the wind range, x alone is used for building the table.
                settings.threshold = redistributionWindRange.x;
                settings.previewDistance = redistributionPreviewDistance;
                settings.influence = redistributionForceInfluence;
                // Asks for one position per state texel, 64 for 8 by 8. The upload below reads
                // width times height pairs from m_respawn, so this count and the texture's size
                // must agree.
                m_respawn = WindRespawnTable::positions(WindRespawnTable::gridOf(*grid), settings,
                                                        u32(m_fboDimension.x * m_fboDimension.y));
                Texture::Def def;
                def.numChannels = 2;
                def.width = uint16_t(m_fboDimension.x);
                def.height = uint16_t(m_fboDimension.y);
                table = textures->load(FixedSymbolize(RedistributionName), &def);
                if (table && table->glTexture()) {
                    glBindTexture(GL_TEXTURE_2D, table->glTexture());
                    // Replaces the storage with two 32-bit floats per texel, because world
                    // positions lie outside the 0 to 1 range that ordinary byte formats can hold.
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, m_fboDimension.x, m_fboDimension.y, 0, GL_RG, GL_FLOAT,
                                 m_respawn.data());
                    // OpenGL's default minifying filter expects mipmaps, and a texture without
                    // them counts as incomplete and cannot be sampled properly. Nearest also keeps
                    // neighbouring positions from being blended into a place that is in neither
                    // entry.
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                    glBindTexture(GL_TEXTURE_2D, 0);
                }
                m_builtRespawnTable = true;
            }
            // 0 means no texture, so onPreRender then binds nothing to unit 3.
            m_redistributionTexture = table ? table->glTexture() : 0;
        }
        break;
    }
    case InitStage::LevelStarted:
        break;
    default: break;
    }
    // Placed after the switch so that the base finds the material, the size and the wind texture
    // already set.
    GpuParticleSystem::init(data, stage);
    // ready() is asked after the base has handled the stage. This can turn the simulation off but
    // not on, so a failure found above stands.
    if (stage == InitStage::SceneLoaded && !ready())
        m_operational = false;
    if (stage == InitStage::LevelStarted) {
        setPrimitive(5);
        updateVertexBuffer();
    }
}

void GpuWindStreamsSimulation::updateVertexBuffer()
{
    // The method is public, so an early call has to be turned away; before SceneLoaded nothing is
    // registered.
    if (initStage() < InitStage::SceneLoaded)
        return;
    const float z = Layer::depth(this);
    // The corners span -1 to 1 in zigzag order, so corners 1, 2, 3 and corners 2, 3, 4 form the
    // two triangles that fill the target. The vector is a member because a pointer into it is
    // passed on below.
    m_quad = {V3f(-1, -1, z), V3f(-1, 1, z), V3f(1, -1, z), V3f(1, 1, z)};
    RenderMask::setUseTexCoords(m_renderInfo.mask, false);
    RenderMask::setUseVertexColors(m_renderInfo.mask, false);
    // Set before the mask and the face are registered, so both registrations see it.
    RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Persistent, 1);
    registerMask();
    // The returned handle is what update() registers each frame, so the vertices need not be
    // handed over again.
    m_quadFace = the<RenderManager>()->registerFace(0, m_renderInfo, &m_quad[0].x, 4);
    // Opens the gate in update(), which would otherwise use a handle that does not exist yet.
    m_hasQuad = true;
}

void GpuWindStreamsSimulation::initMaterial()
{
    // The base looks up its own uniforms first; those below live in a separate table and do not
    // disturb them.
    GpuParticleSystem::initMaterial();
    Material* material = materialInUse();
    const Shader* shader = material ? material->shader() : nullptr;
    const u32 program = shader ? shader->program() : 0;
    for (int i = 0; i < WindUniformCount; ++i)
        m_uniforms[size_t(i)] = program ? RenderTarget::getUniformLocation(program, WindUniformNames[i]) : -1;
    GpuEffects::setMaterialValue(material, "u_forceGridTextureDim", m_forceGridTextureSize);
    // These unit numbers must match the bindings in onPreRender: 1 is the wind, 2 the state being
    // read and 3 the respawn table.
    GpuEffects::setMaterialValue(material, "s_tex1", i32(1));
    GpuEffects::setMaterialValue(material, "s_tex2", i32(2));
    GpuEffects::setMaterialValue(material, "s_tex3", i32(3));
    // The cell size is set here for good, but the offset is a starting value: onPreRender replaces
    // it with one that includes the owner's position.
    if (const ForceGrid* grid = ForceGridTexture::levelGrid()) {
        GpuEffects::setMaterialValue(material, "u_forceGridCellsize", grid->cellSize());
        GpuEffects::setMaterialValue(material, "u_forceGridOffset",
                                     ForceGridTexture::gridOffset(*grid));
    }
}

void GpuWindStreamsSimulation::deInit()
{
    for (auto& fbo : m_framebuffers)
        fbo.reset();
    TextureManager* textures = the<TextureManager>();
    // Looked up by name, so a texture that was never made or has already gone is skipped.
    for (FixedSymbol name : {m_textureNames[0], m_textureNames[1], FixedSymbolize(RedistributionName)})
        if (Texture* t = textures->getIfLoaded(name))
            t->setPersistent(false);
    // Keeps update() from registering the quad after this point.
    m_hasQuad = false;
    m_respawn.clear();
    Component::deInit();
}

void GpuWindStreamsSimulation::update(UpdateStage::Enum stage)
{
    // The quad exists from LevelStarted on. Testing the first framebuffer is enough, as both are
    // made in the same loop under the same condition.
    if (stage != UpdateStage::FrameDraw || !m_hasQuad || !m_operational || !m_framebuffers[0])
        return;
    // No visibility test: the streams advance whether seen or not.
    the<RenderManager>()->registerWithCamera(RenderManager::AllCameras, FaceInfo(m_quadFace, m_renderInfo));
    GameClock* app = Singleton<GameClock>::exists() ? the<GameClock>() : nullptr;
    // The respawn positions are relative to the node, so its position is added for drawing. With a
    // table taken over from elsewhere there may be none to draw.
    if (debugRender && app && app->debugStageActive() && owner())
        for (const V2f& p : m_respawn)
            Primitives::drawCircle(p + owner()->position(), 1.0f, V4f(1, 1, 1, 0.1f), true, V2f(0.0f), Layer::Value(52), 7.0f);
}

// Prepares the pass in a fixed order: swap the indices, bind the inputs, set the uniforms,
// remember the current target, and then switch to the state texture.
void GpuWindStreamsSimulation::onPreRender()
{
    // From the starting values read 0 and write 1, the first pass writes 0 and reads 1, and the
    // second writes 1 and reads 0. Each pass thus reads what the one before it wrote.
    m_writeIndex = m_readIndex;
    m_readIndex = u8(1 - m_writeIndex);
    glActiveTexture(GL_TEXTURE0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_forceGridTexture);
    glActiveTexture(GL_TEXTURE2);
    const Framebuffer* read = m_framebuffers[m_readIndex].get();
    // This must be the texture that is not being written: sampling the current render target gives
    // undefined results in OpenGL.
    glBindTexture(GL_TEXTURE_2D, read ? read->glTexture() : 0);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, m_redistributionTexture);
    // A table found already loaded did not go through the filter set-up in init, so it gets the
    // filters here. The calls act on the texture just bound to unit 3.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Back to unit 0, so that a bind made by the base or later code does not replace the respawn
    // table on unit 3.
    glActiveTexture(GL_TEXTURE0);
    GpuParticleSystem::onPreRender();

    const GpuWindStreamsConfigurator* config = configuratorOf(this);
    if (const ForceGrid* grid = ForceGridTexture::levelGrid()) {
        const V2f offset = ForceGridTexture::gridOffset(*grid) +
                           (owner() ? owner()->position() : V2f(0.0f));
        RenderTarget::setUniform2f(m_uniforms[WForceGridOffset], offset.x, offset.y);
    }
    RenderTarget::setUniform1f(m_uniforms[WForceGridT], forceGridT);
    RenderTarget::setUniform1f(m_uniforms[WDt], Singleton<GameClock>::exists() ? float(the<GameClock>()->dt()) : 0.0f);
    RenderTarget::setUniform2f(m_uniforms[WStateTextureDim], float(m_fboDimension.x), float(m_fboDimension.y));
    // Without a configurator these three uniforms keep the values the program already has.
    if (config) {
        RenderTarget::setUniform1f(m_uniforms[WControlPointCount], float(config->controlPointCount()));
        RenderTarget::setUniform1f(m_uniforms[WVelocityFactor], config->velocityFactor);
        RenderTarget::setUniform1f(m_uniforms[WStretchFactor], config->stretchFactor);
    }

    // Saved before the activation below, which would otherwise make this pass's own target the one
    // to return to.
    _restoreFboId = Framebuffer::_currentFboId;
    _restoreFboPtr = Framebuffer::_currentFboPtr;
    _restoreFboViewport = Framebuffer::_currentFboViewport;
    if (Framebuffer* write = m_framebuffers[m_writeIndex].get())
        write->activate(glm::ivec4(0, 0, m_fboDimension.x, m_fboDimension.y));
    // The quad has to replace every texel: a depth test could reject it, and blending would mix
    // old and new state, with the fourth stored value acting as opacity.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    ++m_passes;
}

void GpuWindStreamsSimulation::onPostRender()
{
    // First returns to the screen and its viewport; if the pass interrupted an off-screen target,
    // that one is activated again afterwards. In the reverse order the screen would win.
    if (Framebuffer* write = m_framebuffers[m_writeIndex].get())
        write->deactivateAndRestoreScreenViewport(_main_viewport);
    // Id 0 is OpenGL's default framebuffer, the screen, to which the call above has already
    // returned.
    if (_restoreFboId != 0 && _restoreFboPtr)
        _restoreFboPtr->activate(_restoreFboViewport);
    // Unbinds the state texture just read, because the next pass renders into it. The wind and the
    // respawn table are not written by these passes, so they may stay bound.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    // Both are switched on whatever their setting was before the pass; code that wants them off
    // has to say so itself.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
}

} // namespace KRN
