/*
 * Runs a smoke simulation on the GPU by drawing a full quad into six framebuffers, one solver step
 * per draw. The setters fix the grid sizes and build the framebuffers, SceneLoaded checks what the
 * solver needs, and LevelStarted registers a face and looks up the shader's uniforms. After that
 * update only hands the face to the cameras; the work happens in onPreRender, when that face is
 * about to be drawn, and onPostRender puts the render state back. Passes address framebuffers
 * through m_slots, which maps a role to an index. The density textures are shared by name with
 * GpuFluidDraw.
 */
#include "components/fluid/GpuFluidSimulation.h"

#include "components/fluid/LinkedTextures.h"
#include "components/fluid/WindTexture.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/spatial/ForceGrid.h"
#include "core/EditMode.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/Camera2D.h"
#include "graphics/Material.h"
#include "graphics/RenderManager.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/OpenGL/VBO.h"
#include "platform/os/Logger.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(GpuFluidSimulation)

glm::ivec4 GpuFluidSimulation::_main_viewport{0, 0, 0, 0};
// Static, so shared by all simulations: these hold the framebuffer that was current when
// onPreRender began, and count only until the matching onPostRender.
u32 GpuFluidSimulation::_restoreFboId = 0;
Framebuffer* GpuFluidSimulation::_restoreFboPtr = nullptr;
glm::ivec4 GpuFluidSimulation::_restoreFboViewport{0, 0, 0, 0};

namespace {

// Uniforms in the order their locations are kept.
enum Uniform {
    FieldTex,
    SmokeDensityTex,
    ObstacleTex,
    PhiNHatTex,
    PhiN1HatTex,
    VorticityTex,
    InitialValueTex,
    BaseTex,
    CallFunction,
    VelocityToQuantityTcScale,
    VortConfinementScale,
    Dt,
    PosAndRadius,
    OldValScale,
    Val,
    ForceMode,
    TexSize,
    FieldTexStep,
    SmokeTexStep,
    UniformCount
};

// Must follow the Uniform enum entry by entry, because initMaterial stores the location of name i
// in m_uniforms[i]. A name out of place would send values to the wrong uniform without an error.
const char* const UniformNames[UniformCount] = {
    "u_field_tex",     "u_smokeDensity_tex", "u_obstacle_tex", "u_phi_n_hat_tex",
    "u_phi_n1_hat_tex", "u_vorticity_tex",   "u_initialValue_tex", "u_base_tex",
    "u_callFunction",  "u_velocityToQuantityTcScale", "u_vortConfinementScale", "u_dt",
    "u_posAndRadius",  "u_oldValScale",      "u_val",          "u_forceMode",
    "u_texSize",       "u_fieldTexStep",     "u_smokeTexStep"};

// Texture codes of the six framebuffers: R16F densities, an R8 obstacle grid,
// RGB32F velocities and an R16F vorticity.
constexpr u32 FormatCodes[GpuFluidSimulation::SlotCount] = {117, 117, 18, 337, 337, 117};
constexpr u32 Rgba32f = 32;

// A fixed step, independent of the game clock: each run of the passes advances the solver equally,
// whatever the frame rate.
constexpr float SolverDt = 0.15f;

// Formats Mesa (or another driver) cannot render into fall back to RGBA32F;
// each is reported once per process.
std::set<u32>& reportedFormats()
{
    static std::set<u32> formats;
    return formats;
}

// GLEW's function pointers are null until it has been initialised, so this tells whether GL can be
// called at all.
bool glReady() { return glGenFramebuffers != nullptr; }

// Prefers the default camera's viewport, then GL's current one, then zeros without GL. The
// optional flag reports only whether the camera was there, since init treats its absence as a
// reason to stand still.
glm::ivec4 defaultViewport(bool* found)
{
    const RenderManager* manager = Singleton<RenderManager>::exists() ? the<RenderManager>() : nullptr;
    const Camera2D* camera = manager ? manager->defaultCam() : nullptr;
    if (found)
        *found = camera != nullptr;
    if (camera)
        return camera->viewport();
    GLint viewport[4] = {0, 0, 0, 0};
    if (glReady())
        glGetIntegerv(GL_VIEWPORT, viewport);
    return {viewport[0], viewport[1], viewport[2], viewport[3]};
}

V2f asFloat(V2i v) { return V2f(float(v.x), float(v.y)); }

} // namespace

