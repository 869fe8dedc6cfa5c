/*
 * Draws the smoke as one quad, alternating between two textures that a GpuFluidSimulation fills.
 * At SceneLoaded it binds the wind texture and collects material values and uniform locations; at
 * FrameDraw it builds the quad if needed and registers it with the cameras. Around the draw,
 * onPreRender flips m_readIndex, writes the per-draw uniforms and binds the texture to read, and
 * onPostRender unbinds. The textures are found through the base name in linkedTextures, so both
 * components must be given the same one.
 */
#include "components/fluid/GpuFluidDraw.h"

#include "components/fluid/GpuFluidSimulation.h"
#include "components/fluid/LinkedTextures.h"
#include "components/fluid/WindTexture.h"
#include "components/particlesystems/ForceGridTexture.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/spatial/ForceGrid.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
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

KRN_REGISTER_COMPONENT(GpuFluidDraw)

namespace {

// The uniforms written before each draw.
namespace DrawUniform {
// Each value indexes both DrawUniformNames and m_uniforms, so a new entry needs its name at the
// same position.
enum : int { ForceGridOffset, ForceGridT, StateTextureDim, Dt, AreaSize, Count };
}

const char* const DrawUniformNames[DrawUniform::Count] = {"u_forceGridOffset", "u_forceGridT", "u_stateTextureDim", "u_dt",
                                                "u_areaSize"};
// The header sizes m_uniforms with its own constant; this stops the build when the two counts
// differ.
static_assert(DrawUniform::Count == GpuFluidDraw::UniformSlots);

} // namespace

void GpuFluidDraw::declareProperties(ComponentProperties<GpuFluidDraw>& p)
{
    p.ro("forceGridTextureSize", &GpuFluidDraw::forceGridTextureSize, "readonly");
    p.field("forceGridT", &GpuFluidDraw::forceGridT, &Def::forceGridT);
    p.field("safeFrame", &GpuFluidDraw::safeFrame, &Def::safeFrame);
    p.accessor<PropertyType::Symbol>("linkedTextures", &GpuFluidDraw::linkedTextures,
                                     &GpuFluidDraw::setLinkedTextures, &Def::linkedTextures);
}

void GpuFluidDraw::init(void* data, InitStage::Enum stage)
{
    if (stage == InitStage::SceneLoaded) {
        m_readIndex = 1;
        logger.logFormat("need to load forceGrid texture the first time!");
        // The call also fills in m_forceGridTextureSize, which initMaterial uploads later in this
        // same stage, so it has to come first.
        m_forceGridTexture = bindWindTexture(m_forceGridTextureSize);
    }
    RenderBase2D::init(data, stage);
    switch (stage) {
    case InitStage::Allocated: {
        // Puts the members back to their starting values, so nothing from an earlier use of the
        // instance carries over.
        const Def defaults;
        forceGridT = defaults.forceGridT;
        safeFrame = defaults.safeFrame;
        m_noiseTextureSize = m_forceGridTextureSize = V2f(0.0f);
        m_forceGridTexture = 0;
        m_uniforms.fill(-1);
        m_vertices.clear();
        m_linked.forget();
        m_readIndex = 1;
        break;
    }
    case InitStage::Created: {
        const Material* material = materialInUse();
        const Shader* shader = material ? material->shader() : nullptr;
        // A material set for the node is kept only if it uses this shader; any other, or none, is
        // replaced.
        if (!shader || std::string(shader->name().c_str()) != "psFluidDrawShader")
            setMaterial(FixedSymbolize("psFluidDrawMaterial"));
        // The quad has positions and nothing else, so the mask must promise neither texture
        // coordinates nor colours.
        RenderMask::setUseTexCoords(m_renderInfo.mask, false);
        RenderMask::setUseVertexColors(m_renderInfo.mask, false);
        registerMask();
        break;
    }
    case InitStage::SceneLoaded: {
        // Without a loaded noise texture m_noiseTextureSize stays zero, and that zero is what the
        // material receives.
        if (Texture* noise = the<TextureManager>()->getIfLoaded(FixedSymbolize("noise"))) {
            RenderMask::setTexture(m_renderInfo.mask, noise->glTexture());
            m_noiseTextureSize = V2f(float(noise->width()), float(noise->height()));
        }
        setPrimitive(4);
        // The smoke blends into what lies behind it: the transparent pass,
        // whatever the blend colour's alpha.
        setTransparent(true);
        m_renderInfo.owner = this;
        initMaterial();
        break;
    }
    default: break;
    }
}

