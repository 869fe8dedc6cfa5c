/*
 * Places stateless particles along a path on the same node, either live in the shader or baked
 * once into a triangle soup. For live drawing it adds the path points and flags to the uniforms of
 * the base class. For static systems, LevelStarted computes each particle on the CPU from the same
 * parameters and the noise image, appends the triangles to the soup and switches the system off.
 * If a condition for baking fails before a soup is chosen, the handle stays null and instanced
 * drawing goes on.
 */
#include "components/particlesystems/GpuParticleSystemOnPath.h"

#include "components/geometry/Path.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/rendering/PathEdits.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/SceneManager.h"
#include "graphics/RenderManager.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(GpuParticleSystemOnPath)

void GpuParticleSystemOnPath::declareProperties(ComponentProperties<GpuParticleSystemOnPath>& p)
{
    p.field("spawnInArea", &GpuParticleSystemOnPath::spawnInArea, &Def::spawnInArea);
    p.field("staticParticles", &GpuParticleSystemOnPath::staticParticles, &Def::staticParticles);
}

// The base runs first at each stage. Its SceneLoaded step calls the virtual initMaterial, so the
// path uniforms are looked up there as well.
void GpuParticleSystemOnPath::init(void* data, InitStage::Enum stage)
{
    GpuParticleSystem::init(data, stage);
    switch (stage) {
    case InitStage::Allocated: {
        const Def defaults;
        spawnInArea = defaults.spawnInArea;
        staticParticles = defaults.staticParticles;
        m_path = m_bakedSoup = PoolHandle();
        m_pathPoints = m_numPathPoints = m_closed = m_spawnInArea = m_pathCenter = -1;
        break;
    }
    case InitStage::Created: {
        // Replaces whatever material was configured, including one the base has just accepted.
        setMaterial(FixedSymbolize("psStatelessPath"));
        m_path = PoolHandle();
        Node* node = owner();
        if (!node)
            break;
        // The path of this component's name, else the last path; an unnamed
        // component takes the first.
        Path* chosen = nullptr;
        for (Component* c : node->components()) {
            Path* p = dynamic_cast<Path*>(c);
            if (!p)
                continue;
            if (name().empty()) {
                chosen = p;
                break;
            }
            // Kept as a fallback even when the name differs. With paths a, b and c, a component
            // named b stops at b, while one named x ends with c.
            chosen = p;
            if (p->name() == name())
                break;
        }
        if (chosen)
            m_path = chosen->handle;
        break;
    }
    case InitStage::LevelStarted:
        // Baking again would append the same particles to the soup a second time.
        if (baked())
            break; // a node may run a stage again
        m_bakedSoup = PoolHandle();
        if (Singleton<SceneManager>::instance()->sceneState() <= SceneManager::SceneStarting)
            pushDataToSoup();
        break;
    default:
        break;
    }
}

// The static cast relies on init storing only handles of components that passed the dynamic cast
// to Path.
Path* GpuParticleSystemOnPath::path() const { return static_cast<Path*>(boundComponent(m_path, owner())); }

Node* GpuParticleSystemOnPath::bakedSoupNode() const { return m_bakedSoup.isNull() ? nullptr : Node::get(m_bakedSoup); }

void GpuParticleSystemOnPath::initMaterial()
{
    GpuParticleSystem::initMaterial();
    Material* material = effectMaterial();
    m_pathPoints = GpuEffects::uniformLocation(material, "u_pathPoints");
    m_numPathPoints = GpuEffects::uniformLocation(material, "u_numPathPoints");
    m_closed = GpuEffects::uniformLocation(material, "u_closed");
    m_spawnInArea = GpuEffects::uniformLocation(material, "u_spawnInArea");
    m_pathCenter = GpuEffects::uniformLocation(material, "u_pathCenter");
    // The material starts with no points; onPreRender writes the real count once a path is bound.
    GpuEffects::setMaterialValue(material, "u_numPathPoints", int32_t(0));
}

void GpuParticleSystemOnPath::onPreRender()
{
    GpuParticleSystem::onPreRender();
    const Path* bound = path();
    if (!bound)
        return;
    Shader::setParameter(m_pathPoints, bound->points);
    Shader::setParameter(m_numPathPoints, int32_t(bound->points.size()));
    Shader::setParameter(m_closed, int32_t(bound->closed ? 1 : 0));
    Shader::setParameter(m_spawnInArea, int32_t(spawnInArea ? 1 : 0));
    Shader::setParameter(m_pathCenter, bound->center());
}

void GpuParticleSystemOnPath::update(UpdateStage::Enum stage)
{
    // The soup already holds these particles, so drawing them here would show them twice.
    if (baked())
        return;
    GpuParticleSystem::update(stage);
}