void GpuFluidSimulation::declareProperties(ComponentProperties<GpuFluidSimulation>& p)
{
    p.ro("forceGridTextureSize", &GpuFluidSimulation::forceGridTextureSize, "readonly");
    p.field("debugRender", &GpuFluidSimulation::debugRender, &Def::debugRender);
    // These three setters build on one another: the scale is multiplied with the solver grid, and
    // linkedTextures creates framebuffers from both sizes. A size set after the textures has no
    // effect until linkedTextures is set again.
    p.accessor("solverFboDim", &GpuFluidSimulation::solverFboDim, &GpuFluidSimulation::setSolverFboDim,
               &Def::solverFboDim);
    p.accessor("quantityFboDimScale", &GpuFluidSimulation::quantityFboDimScale,
               &GpuFluidSimulation::setQuantityFboDimScale, &Def::quantityFboDimScale);
    p.accessor<PropertyType::Symbol>("linkedTextures", &GpuFluidSimulation::linkedTextures,
                                     &GpuFluidSimulation::setLinkedTextures, &Def::linkedTextures);
}

GpuFluidSimulation::~GpuFluidSimulation() = default;

// Each call switches the simulation off, but only the first since Allocated writes the message.
// The notice is added only where an editor exists.
void GpuFluidSimulation::reportOnce(const char* text)
{
    m_operational = false;
    if (m_reported)
        return;
    m_reported = true;
    KRN_LOG("* GpuFluidSimulation: %s", text);
    if (EditMode::existingEditor())
        Notices::notify(WarnLevel::Warning, text, this);
}

// A refused size leaves the old one in place. m_quantitySize is not touched here; it follows when
// the scale is set.
void GpuFluidSimulation::setSolverFboDim(V2i dim)
{
    if (GpuEffects::acceptFramebufferSize(dim.x, dim.y, this, "solverFboDim"))
        m_solverFboDim = dim;
}

void GpuFluidSimulation::setQuantityFboDimScale(i32 scale)
{
    if (scale <= 0) {
        KRN_LOG("* GpuFluidSimulation: quantityFboDimScale %d refused, it must be positive", scale);
        return;
    }
    // The density grids are the solver grid times the scale, computed wide.
    if (!GpuEffects::acceptFramebufferSize(i64(m_solverFboDim.x) * scale, i64(m_solverFboDim.y) * scale, this,
                                           "quantityFboDimScale"))
        return;
    // With a solver grid of 128 by 64 and a scale of 4, the density grids become 512 by 256.
    m_quantityFboDimScale = scale;
    m_quantitySize = m_solverFboDim * scale;
}

void GpuFluidSimulation::setLinkedTextures(Symbol name)
{
    // The new framebuffers start out black, so the next onPreRender has to draw the starting image
    // into them again.
    m_seedPending = true;
    m_linkedTextures = name;
    logger.logFormat("fluidSimulation: linkedTextures = %s", name.c_str());
    // Read before the framebuffers are made, because makeFramebuffers goes back to this viewport
    // after clearing each one.
    _main_viewport = defaultViewport(nullptr);
    makeFramebuffers();
}

void GpuFluidSimulation::makeFramebuffers()
{
    if (!glReady()) {
        KRN_LOG("* GpuFluidSimulation: no GL context, no framebuffers");
        return;
    }
    for (int i = 0; i < SlotCount; ++i) {
        m_textureNames[size_t(i)] = linkedTextureName(m_linkedTextures, i);
        logger.logFormat("fluidSimulation: linkedTexturesFBO = %s", m_textureNames[size_t(i)].c_str());
        // The slots up to Obstacle, which are the two densities and the obstacle grid, use the
        // finer quantity size; velocities and vorticity use the solver size.
        const bool quantity = i <= Obstacle;
        m_sizes[size_t(i)] = quantity ? m_quantitySize : m_solverFboDim;
        // Released before its successor is created, so the old and new framebuffer of a slot never
        // exist side by side.
        m_framebuffers[size_t(i)].reset();
        auto fbo = std::make_unique<Framebuffer>(m_sizes[size_t(i)], 1, m_textureNames[size_t(i)], false,
                                                 FormatCodes[i]);
        if (fbo->status() != GL_FRAMEBUFFER_COMPLETE) {
            if (reportedFormats().insert(FormatCodes[i]).second)
                KRN_LOG("* GpuFluidSimulation: texture format %u cannot be drawn into (status 0x%x), RGBA32F is "
                        "used instead",
                        FormatCodes[i], fbo->status());
            fbo->create(m_sizes[size_t(i)], 1, m_textureNames[size_t(i)], false, Rgba32f);
        }
        const V2i size = m_sizes[size_t(i)];
        // New texture storage has undefined contents, and the passes read earlier results, so each
        // grid is set to zero first. The passes never draw into the obstacle grid, so this clear
        // alone gives it its content.
        fbo->activate(glm::ivec4(0, 0, size.x, size.y));
        Framebuffer::clear(glm::vec4(0.0f));
        fbo->deactivateAndRestoreScreenViewport(_main_viewport);
        m_framebuffers[size_t(i)] = std::move(fbo);
    }
}

