/*
 * Feeds the level's wind grid to two kinds of stateless GPU particles, which differ in the uniform
 * that carries their wind strength and in how they choose a material. Both hand the work to a
 * ForceGridLink, which gets the grid texture at SceneLoaded, looks up uniform locations and writes
 * the fixed values in initMaterial, then writes offset and strength before a draw. The order
 * matters: initMaterial copies the texture size that sceneLoaded stored, and onPreRender uses the
 * locations that initMaterial found. With no texture or no grid the strength goes out as 0 and the
 * particles still draw.
 */
#include "components/particlesystems/ForceGridParticles.h"

#include "components/particlesystems/ForceGridTexture.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/spatial/ForceGrid.h"
#include "core/Node.h"
#include "graphics/Material.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"

#include <GL/glew.h>

#include <cstring>

namespace KRN {

KRN_REGISTER_COMPONENT(GpuParticleSystemExt)
KRN_REGISTER_COMPONENT(GpuParticleSystemFG)

namespace {

// Where the grid's lower left corner lies seen from a point at `at`.
V2f gridOffset(const ForceGrid& grid, V2f at)
{
    // A grid of size 20 x 10 on a node at (5, 0), with `at` = (2, 1), gives (10 - 5 + 2, 5 - 0 +
    // 1) = (7, 6): the point measured from the lower left corner at (-5, -5). A grid without a
    // node counts as lying at the origin.
    const Node* node = grid.owner();
    const V2f position = node ? node->position() : V2f(0.0f);
    return grid.size() * 0.5f - position + at;
}

} // namespace

void ForceGridLink::reset() { *this = ForceGridLink(); }

void ForceGridLink::sceneLoaded(Component* who)
{
    // On null m_texture stays 0, which onPreRender takes as the sign to write zero strength.
    Texture* texture = ForceGridTexture::acquire(who);
    if (!texture)
        return;
    m_texture = texture->glTexture();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Clamping keeps a particle outside the grid from reading the wind of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // ForceGridTexture::build uploads level 0 alone, while GL's default minifying filter expects
    // mipmaps and would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Back to unit 0, so that later binds do not replace the wind texture on unit 1.
    glActiveTexture(GL_TEXTURE0);
    m_textureSize = V2f(float(texture->width()), float(texture->height()));
}

void ForceGridLink::initMaterial(Material* material, const char* ownUniform)
{
    // Both locations are looked up before the grid test, because onPreRender writes the strength
    // even when there is no grid.
    m_offsetLocation = GpuEffects::uniformLocation(material, "u_forceGridOffset");
    m_ownLocation = GpuEffects::uniformLocation(material, ownUniform);
    const ForceGrid* grid = ForceGridTexture::levelGrid();
    if (!grid)
        return;
    GpuEffects::setMaterialValue(material, "u_forceGridTextureDim", m_textureSize);
    GpuEffects::setMaterialValue(material, "u_forceGridCellsize", grid->cellSize());
    // A starting value for a drawer at the world origin; onPreRender overwrites it with the
    // system's own position.
    GpuEffects::setMaterialValue(material, "u_forceGridOffset", gridOffset(*grid, V2f(0.0f)));
    // A sampler uniform takes the index of the texture unit, here the unit sceneLoaded bound the
    // texture on.
    GpuEffects::setMaterialValue(material, "s_tex1", int32_t(1));
}

void ForceGridLink::onPreRender(const Node* system, float ownValue) const
{
    // The grid is looked up again at each call, so the offset follows a grid node or particle
    // system that has moved.
    const ForceGrid* grid = m_texture ? ForceGridTexture::levelGrid() : nullptr;
    if (!grid) {
        Shader::setParameter(m_ownLocation, 0.0f); // no wind
        return;
    }
    Shader::setParameter(m_offsetLocation, gridOffset(*grid, system ? system->position() : V2f(0.0f)));
    Shader::setParameter(m_ownLocation, ownValue);
}

// ---- GpuParticleSystemExt

void GpuParticleSystemExt::declareProperties(ComponentProperties<GpuParticleSystemExt>& p)
{
    p.ro("forceGridTextureSize", &GpuParticleSystemExt::forceGridTextureSize, "readonly=true");
    p.field("forceGridT", &GpuParticleSystemExt::forceGridT, &Def::forceGridT);
}

void GpuParticleSystemExt::init(void* data, InitStage::Enum stage)
{
    if (stage == InitStage::Allocated) {
        forceGridT = Def().forceGridT;
        m_link.reset();
    } else if (stage == InitStage::Created) {
        const Material* material = materialInUse();
        const Shader* shader = material ? material->shader() : nullptr;
        // A material that already uses the expected shader is kept, so a level can supply its own
        // variant; with any other shader, or none, the stock material replaces it.
        if (!shader || std::strcmp(material->shaderName().c_str(), "psStatelessExtShader") != 0)
            setMaterial(FixedSymbolize("psStatelessExt"));
    } else if (stage == InitStage::SceneLoaded) {
        // Runs ahead of the base's SceneLoaded work, so the texture and its size are in place
        // before the base goes on.
        m_link.sceneLoaded(this);
    }
    GpuParticleSystem::init(data, stage);
}

void GpuParticleSystemExt::initMaterial()
{
    GpuParticleSystem::initMaterial();
    m_link.initMaterial(effectMaterial(), "u_forceGridT");
}

void GpuParticleSystemExt::onPreRender()
{
    GpuParticleSystem::onPreRender();
    m_link.onPreRender(owner(), forceGridT);
}

// ---- GpuParticleSystemFG

void GpuParticleSystemFG::declareProperties(ComponentProperties<GpuParticleSystemFG>& p)
{
    p.ro("forceGridTextureSize", &GpuParticleSystemFG::forceGridTextureSize, "readonly=true");
    p.field("forceFactor", &GpuParticleSystemFG::forceFactor, &Def::forceFactor);
}

void GpuParticleSystemFG::init(void* data, InitStage::Enum stage)
{
    if (stage == InitStage::Allocated) {
        forceFactor = Def().forceFactor;
        m_link.reset();
    } else if (stage == InitStage::Created) {
        // Unlike GpuParticleSystemExt, this sets the material without looking at the one in use.
        setMaterial(FixedSymbolize("psStatelessFG"));
    } else if (stage == InitStage::SceneLoaded) {
        m_link.sceneLoaded(this);
    }
    GpuParticleSystem::init(data, stage);
}

void GpuParticleSystemFG::initMaterial()
{
    GpuParticleSystem::initMaterial();
    m_link.initMaterial(effectMaterial(), "u_forceFactor");
}

void GpuParticleSystemFG::onPreRender()
{
    GpuParticleSystem::onPreRender();
    m_link.onPreRender(owner(), forceFactor);
}

} // namespace KRN