void GpuFluidDraw::deInit() { Component::deInit(); }

void GpuFluidDraw::initMaterial()
{
    Material* material = materialInUse();
    const Shader* shader = material ? material->shader() : nullptr;
    const u32 program = shader ? shader->program() : 0;
    // GL ignores a uniform write to location -1, so a missing program or an unused uniform needs
    // no test at most of the writes.
    for (int i = 0; i < DrawUniform::Count; ++i)
        m_uniforms[size_t(i)] = program ? RenderTarget::getUniformLocation(program, DrawUniformNames[i]) : -1;
    GpuEffects::setMaterialValue(material, "u_noiseTextureDim", m_noiseTextureSize);
    GpuEffects::setMaterialValue(material, "u_forceGridTextureDim", m_forceGridTextureSize);
    GpuEffects::setMaterialValue(material, "s_tex1", i32(1));
    GpuEffects::setMaterialValue(material, "s_tex2", i32(2));
    if (const ForceGrid* grid = ForceGridTexture::levelGrid()) {
        GpuEffects::setMaterialValue(material, "u_forceGridCellsize", grid->cellSize());
        // Only a starting value: onPreRender writes the same uniform again with the owner's
        // position added.
        GpuEffects::setMaterialValue(material, "u_forceGridOffset", ForceGridTexture::gridOffset(*grid));
    }
}

void GpuFluidDraw::updateVertexBuffer()
{
    // Built once, at the first draw stage: a quad over the simulation's area.
    if (initStage() < InitStage::SceneLoaded || !m_vertices.empty())
        return;
    const GpuFluidSimulation* simulation = owner() ? owner()->getComponent<GpuFluidSimulation>() : nullptr;
    // Half extents around the node's middle: an area of 8 by 6 gives corners from (-4, -3) to (4,
    // 3). As the quad is kept, a later change of size does not reach it.
    const V2f half = (simulation ? simulation->size() : size()) * 0.5f;
    const float z = Layer::depth(this);
    m_vertices = {V3f(-half.x, -half.y, z), V3f(-half.x, half.y, z), V3f(half.x, -half.y, z),
                  V3f(half.x, half.y, z)};
}

void GpuFluidDraw::update(UpdateStage::Enum stage)
{
    if (stage != UpdateStage::FrameDraw)
        return;
    // Replaces the primitive chosen at SceneLoaded before the face is registered.
    setPrimitive(5);
    updateVertexBuffer();
    if (isInCameraMask(safeFrame) != 0 && visible() && m_vertices.size() >= 3)
        the<RenderManager>()->registerFace(RenderManager::AllCameras, m_renderInfo, &m_vertices[0].x, u32(m_vertices.size()));
}

void GpuFluidDraw::onPreRender()
{
    // The index starts at 1, so the first draw reads texture 0, the second 1 and the third 0
    // again. It flips per call and not per frame, so several draws within one frame alternate too.
    m_readIndex = u8(1 - m_readIndex);
    if (const ForceGrid* grid = ForceGridTexture::levelGrid()) {
        const V2f offset = ForceGridTexture::gridOffset(*grid) + (owner() ? owner()->position() : V2f(0.0f));
        RenderTarget::setUniform2f(m_uniforms[DrawUniform::ForceGridOffset], offset.x, offset.y);
    }
    RenderTarget::setUniform1f(m_uniforms[DrawUniform::ForceGridT], forceGridT);
    RenderTarget::setUniform1f(m_uniforms[DrawUniform::Dt],
                               Singleton<GameClock>::exists() ? float(the<GameClock>()->dt()) : 0.0f);
    if (m_uniforms[DrawUniform::AreaSize] >= 0 && m_vertices.size() >= 4) {
        // The last corner is (half.x, half.y), so doubling it gives the full area: (4, 3) becomes
        // (8, 6).
        const V3f& corner = m_vertices[3];
        RenderTarget::setUniform2f(m_uniforms[DrawUniform::AreaSize], 2.0f * corner.x, 2.0f * corner.y);
    }

    m_linked.bindForDraw(m_readIndex, m_uniforms[DrawUniform::StateTextureDim]);
    glEnable(GL_BLEND);
}

void GpuFluidDraw::onPostRender()
{
    LinkedTextures::unbind();
}

} // namespace KRN