// An empty slot 0 also makes onPreRender and onPostRender return early.
void GpuFluidSimulation::destroyFramebuffers()
{
    for (auto& fbo : m_framebuffers)
        fbo.reset();
}

void GpuFluidSimulation::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    switch (stage) {
    case InitStage::Allocated: {
        const Def defaults;
        debugRender = defaults.debugRender;
        m_solverFboDim = defaults.solverFboDim;
        m_quantityFboDimScale = defaults.quantityFboDimScale;
        m_quantitySize = m_solverFboDim * m_quantityFboDimScale;
        m_forceGridTextureSize = V2f(0.0f);
        m_forceGridTexture = 0;
        m_seedPending = false;
        m_hasFace = false;
        m_faceIndex = 0;
        // Role to framebuffer index. Only the two velocity entries ever trade places.
        m_slots = {0, 1, 2, 3, 4, 5};
        m_uniforms.fill(-1);
        m_shader = nullptr;
        m_positionAttribute = -1;
        m_sequences = 0;
        m_operational = false;
        m_reported = false;
        break;
    }
    case InitStage::Created: {
        const Material* material = materialInUse();
        const Shader* shader = material ? material->shader() : nullptr;
        if (!shader || std::string(shader->name().c_str()) != "fluidSimulationMaterial")
            setMaterial(FixedSymbolize("fluidSimulationMaterial"));
        break;
    }
    case InitStage::SceneLoaded: {
        setPrimitive(5);
        RenderMask::setUseTexCoords(m_renderInfo.mask, false);
        RenderMask::setUseVertexColors(m_renderInfo.mask, false);
        // The face's vertices are stored once and handed to the cameras each frame.
        RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Persistent, 1);
        registerMask();
        m_renderInfo.owner = this;
        bool hasCamera = false;
        _main_viewport = defaultViewport(&hasCamera);
        logger.logFormat("GpuFluidSimulation::init, _main_viewport = (%d,%d,%d,%d)", _main_viewport.x,
                         _main_viewport.y, _main_viewport.z, _main_viewport.w);
        // Back to the starting roles, since earlier runs may have left the velocities swapped.
        m_slots = {0, 1, 2, 3, 4, 5};
        // Set before the checks below, because reportOnce clears it again when something is
        // missing.
        m_operational = true;
        takeForceGrid();
        Texture* noise = the<TextureManager>()->getIfLoaded(FixedSymbolize("noise"));
        if (noise)
            RenderMask::setTexture(m_renderInfo.mask, noise->glTexture());
        if (!hasCamera)
            reportOnce("there is no default camera; the fluid stays still");
        else if (!noise)
            reportOnce("the texture \"noise\" is not loaded; the fluid stays still");
        break;
    }
    // The face and the uniform locations wait for this stage; until m_hasFace is set here, update
    // registers nothing.
    case InitStage::LevelStarted:
        setPrimitive(5);
        updateVertexBuffer();
        initMaterial();
        break;
    default: break;
    }
}

// Fits the simulation to the level's wind area: the owner moves to the node "forceGrid" and takes
// its bounding box as size. GpuFluidDraw builds its quad from that size at its first draw.
void GpuFluidSimulation::takeForceGrid()
{
    Node* node = Node::find(FixedSymbolize("forceGrid"));
    ForceGrid* grid = node ? node->getComponent<ForceGrid>() : nullptr;
    if (!grid)
        return; // no wind: the fluid keeps its own place and size
    if (owner())
        owner()->setPosition(node->position());
    const AxisAlignedBox2f& box = node->boundingBox();
    setSize(box.max - box.min);
    m_forceGridTexture = bindWindTexture(m_forceGridTextureSize);
}

