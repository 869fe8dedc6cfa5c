/*
 * Draws a stateless particle effect by handing one small triangle list to the render manager and
 * letting the shader place each instance. Loading runs through init: defaults first, then the
 * choice of persistent geometry, the material check, and finally texture, mask, uniform locations
 * and shape. After that, update submits the shape for each frame in which the system can be drawn,
 * and onPreRender writes the current parameters for that draw. The spawn time and the instance
 * count in the render info are the only effect state kept between frames, so a restart is nothing
 * more than a new spawn time.
 */
#include "components/particlesystems/GpuParticleSystem.h"

#include "components/geometry/Path.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/rendering/PathEdits.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneManager.h"
#include "graphics/Camera2D.h"
#include "graphics/Material.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"

#include <GL/glew.h>

#include <cstring>

namespace KRN {

KRN_REGISTER_COMPONENT(GpuParticleSystem)

const char* const GpuParticleSystem::UniformNames[UniformCount] = {
    "u_angularVelocityRangeRad", "u_duration",       "u_emissionRate",   "u_excentricityRange",
    "u_force",                   "u_lifetimeRange",  "u_mass",           "u_scaleRange",
    "u_targetScaleRange",        "u_spawnPosRange",  "u_spawnTime",      "u_velocityRange",
    "u_particlesInSystem",       "u_angularRangeRad", "u_centrifugal",   "u_colorVariation",
    "u_fadeOut",                 "u_reverse",
};

namespace {

// The spawn times set at load, on activation and by reset all come from this one clock.
float gameTime() { return the<GameClock>()->currentTime(); }

} // namespace

void GpuParticleSystem::declareProperties(ComponentProperties<GpuParticleSystem>& p)
{
    p.accessor("shapeNode", &GpuParticleSystem::shapeNode, &GpuParticleSystem::setShapeNode, &Def::shapeNode);
    p.accessor("instanceCount", &GpuParticleSystem::instanceCount, &GpuParticleSystem::setInstanceCount,
               &Def::instanceCount);
    p.field("safeFrame", &GpuParticleSystem::safeFrame, &Def::safeFrame);
    p.field("angularRangeRad", &GpuParticleSystem::angularRangeRad, &Def::angularRangeRad);
    p.field("angularVelocityRangeRad", &GpuParticleSystem::angularVelocityRangeRad, &Def::angularVelocityRangeRad);
    p.field("duration", &GpuParticleSystem::duration, &Def::duration);
    // The setter stores the rate as given; the lower bound of 0 stands only in the option string.
    p.accessor("emissionRate", &GpuParticleSystem::emissionRate, &GpuParticleSystem::setSavedEmissionRate,
               &Def::emissionRate, "min=0 step=0.01");
    p.field("excentricityRange", &GpuParticleSystem::excentricityRange, &Def::excentricityRange);
    p.field("force", &GpuParticleSystem::force, &Def::force);
    p.field("lifetimeRange", &GpuParticleSystem::lifetimeRange, &Def::lifetimeRange);
    p.field("mass", &GpuParticleSystem::mass, &Def::mass);
    p.field("scaleRange", &GpuParticleSystem::scaleRange, &Def::scaleRange);
    p.field("targetScaleRange", &GpuParticleSystem::targetScaleRange, &Def::targetScaleRange);
    p.field("velocityRange", &GpuParticleSystem::velocityRange, &Def::velocityRange);
    p.field("centrifugal", &GpuParticleSystem::centrifugal, &Def::centrifugal);
    p.field("colorVariation", &GpuParticleSystem::colorVariation, &Def::colorVariation);
    p.field("fadeOut", &GpuParticleSystem::fadeOut, &Def::fadeOut);
    p.field("reverse", &GpuParticleSystem::reverse, &Def::reverse);
    p.callback("reset", &GpuParticleSystem::reset).unsaved();
}

// Compares the whole name and is case-sensitive, so a new material has to be added to this list or
// init replaces it at Created.
bool GpuParticleSystem::allowedMaterial(Symbol name)
{
    static const char* const allowed[] = {"psStateless",     "psStatelessOverlay", "psStatelessPath",
                                          "psStatelessPathOverlay", "psStatelessFG", "psStatelessExt",
                                          "psStatelessExtOverlay",  "psWindStreamsSimulationMaterial"};
    for (const char* a : allowed)
        if (std::strcmp(name.c_str(), a) == 0)
            return true;
    return false;
}

// Looks the texture up on each call and does not load it, so callers must handle null.
Texture* GpuParticleSystem::noiseTexture() const
{
    return Singleton<TextureManager>::instance()->getIfLoaded(FindFixedSymbol("noise"));
}

void GpuParticleSystem::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    switch (stage) {
    case InitStage::Allocated: {
        const Def defaults;
        safeFrame = defaults.safeFrame;
        angularRangeRad = defaults.angularRangeRad;
        angularVelocityRangeRad = defaults.angularVelocityRangeRad;
        duration = defaults.duration;
        excentricityRange = defaults.excentricityRange;
        force = defaults.force;
        lifetimeRange = defaults.lifetimeRange;
        mass = defaults.mass;
        scaleRange = defaults.scaleRange;
        targetScaleRange = defaults.targetScaleRange;
        velocityRange = defaults.velocityRange;
        centrifugal = defaults.centrifugal;
        colorVariation = defaults.colorVariation;
        fadeOut = defaults.fadeOut;
        reverse = defaults.reverse;
        m_emissionRate = defaults.emissionRate;
        // Written straight into the base's render info, so the limit check of setInstanceCount
        // does not run for the default.
        m_renderInfo.instanceCount = defaults.instanceCount;
        m_spawnTime = 0.0f;
        m_noiseTextureSize = V2f(0.0f);
        m_persistent = false;
        m_subscribed = false;
        m_persistentFace = 0;
        m_locations.fill(-1);
        m_shapeNode = Symbol();
        m_shape.clear();
        // Zero keeps update from drawing until sceneLoaded has found the noise texture.
        m_noiseGl = 0;
        break;
    }
    case InitStage::DefApplied:
        // The shape becomes persistent only if the Def is applied no later than SceneStarting
        // while the render manager fills the soup. A system created afterwards submits its
        // vertices every frame instead.
        m_persistent = Singleton<SceneManager>::instance()->sceneState() > SceneManager::SceneStarting
                           ? false
                           : Singleton<RenderManager>::instance()->renderToSoup();
        break;
    case InitStage::Created:
        if (!allowedMaterial(material()))
            setMaterial(FixedSymbolize("psStateless"));
        break;
    case InitStage::SceneLoaded:
        sceneLoaded();
        break;
    default:
        break;
    }
}

