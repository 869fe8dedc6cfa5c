/*
 * Draws the streams that GpuWindStreamsSimulation keeps as texels, through one shared helper and
 * two thin components that differ in template, material and uniform list. Loading runs in stages:
 * the material and instance count come first, then the textures, and the uniform locations last
 * because they need the final shader. Each FrameDraw registers the template with the render
 * manager, and the pre-render hook fills the uniforms and binds the state texture chosen by the
 * simulation's read index. Simulation and configurator are looked up on the owner node each time,
 * so either may be absent. The post-render hook releases the state texture again.
 */
#include "components/particlesystems/GpuWindStreamsDraw.h"

#include "components/fluid/LinkedTextures.h"
#include "components/fluid/WindTexture.h"
#include "components/particlesystems/ForceGridTexture.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "components/particlesystems/WindStreamTemplates.h"
#include "components/spatial/ForceGrid.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Material.h"
#include "graphics/RenderManager.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/os/Logger.h"

#include <GL/glew.h>

#include <string>

namespace KRN {

namespace {

// Uniform slots; the particle drawing fills the first nine.
enum Slot { ForceGridOffset, ForceGridCellsize, ForceGridT, StateTextureDim, Dt, Slot5, Slot6, Slot7, Slot8, Slot9,
            Slot10, SlotCount };
// Entry i is looked up into uniforms[i], so the order here must follow Slot and the writes in
// onPreRender. From slot 5 on the two lists differ: slot 5 is the control point count for ribbons
// but the velocity factor for particles.
const char* const RibbonUniforms[SlotCount] = {
    "u_forceGridOffset", "u_forceGridCellsize", "u_forceGridT",   "u_stateTextureDim", "u_dt",        "u_controlPointCount",
    "u_velocityFactor",  "u_stretchFactor",     "u_windRange",    "u_streamWidth",     "u_fadeFactor"};
// The two null names at the end fill the list up to SlotCount. initMaterial stores -1 for them,
// and the particle branch of onPreRender stops at Slot8.
const char* const ParticleUniforms[SlotCount] = {
    "u_forceGridOffset", "u_forceGridCellsize", "u_forceGridT", "u_stateTextureDim", "u_dt", "u_velocityFactor",
    "u_windRange",       "u_fadeFactor",        "u_particleScale", nullptr,           nullptr};

} // namespace

void WindStreamsDrawing::reset()
{
    noiseTextureSize = forceGridTextureSize = V2f(0.0f);
    forceGridTexture = 0;
    // The array starts out zeroed, and 0 is a valid uniform location in OpenGL. -1 is the location
    // OpenGL ignores, so it marks a uniform not yet found.
    uniforms.fill(-1);
    vertices.clear();
    linked.forget();
}

// Null without an owner or a simulation beside this component. created() then leaves the instance
// count alone and onPreRender falls back to index 0.
GpuWindStreamsSimulation* WindStreamsDrawing::simulation(const RenderBase2D& self) const
{
    return self.owner() ? self.owner()->getComponent<GpuWindStreamsSimulation>() : nullptr;
}

// Null without an owner or a configurator. The ribbon is then built with 0 control points, and
// onPreRender leaves out the tuning uniforms.
GpuWindStreamsConfigurator* WindStreamsDrawing::configurator(const RenderBase2D& self) const
{
    return self.owner() ? self.owner()->getComponent<GpuWindStreamsConfigurator>() : nullptr;
}

// Settles the material and the instance count. The count is the number of state texels, so a
// simulation of 8 by 8 gives 64 instances; its size has to be set before this stage runs.
void WindStreamsDrawing::created(RenderBase2D& self)
{
    const char* shaderName = kind == Ribbon ? "psWindStreamsDrawShader" : "psWindStreamsParticleDrawShader";
    const char* materialName = kind == Ribbon ? "psWindStreamsDrawMaterial" : "psWindStreamsParticleDrawMaterial";
    const Material* material = self.materialInUse();
    const Shader* shader = material ? material->shader() : nullptr;
    // Compares the shader, not the material, so a custom material that uses the expected shader is
    // kept.
    if (!shader || std::string(shader->name().c_str()) != shaderName)
        self.setMaterial(FixedSymbolize(materialName));
    // One instance per stream, fixed from here on.
    if (const GpuWindStreamsSimulation* sim = simulation(self))
        self.renderInfo().instanceCount = u32(sim->fboDimension().y * sim->fboDimension().x);
}

void WindStreamsDrawing::sceneLoaded(RenderBase2D& self)
{
    Texture* noise = GpuEffects::requiredTexture("noise", &self);
    if (noise) {
        // The texture goes into both the mask and the render info; the two are set together so
        // that they agree.
        RenderMask::setTexture(self.renderInfo().mask, noise->glTexture());
        self.renderInfo().setTexture(noise->glTexture());
        noiseTextureSize = V2f(float(noise->width()), float(noise->height()));
    }
    RenderMask::setMaskValue(self.renderInfo().mask, RenderMask::Primitive, 4);
    // Drawn in the opaque pass the faint streams would blend against the
    // cleared screen and write depth over what lies behind them.
    self.setTransparent(true);
    RenderMask::setUseTexCoords(self.renderInfo().mask, false);
    RenderMask::setUseVertexColors(self.renderInfo().mask, false);
    // Comes after the changes above, so the registered mask already holds the texture and the two
    // vertex flags.
    Singleton<RenderManager>::instance()->registerMask(self.renderInfo().mask, 0, 0);
    self.renderInfo().owner = &self;
    // Has to be last: it sends noiseTextureSize, set above, and needs the material chosen in
    // created().
    initMaterial(self);
}

// Looks up the locations for the current shader program and sets the values that stay the same
// from draw to draw. Locations belong to one program, so a change of material calls for another
// run. Without a program every slot becomes -1.
void WindStreamsDrawing::initMaterial(RenderBase2D& self)
{
    Material* material = self.materialInUse();
    const Shader* shader = material ? material->shader() : nullptr;
    const u32 program = shader ? shader->program() : 0;
    const char* const* list = kind == Ribbon ? RibbonUniforms : ParticleUniforms;
    for (int i = 0; i < SlotCount; ++i)
        uniforms[size_t(i)] = (program && list[i]) ? RenderTarget::getUniformLocation(program, list[i]) : -1;
    GpuEffects::setMaterialValue(material, "u_noiseTextureDim", noiseTextureSize);
    GpuEffects::setMaterialValue(material, "u_forceGridTextureDim", forceGridTextureSize);
    // A sampler uniform takes the number of a texture unit, not the name of a texture.
    GpuEffects::setMaterialValue(material, "s_tex1", i32(1));
    GpuEffects::setMaterialValue(material, "s_tex2", i32(2));
    if (const ForceGrid* grid = ForceGridTexture::levelGrid()) {
        GpuEffects::setMaterialValue(material, "u_forceGridCellsize", grid->cellSize());
        // The grid's own offset without the node's position; onPreRender writes the same uniform
        // again with the position added.
        GpuEffects::setMaterialValue(material, "u_forceGridOffset",
                                     ForceGridTexture::gridOffset(*grid));
    }
}

// Builds the template on the first call after SceneLoaded and registers it on each call that
// passes the tests below. If a builder returns no vertices, the next frame tries again.
void WindStreamsDrawing::update(RenderBase2D& self, float safeFrame)
{
    RenderMask::setMaskValue(self.renderInfo().mask, RenderMask::Primitive, 5);
    // The template is built once; later changes of the count or depth do not reach it.
    if (self.initStage() >= InitStage::SceneLoaded && vertices.empty()) {
        const float z = Layer::depth(&self);
        if (kind == Ribbon) {
            // By the 2n + 1 rule, the default of 20 control points gives 41 vertices.
            const GpuWindStreamsConfigurator* config = configurator(self);
            vertices = WindStreamTemplates::ribbon(config ? i32(config->controlPointCount()) : 0, z);
        } else {
            vertices = WindStreamTemplates::triangle(z);
        }
    }
    // The size test demands at least one triangle and also guards vertices[0] against an empty
    // vector. Instancing is required because a single template stands for all the streams.
    if (self.isInCameraMask(safeFrame) != 0 && self.visible() && vertices.size() >= 3 &&
        GpuEffects::instancingAvailable())
        Singleton<RenderManager>::instance()->registerFace(RenderManager::AllCameras, self.renderInfo(),
                                                           &vertices[0].x, u32(vertices.size()));
}

void WindStreamsDrawing::onPreRender(RenderBase2D& self, float forceGridT)
{
    const GpuWindStreamsSimulation* sim = simulation(self);
    // The simulation swaps its indices at the start of a pass, so afterwards this index names the
    // texture the pass read, not the one it wrote.
    const u8 i = sim ? sim->readIndex() : 0;
    const GpuWindStreamsConfigurator* config = configurator(self);
    if (const ForceGrid* grid = ForceGridTexture::levelGrid()) {
        // The owner's position is read at each draw, so the lookup into the wind grid follows a
        // node that moves.
        const V2f offset = ForceGridTexture::gridOffset(*grid) +
                           (self.owner() ? self.owner()->position() : V2f(0.0f));
        RenderTarget::setUniform2f(uniforms[ForceGridOffset], offset.x, offset.y);
    }
    RenderTarget::setUniform1f(uniforms[ForceGridT], forceGridT);
    // Without a clock the time step is 0.
    RenderTarget::setUniform1f(uniforms[Dt], Singleton<GameClock>::exists() ? float(the<GameClock>()->dt()) : 0.0f);
    // A program keeps its uniform values between draws, so without a configurator these stay as
    // they were.
    if (config) {
        if (kind == Ribbon) {
            RenderTarget::setUniform1f(uniforms[Slot5], float(config->controlPointCount()));
            RenderTarget::setUniform1f(uniforms[Slot6], config->velocityFactor);
            RenderTarget::setUniform1f(uniforms[Slot7], config->stretchFactor);
            RenderTarget::setUniform2f(uniforms[Slot8], config->windRange.x, config->windRange.y);
            RenderTarget::setUniform1f(uniforms[Slot9], config->streamWidth);
            RenderTarget::setUniform1f(uniforms[Slot10], config->fadeFactor);
        } else {
            RenderTarget::setUniform1f(uniforms[Slot5], config->velocityFactor);
            RenderTarget::setUniform2f(uniforms[Slot6], config->windRange.x, config->windRange.y);
            RenderTarget::setUniform1f(uniforms[Slot7], config->fadeFactor);
            RenderTarget::setUniform1f(uniforms[Slot8], config->particleScale);
        }
    }
    // Nothing else here writes the state texture's size, so its location is handed over along with
    // the index.
    linked.bindForDraw(i, uniforms[StateTextureDim]);
    // Blending is global OpenGL state, and the simulation's pass switches it off while it runs.
    glEnable(GL_BLEND);
}

// The state texture must not stay bound: the simulation renders into it in a later pass, and
// sampling a texture that is also the render target is undefined in OpenGL.
void WindStreamsDrawing::onPostRender()
{
    LinkedTextures::unbind();
}

// ---- The components

template <WindStreamsDrawing::Kind K, ComponentClassName Name>
void GpuWindStreamsDrawing<K, Name>::declareProperties(ComponentProperties<GpuWindStreamsDrawing>& p)
{
    using C = GpuWindStreamsDrawing;
    p.ro("forceGridTextureSize", &C::forceGridTextureSize, "readonly");
    p.field("forceGridT", &C::forceGridT, &Def::forceGridT);
    p.field("safeFrame", &C::safeFrame, &Def::safeFrame);
    // The "template" keyword is needed because the type of p depends on K and Name; without it the
    // "<" would be parsed as less-than.
    p.template accessor<PropertyType::Symbol>("linkedTextures", &C::linkedTextures, &C::setLinkedTextures,
                                              &Def::linkedTextures);
}

template <WindStreamsDrawing::Kind K, ComponentClassName Name>
void GpuWindStreamsDrawing<K, Name>::init(void* data, InitStage::Enum stage)
{
    // The wind texture is bound before the switch below because sceneLoaded() passes its size on
    // to the material. Without a grid or texture the size stays zero.
    if (stage == InitStage::SceneLoaded) {
        logger.logFormat("need to load forceGrid texture the first time!");
        if (ForceGridTexture::levelGrid() && ForceGridTexture::acquire(this))
            m_drawing.forceGridTexture = bindWindTexture(m_drawing.forceGridTextureSize);
    }
    // The base goes first, so the work in the switch builds on a base that has already handled the
    // stage.
    RenderBase2D::init(data, stage);
    switch (stage) {
    case InitStage::Allocated: {
        const Def defaults;
        forceGridT = defaults.forceGridT;
        safeFrame = defaults.safeFrame;
        m_drawing.reset();
        break;
    }
    case InitStage::Created: m_drawing.created(*this); break;
    case InitStage::SceneLoaded: m_drawing.sceneLoaded(*this); break;
    default: break;
    }
}

template <WindStreamsDrawing::Kind K, ComponentClassName Name>
void GpuWindStreamsDrawing<K, Name>::deInit()
{
    Component::deInit();
}

template <WindStreamsDrawing::Kind K, ComponentClassName Name>
void GpuWindStreamsDrawing<K, Name>::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::FrameDraw)
        m_drawing.update(*this, safeFrame);
}

// The member templates are defined in this source file alone, and the header declares both
// instantiations extern. A further mode needs a line in each place, or it will not link.
template class GpuWindStreamsDrawing<WindStreamsDrawing::Ribbon, "GpuWindStreamsDraw">;
template class GpuWindStreamsDrawing<WindStreamsDrawing::Particle, "GpuWindStreamsParticleDraw">;

KRN_REGISTER_COMPONENT(GpuWindStreamsDraw)
KRN_REGISTER_COMPONENT(GpuWindStreamsParticleDraw)

} // namespace KRN