// Registers the face whose drawing triggers the passes. Its index is kept so that update can hand
// the same stored vertices to the cameras.
void GpuFluidSimulation::updateVertexBuffer()
{
    if (initStage() < InitStage::SceneLoaded)
        return;
    m_faceVertices.clear();
    const float z = Layer::depth(this);
    m_faceVertices = {V3f(-1, -1, z), V3f(-1, 1, z), V3f(1, -1, z), V3f(1, 1, z)};
    m_faceIndex = the<RenderManager>()->registerFace(0, m_renderInfo, &m_faceVertices[0].x, 4);
    m_hasFace = true;
}

void GpuFluidSimulation::initMaterial()
{
    if (!glReady())
        return;
    // Four corners of three floats, ordered for the triangle strip that pass() draws. This quad is
    // separate from the registered face, whose vertices live in the renderer's buffer.
    static const float quad[12] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
    m_quad = std::make_unique<VBO>(VBO::StaticDraw, 12);
    m_quad->activate(12, 3, quad);
    const Material* material = materialInUse();
    m_shader = material ? material->shader() : nullptr;
    const u32 program = m_shader ? m_shader->program() : 0;
    m_positionAttribute = program ? RenderTarget::getAttribLocation(program, "a_position") : -1;
    // Without a program every location becomes -1, which GL ignores on a uniform write.
    for (int i = 0; i < UniformCount; ++i)
        m_uniforms[size_t(i)] = program ? RenderTarget::getUniformLocation(program, UniformNames[i]) : -1;
    if (!program)
        reportOnce("the material \"fluidSimulationMaterial\" has no program; the fluid stays still");
}

void GpuFluidSimulation::deInit()
{
    destroyFramebuffers();
    m_quad.reset();
    // Only textures 0 and 1, the densities that GpuFluidDraw samples by name, lose their
    // persistent mark; one that is no longer loaded is passed over.
    for (int i = 0; i < 2; ++i)
        if (Texture* t = the<TextureManager>()->getIfLoaded(linkedTextureName(m_linkedTextures, i)))
            t->setPersistent(false);
    m_hasFace = false;
    Component::deInit();
}

void GpuFluidSimulation::setActive(bool active) { Component::setActive(active); }

// The position is a fraction of the grid, circling (0.5, 0.5) with radius 0.5. At time 0 it is (1,
// 0.5), and with a scale of 4 the source radius is 20.
V3f GpuFluidSimulation::sourcePosAndRadius(double realTime) const
{
    const float t = float(realTime * 0.25);
    return V3f(0.5f + 0.5f * std::cos(t), 0.5f + 0.5f * std::sin(t), float(m_quantityFboDimScale) * 5.0f);
}

// The direction is the tangent of the source's circle, so the push follows its movement: at time 0
// it is (0, 2.9) while the source sits at the right edge.
V2f GpuFluidSimulation::sourcePush(double realTime)
{
    const float t = float(realTime * 0.25);
    return V2f(2.9f * std::clamp(-std::sin(t), -1.0f, 1.0f), 2.9f * std::clamp(std::cos(t), -1.0f, 1.0f));
}

void GpuFluidSimulation::update(UpdateStage::Enum stage)
{
    if (stage != UpdateStage::FrameDraw || !m_hasFace || !m_operational)
        return;
    // No visibility test: every camera that draws the layer runs the passes.
    the<RenderManager>()->registerWithCamera(RenderManager::AllCameras, FaceInfo(m_faceIndex, m_renderInfo));
}

// One shader program holds all solver steps; this integer picks the one the next pass runs, so it
// must be set before that pass.
void GpuFluidSimulation::setOperation(Operation op)
{
    RenderTarget::setUniform1i(m_uniforms[CallFunction], op);
}

void GpuFluidSimulation::setSampler(u32 uniform, i32 unit) { RenderTarget::setUniform1i(m_uniforms[uniform], unit); }