// Bakes only opaque, visible, static systems up to the Front layer while the soup is being filled.
void GpuParticleSystemOnPath::pushDataToSoup()
{
    Node* node = owner();
    if (!staticParticles || !persistent() || !Singleton<RenderManager>::instance()->renderToSoup() || !node ||
        node->effectiveLayer() > Layer::Front || node->blendable() || !visible())
        return;
    // The CPU reads the noise image; without it the system draws itself.
    const Texture* noise = noiseTexture();
    if (!noise || !noise->bitmap() || noise->numChannels() < 4 || noise->width() == 0 || noise->height() == 0)
        return;
    // Multiplied in 64 bits so that a large count cannot wrap below the limit. With the 3-vertex
    // default shape, 349525 particles give 1048575 vertices and fit, while one more gives 1048578
    // and does not.
    const u64 vertices = u64(instanceCount()) * shapeVertices().size();
    if (vertices > MaxBakedVertices) {
        const std::string text = std::to_string(instanceCount()) + " particles of " +
                                 std::to_string(shapeVertices().size()) + " vertices are more than " +
                                 std::to_string(MaxBakedVertices) + " vertices to bake; the system draws itself";
        KRN_LOG("* GpuParticleSystemOnPath: %s", text.c_str());
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
        return;
    }
    TriangleSoupRenderer* soup = TriangleSoupRenderer::getSoupRenderer(node);
    Node* host = soup ? soup->owner() : nullptr;
    if (!host)
        return;
    m_bakedSoup = host->handle;
    for (unsigned int i = 0; i < instanceCount(); ++i)
        pushParticleToSoup(i, soup);
    // The whole node is switched off only if it has no children, few components, and does not
    // itself hold the soup, which would vanish with it. Otherwise only this component stops.
    if (host != node && node->components().size() <= 3 && node->children().empty())
        node->setActive(false);
    else
        setActive(false);
}

void GpuParticleSystemOnPath::pushParticleToSoup(unsigned int i, TriangleSoupRenderer* soup)
{
    const Path* bound = path();
    const Texture* noise = noiseTexture();
    Node* node = owner();
    Node* host = soup ? soup->owner() : nullptr;
    if (!bound || bound->points.size() < 2 || !noise || !noise->bitmap() || !node || !host)
        return;
    const u32 n = u32(bound->points.size());

    // The texel nearest-neighbour sampling picks for particle i; rows past
    // the image read its last row.
    const u32 width = noise->width(), height = noise->height();
    const float w = float(width);
    const float fi = float(i);
    // The column is i modulo the width, while the row is rounded to the nearest. For a width of
    // 64, particle 100 reads column 36 and, as 100 / 64 + 0.5 is 2.06, row 2 if the image has it.
    const u32 x = std::min(u32(std::floor((fi - std::floor(fi / w) * w) + 0.5f)), width - 1);
    const u32 y = std::min(u32(std::floor(fi / w + 0.5f)), height - 1);
    const uint8_t* texel = noise->bitmap() + (size_t(y) * width + x) * noise->numChannels();
    // Dividing by 256 keeps each value below 1, so the upper end of a range is approached but not
    // reached.
    const float n0 = texel[0] / 256.0f, n1 = texel[1] / 256.0f, n2 = texel[2] / 256.0f, n3 = texel[3] / 256.0f;

    const u32 segments = bound->closed ? n : n - 1;
    const u32 k = i % segments;
    // Particles take the segments in turn while t runs from 0 for the first to 1 for the last.
    // With 5 particles on an open path of 3 points, particle 3 lies on segment 1 at t = 0.75. A
    // single particle gets t = 0, avoiding a division by zero.
    const float t = instanceCount() < 2 ? fi : fi / float(instanceCount() - 1);
    // The modulo joins the last segment of a closed path back to point 0.
    const V2f a = bound->getPoint(int(k % n)), b = bound->getPoint(int((k + 1) % n));
    V2f p = a + t * (b - a);
    if (spawnInArea) {
        const V2f c = bound->center();
        // Pulls the point towards the centre: noise 0 puts it on the centre, 0.5 halfway.
        p = c + n3 * (p - c);
    }
    // The arguments are x before y, so the angle is measured from the y axis. Together with the
    // rotation below, this turns the shape's y axis to point away from the origin.
    float angle = centrifugal ? std::atan2(p.x, p.y) : 0.0f;
    angle += angularRangeRad.x + n2 * (angularRangeRad.y - angularRangeRad.x);
    const float e = excentricityRange.x + n1 * (excentricityRange.y - excentricityRange.x);
    const float s = scaleRange.x + n2 * (scaleRange.y - scaleRange.x);
    Color4f colour = blendColor();
    // Without this test a variation of 0 would turn the particle black. Alpha is left unchanged.
    if (colorVariation > 0.0f) {
        const float f = (n0 + n1 + n2) / 3.0f * colorVariation;
        colour.r *= f;
        colour.g *= f;
        colour.b *= f;
    }
    const float ca = std::cos(angle), sa = std::sin(angle);
    for (const V3f& v : shapeVertices()) {
        // The offset is added before rotation and scaling, so it turns and grows with the
        // particle.
        const float vx = v.x + e;
        const V2f local(s * (ca * vx + sa * v.y) + p.x, s * (-sa * vx + ca * v.y) + p.y);
        // Goes through world space because the soup may sit on another node; the depth is passed
        // on as it is.
        soup->addVertex(host->globalToLocal(node->localToGlobal(local)), v.z, colour);
    }
}

} // namespace KRN