// The order matters. The noise size must be known before initMaterial writes it to the material,
// the Persistent bit must be in the mask before registerMask, and the render info must be complete
// before updateShapeNode, which may register a persistent face with it.
void GpuParticleSystem::sceneLoaded()
{
    // A missing noise texture would stop the program with a lookup that has
    // no default: the effect stays inert instead and says so once.
    Texture* noise = GpuEffects::requiredTexture("noise", this);
    if (noise) {
        RenderMask::setTexture(m_renderInfo.mask, noise->glTexture());
        m_renderInfo.setTexture(noise->glTexture());
        m_noiseGl = noise->glTexture();
        m_noiseTextureSize = V2f(float(noise->width()), float(noise->height()));
    }
    setPrimitive(4);
    if (m_persistent)
        RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Persistent, 1);
    registerMask();
    m_renderInfo.owner = this;
    m_spawnTime = gameTime();
    initMaterial();
    updateShapeNode();
    // SceneLoaded can run more than once for a component; the flag keeps it from following path
    // edits twice.
    if (!m_subscribed) {
        m_subscribed = true;
        followPathEdits<GpuParticleSystem, &GpuParticleSystem::onPathChanged>(this);
    }
}

// Virtual, so a derived class can add its own uniforms when sceneLoaded calls it. The locations
// are stored by Uniform value, which means UniformNames and the enum must keep the same order; a
// name inserted in only one of them would send values to the wrong uniforms.
void GpuParticleSystem::initMaterial()
{
    Material* material = materialInUse();
    GpuEffects::setMaterialValue(material, "u_noiseTextureDim", m_noiseTextureSize);
    for (u32 i = 0; i < UniformCount; ++i)
        m_locations[i] = GpuEffects::uniformLocation(material, UniformNames[i]);
}

void GpuParticleSystem::setActive(bool active)
{
    Component::setActive(active);
    // Switching off leaves the spawn time alone; only switching on restarts the effect.
    if (active)
        m_spawnTime = gameTime();
}

void GpuParticleSystem::reset() { m_spawnTime = gameTime(); }

void GpuParticleSystem::setInstanceCount(u32 count)
{
    m_renderInfo.instanceCount = u32(GpuEffects::boundedCount(count, GpuEffects::MaxInstances, this, "instanceCount"));
}

void GpuParticleSystem::setShapeNode(Symbol name)
{
    m_shapeNode = name;
    updateShapeNode();
}

void GpuParticleSystem::onPathChanged(void*) { updateShapeNode(); }