// The unit must match the one given to setSampler for the texture's uniform. A slot without a
// framebuffer binds texture 0. The chosen unit stays active afterwards.
void GpuFluidSimulation::bindTexture(u32 unit, i32 slot)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    const Framebuffer* fbo = m_framebuffers[size_t(slot)].get();
    glBindTexture(GL_TEXTURE_2D, fbo ? fbo->glTexture() : 0);
}

// Draws the quad over the whole grid of one slot. Operation, uniforms and input textures must be
// set beforehand, and the target must not be among the inputs: GL leaves reading a texture while
// drawing into it undefined. A missing framebuffer skips the step.
void GpuFluidSimulation::pass(i32 slot)
{
    Framebuffer* fbo = m_framebuffers[size_t(slot)].get();
    if (!fbo)
        return;
    const V2i size = m_sizes[size_t(slot)];
    fbo->activate(glm::ivec4(0, 0, size.x, size.y));
    m_quad->drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    fbo->deactivate();
}

void GpuFluidSimulation::onPreRender()
{
    // onPostRender tests the same three members, so it restores state only when this method got
    // far enough to save it.
    if (!m_quad || !m_shader || !m_framebuffers[0])
        return;
    _restoreFboId = Framebuffer::_currentFboId;
    _restoreFboPtr = Framebuffer::_currentFboPtr;
    _restoreFboViewport = Framebuffer::_currentFboViewport;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_restoreTexture);
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    m_restoreDepthWrites = depthWrites == GL_TRUE;

    // The passes compute values, so each fragment has to be written as it is, neither blended with
    // the old contents nor rejected by depth.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const Material* material = materialInUse();
    if (material && material->shader())
        m_shader = material->shader();
    m_quad->bind();
    RenderTarget::setShaderProgram(m_shader->program());
    if (m_positionAttribute >= 0) {
        RenderTarget::linkOffsetAttributeLocation(m_quad.get(), 3, 0, 0, u32(m_positionAttribute));
        RenderTarget::enableVertexAttrib(u32(m_positionAttribute));
    }

    // References, not copies: the swap of V and Vw below changes m_slots itself, and the new roles
    // carry over to the next run.
    i32& D = m_slots[Density];
    i32& Dw = m_slots[DensityWork];
    i32& O = m_slots[Obstacle];
    i32& V = m_slots[Velocity];
    i32& Vw = m_slots[VelocityWork];
    i32& W = m_slots[Vorticity];
    // The size of one cell in texture coordinates, so 1/128 across for a grid 128 wide. Velocity
    // and density grids can differ, so the steps are set again for later passes.
    auto step = [this](i32 slot) { return V2f(1.0f) / asFloat(m_sizes[size_t(slot)]); };
    auto setV2 = [this](u32 uniform, V2f v) { RenderTarget::setUniform2f(m_uniforms[uniform], v.x, v.y); };

    setV2(FieldTexStep, step(V));
    setV2(SmokeTexStep, step(D));

    if (m_seedPending) {
        Texture* logo = the<TextureManager>()->get(FixedSymbolize("logoHollowfen"));
        // Both density grids get the same starting image, because GpuFluidDraw alternates between
        // them.
        for (i32 slot : {D, Dw}) {
            setOperation(Seed);
            setSampler(InitialValueTex, 0);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, logo ? logo->glTexture() : 0);
            pass(slot);
        }
        m_seedPending = false;
    }

    // The force source circles the grid's middle once every 8 pi seconds of
    // real time, so it keeps stirring while the game is paused.
    const double now = Singleton<GameClock>::exists() ? the<GameClock>()->realTime() : 0.0;
    const V3f source = sourcePosAndRadius(now);
    const V2f push = sourcePush(now);
    setOperation(Force);
    setSampler(BaseTex, 1);
    setSampler(ObstacleTex, 4);
    RenderTarget::setUniform3f(m_uniforms[PosAndRadius], source.x, source.y, source.z);
    RenderTarget::setUniform4f(m_uniforms[Val], push.x, push.y, 0.0f, 0.0f);
    // The grid size plus two on each axis, so a 128 by 64 solver grid is passed as 130 by 66.
    setV2(TexSize, asFloat(m_solverFboDim + V2i(2, 2)));
    RenderTarget::setUniform1f(m_uniforms[OldValScale], 1.0f);
    RenderTarget::setUniform1i(m_uniforms[ForceMode], 1);
    // First injection: the velocity is read from V and written with the push into Vw.
    bindTexture(1, V);
    pass(Vw);
    RenderTarget::setUniform3f(m_uniforms[PosAndRadius], source.x, source.y, source.z);
    // Second injection, same place but another grid: the density goes from D to Dw with 1.45 in
    // the red channel, so force mode, size and value have to change first.
    RenderTarget::setUniform1i(m_uniforms[ForceMode], 0);
    setV2(TexSize, asFloat(m_quantitySize + V2i(2, 2)));
    RenderTarget::setUniform4f(m_uniforms[Val], 1.45f, 0.0f, 0.0f, 0.0f);
    bindTexture(1, D);
    pass(Dw);

    setOperation(CalcVorticity);
    setV2(FieldTexStep, step(Vw));
    setV2(SmokeTexStep, step(W));
    setSampler(ObstacleTex, 4);
    setSampler(FieldTex, 0);
    bindTexture(4, O);
    // Vorticity is taken from Vw, the velocity that already contains this run's push.
    bindTexture(0, Vw);
    pass(W);

    setOperation(Confine);
    setV2(FieldTexStep, step(V));
    setV2(SmokeTexStep, step(O));
    RenderTarget::setUniform1f(m_uniforms[VortConfinementScale], 0.25f);
    RenderTarget::setUniform1f(m_uniforms[Dt], SolverDt);
    setSampler(FieldTex, 0);
    setSampler(VorticityTex, 1);
    setSampler(ObstacleTex, 4);
    bindTexture(4, O);
    bindTexture(1, W);
    bindTexture(0, Vw);
    // V may be overwritten here, as its contents went into Vw during the force pass.
    pass(V);

    // The newest velocity is in V, but the next pass needs it as input and a free target. Starting
    // from V=3 and Vw=4, force writes 4 and confine writes 3; after the swap V=4 and Vw=3, so
    // solve reads 3 and writes 4.
    std::swap(V, Vw);

    setOperation(Solve);
    setSampler(FieldTex, 0);
    setSampler(SmokeDensityTex, 1);
    setSampler(ObstacleTex, 4);
    RenderTarget::setUniform1f(m_uniforms[VelocityToQuantityTcScale], float(m_quantityFboDimScale));
    RenderTarget::setUniform1f(m_uniforms[Dt], SolverDt);
    bindTexture(4, O);
    bindTexture(1, Dw);
    bindTexture(0, Vw);
    pass(V);

    // Carries the injected density Dw along the solved velocity V and writes D, with a step of 3 *
    // 0.15 = 0.45. The densities are not swapped: the result returns to slot 0, whose texture name
    // GpuFluidDraw expects to hold it.
    setOperation(UpdateDensity);
    RenderTarget::setUniform1f(m_uniforms[Dt], 3.0f * SolverDt);
    bindTexture(4, O);
    bindTexture(1, Dw);
    bindTexture(0, V);
    pass(D);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    ++m_sequences;

    // The renderer now draws this component's own face with the state the
    // passes left; it is only the trigger for the passes and must leave the
    // screen as it was.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(m_restoreTexture));
    // The passes pointed the position attribute at their own quad. The renderer's buffer is bound
    // and linked again, or the face would be drawn with the wrong vertices.
    if (const RenderManager::RenderData* pool = the<RenderManager>()->getRenderData(m_renderInfo.mask);
        pool && pool->vbo) {
        pool->vbo->bind();
        RenderTarget::linkOffsetAttributeLocation(pool->vbo.get(), 3, int(pool->vertexSize), 0, 0);
    }
}

// Undoes what onPreRender left for the trigger face: colour writes come back on and depth writes
// return to their saved setting.
void GpuFluidSimulation::onPostRender()
{
    if (!m_quad || !m_shader || !m_framebuffers[0])
        return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(m_restoreDepthWrites ? GL_TRUE : GL_FALSE);
    // Goes to the screen and its viewport first; if another framebuffer was current before the
    // passes, it is then activated again with its own viewport.
    m_framebuffers[size_t(m_slots[Density])]->deactivateAndRestoreScreenViewport(_main_viewport);
    if (_restoreFboId != 0 && _restoreFboPtr)
        _restoreFboPtr->activate(_restoreFboViewport);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
}

} // namespace KRN