// Rebuilds the triangle list of one particle from the path on the shape node, or from a default
// triangle when there is no such node or path. A path that yields no convex pieces leaves the list
// empty, and update then draws nothing.
void GpuParticleSystem::updateShapeNode()
{
    // Setters called during loading only store the name; the shape is first built from
    // sceneLoaded.
    if (initStage() < InitStage::SceneLoaded)
        return;
    // Once the scene has started, a persistent face stays as uploaded, so the CPU copy must not
    // change either.
    if (m_persistent && Singleton<SceneManager>::instance()->sceneState() > SceneManager::SceneStarting)
        return;
    m_shape.clear();
    const float z = Layer::depth(this);
    Node* node = owner();
    Node* shapeNode = (!m_shapeNode.empty() && node) ? Node::find(node, m_shapeNode) : nullptr;
    const Path* path = shapeNode ? shapeNode->getComponent<Path>() : nullptr;
    if (path) {
        std::vector<b2Polygon> pieces;
        path->getConvexPolygons(pieces, MaxShapePieces);
        // Each convex piece becomes a triangle fan around its vertex 0. Five vertices give
        // (0,1,2), (0,2,3) and (0,3,4), so 9 entries in the list; a piece with fewer than three
        // vertices adds none.
        for (const b2Polygon& piece : pieces)
            for (int k = 2; k < piece.vertexCount; ++k)
                for (int v : {0, k - 1, k})
                    m_shape.emplace_back(piece.x[size_t(v)], piece.y[size_t(v)], z);
    } else {
        // One unit wide and high and centred on the origin, so scale values act directly as its
        // size.
        m_shape = {{-0.5f, -0.5f, z}, {0.5f, -0.5f, z}, {0.0f, 0.5f, z}};
    }
    // The emptiness check must come before taking the address of element 0.
    if (m_persistent && !m_shape.empty())
        m_persistentFace = Singleton<RenderManager>::instance()->registerFace(
            0, m_renderInfo, &m_shape[0].x, u32(m_shape.size()));
}

void GpuParticleSystem::update(UpdateStage::Enum)
{
    // Fewer than three vertices make no triangle, and this test also protects the access to
    // m_shape[0] below.
    if (!visible() || m_shape.size() < 3 || !m_noiseGl || isInCameraMask(safeFrame) == 0)
        return;
    if (!GpuEffects::instancingAvailable())
        return;
    RenderManager* manager = Singleton<RenderManager>::instance();
    // A persistent shape is already uploaded and is submitted by its face number; otherwise the
    // vertices are passed along again each frame.
    if (m_persistent)
        manager->registerWithCamera(RenderManager::AllCameras, FaceInfo(m_persistentFace, m_renderInfo));
    else
        manager->registerFace(RenderManager::AllCameras, m_renderInfo, &m_shape[0].x, u32(m_shape.size()));
}

// The parameters are read here at draw time, so changes to the public fields take effect at the
// next draw without any notification. The spawn area is centred on the node: a size of 4 by 2
// gives the range (-2, 2, -1, 1).
void GpuParticleSystem::onPreRender()
{
    const V2f half = size() * 0.5f;
    const int32_t* at = m_locations.data();
    Shader::setParameter(at[AngularVelocityRange], angularVelocityRangeRad);
    Shader::setParameter(at[Duration], duration);
    Shader::setParameter(at[EmissionRate], m_emissionRate);
    Shader::setParameter(at[ExcentricityRange], excentricityRange);
    Shader::setParameter(at[Force], force);
    Shader::setParameter(at[LifetimeRange], lifetimeRange);
    Shader::setParameter(at[Mass], mass);
    Shader::setParameter(at[ScaleRange], scaleRange);
    Shader::setParameter(at[TargetScaleRange], targetScaleRange);
    Shader::setParameter(at[SpawnPosRange], V4f(-half.x, half.x, -half.y, half.y));
    Shader::setParameter(at[SpawnTime], m_spawnTime);
    Shader::setParameter(at[VelocityRange], velocityRange);
    Shader::setParameter(at[ParticlesInSystem], float(m_renderInfo.instanceCount));
    Shader::setParameter(at[AngularRange], angularRangeRad);
    // Flags are sent as the integers 0 and 1.
    Shader::setParameter(at[Centrifugal], int32_t(centrifugal ? 1 : 0));
    Shader::setParameter(at[ColorVariation], colorVariation);
    Shader::setParameter(at[FadeOut], int32_t(fadeOut ? 1 : 0));
    Shader::setParameter(at[Reverse], int32_t(reverse ? 1 : 0));
    // Single noise texels, not blends of neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Both filter calls act on the texture bound to GL_TEXTURE_2D at this moment, and the setting
    // stays with that texture object after the draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

} // namespace KRN
