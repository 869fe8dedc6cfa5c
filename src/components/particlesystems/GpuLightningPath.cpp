/*
 * Draws lightning from the component's node to a target node as many instances of one flat strip,
 * which the shader shapes with a noise texture. SceneLoaded fetches the noise, looks up the
 * uniforms and builds the strip; update then registers the strip for drawing when all conditions
 * hold, and onPreRender writes the direction and counts. The strip runs from 0 to 1 along x and
 * knows nothing of the target, so moving either node changes just the uniform. Without the noise
 * texture m_ready stays false and nothing is registered.
 */
#include "components/particlesystems/GpuLightningPath.h"

#include "components/particlesystems/GpuEffects.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Material.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"

#include <cmath>
#include <cstring>

namespace KRN {

KRN_REGISTER_COMPONENT(GpuLightningPath)

void GpuLightningPath::declareProperties(ComponentProperties<GpuLightningPath>& p)
{
    p.accessor("target", &GpuLightningPath::target, static_cast<void (GpuLightningPath::*)(Symbol)>(&GpuLightningPath::setTarget),
               &Def::target);
    p.accessor("instanceCount", &GpuLightningPath::instanceCount, &GpuLightningPath::setInstanceCount,
               &Def::instanceCount);
    p.accessor("subdivisions", &GpuLightningPath::subdivisions, &GpuLightningPath::setSubdivisions,
               &Def::subdivisions);
    p.field("safeFrame", &GpuLightningPath::safeFrame, &Def::safeFrame);
    p.field("noiseTextureDim", &GpuLightningPath::noiseTextureDim, &Def::noiseTextureDim);
    p.callback("reset", &GpuLightningPath::reset).unsaved();
}

void GpuLightningPath::init(void* data, InitStage::Enum stage)
{
    // The base runs first at each stage, so the settings made below come after the base's own and
    // are not overwritten by it.
    RenderBase2D::init(data, stage);
    switch (stage) {
    case InitStage::Allocated: {
        const Def defaults;
        safeFrame = defaults.safeFrame;
        noiseTextureDim = defaults.noiseTextureDim;
        m_subdivisions = defaults.subdivisions;
        m_renderInfo.instanceCount = defaults.instanceCount;
        // GL ignores writes to location -1, so the uniforms are harmless until initMaterial has
        // found them.
        m_mainDir = m_subdivisionsLocation = m_instanceCountLocation = -1;
        m_target = Symbol();
        m_targetNode = PoolHandle();
        m_strip.clear();
        m_ready = false;
        break;
    }
    case InitStage::Created: {
        const Material* material = materialInUse();
        // A material already using the lightning shader is kept; with another shader or no
        // material the stock one is set.
        if (!material || std::strcmp(material->shaderName().c_str(), "lightningLinesShader") != 0)
            setMaterial(FixedSymbolize("lightningLinesMaterial"));
        break;
    }
    case InitStage::SceneLoaded: {
        // Without the noise texture the lightning stays off instead of stopping the program.
        Texture* noise = GpuEffects::requiredTexture("noise", this);
        if (noise) {
            m_renderInfo.setTexture(noise->glTexture());
            // The texture's real size replaces the property's value and must be known before
            // initMaterial passes it to the material.
            noiseTextureDim = V2f(float(noise->width()), float(noise->height()));
        }
        setPrimitive(4);
        // The bolts blend into what lies behind them.
        setTransparent(true);
        registerMask();
        m_renderInfo.owner = this;
        m_ready = noise != nullptr;
        initMaterial();
        updateVertexBuffer();
        break;
    }
    default:
        break;
    }
}

void GpuLightningPath::setActive(bool active) { Component::setActive(active); }

void GpuLightningPath::setInstanceCount(u32 count)
{
    // The count sits in the render info itself, so the registered face and the uniform in
    // onPreRender draw on the same number.
    m_renderInfo.instanceCount = u32(GpuEffects::boundedCount(count, GpuEffects::MaxInstances, this, "instanceCount"));
}

void GpuLightningPath::setSubdivisions(int32_t n)
{
    // Negative values pass and give an empty strip. The points change when updateVertexBuffer next
    // runs, while onPreRender sends the new number at once.
    m_subdivisions = int32_t(GpuEffects::boundedCount(n, MaxSubdivisions, this, "subdivisions"));
}

void GpuLightningPath::initMaterial()
{
    Material* material = materialInUse();
    GpuEffects::setMaterialValue(material, "u_noiseTextureDim", noiseTextureDim);
    m_mainDir = GpuEffects::uniformLocation(material, "u_mainDir");
    m_subdivisionsLocation = GpuEffects::uniformLocation(material, "u_subdivisions");
    m_instanceCountLocation = GpuEffects::uniformLocation(material, "u_instanceCount");
}

// The name is kept even if no such node exists. The lookup happens here and not at drawing, so a
// node created later is not picked up until the target is set again.
void GpuLightningPath::setTarget(Symbol name)
{
    m_target = name;
    Node* node = name.empty() ? nullptr : Node::find(name);
    m_targetNode = node ? node->handle : PoolHandle();
}

void GpuLightningPath::setTarget(Node* node)
{
    m_targetNode = node ? node->handle : PoolHandle();
    if (node)
        m_target = node->fullName();
}

// The node is held by handle and looked up at each use instead of through a stored pointer;
// callers have to accept null.
Node* GpuLightningPath::targetNode() const { return m_targetNode.isNull() ? nullptr : Node::get(m_targetNode); }

// Builds n + 1 pairs of points across the strip. For n = 4 the pairs stand at x = 0, 0.25, 0.5,
// 0.75 and 1, ten points in all; n = 0 gives a single pair, too few for update to draw.
void GpuLightningPath::updateVertexBuffer()
{
    if (initStage() < InitStage::SceneLoaded)
        return;
    m_strip.clear();
    const int32_t n = m_subdivisions;
    if (n < 0)
        return;
    const float z = Layer::depth(this);
    const float step = n > 0 ? 1.0f / float(n) : 0.0f;
    float x = 0.0f;
    for (int32_t i = 0; i <= n; ++i, x += step) {
        // Lower and upper edge alternate, the order in which neighbouring points of a triangle
        // strip form its triangles.
        m_strip.emplace_back(x, -0.5f, z);
        m_strip.emplace_back(x, 0.5f, z);
    }
}

// Packs the vector to the target in x and y and the unit normal in z and w. From (1, 2) to (4, 6)
// the vector is (3, 4) with length 5, so the result is (3, 4, -0.8, 0.6). On false `out` is left
// untouched.
bool GpuLightningPath::mainDir(V4f* out) const
{
    Node* own = owner();
    Node* target = targetNode();
    if (!own || !target)
        return false;
    const V2f o = own->transformation()[2];
    const V2f d = V2f(target->transformation()[2]) - o;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A target on the node gives no direction and no normal.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    *out = V4f(d.x, d.y, -d.y / length, d.x / length);
    return true;
}

void GpuLightningPath::update(UpdateStage::Enum)
{
    V4f dir;
    // mainDir serves here as a test that there is a usable target; the direction itself is worked
    // out again in onPreRender. Fewer than three points make no triangle.
    if (!m_ready || !visible() || m_strip.size() < 3 || isInCameraMask(safeFrame) == 0 || !mainDir(&dir))
        return;
    // Asked last, so the message about missing instancing appears when there is lightning to draw.
    if (!GpuEffects::instancingAvailable())
        return;
    setPrimitive(5);
    Singleton<RenderManager>::instance()->registerFace(RenderManager::AllCameras, m_renderInfo, &m_strip[0].x,
                                                       u32(m_strip.size()));
}

void GpuLightningPath::onPreRender()
{
    // The zeros matter: mainDir writes nothing when it fails, for instance if the target went away
    // after update, and the shader then gets a zero direction instead of stray values.
    V4f dir(0.0f);
    mainDir(&dir);
    Shader::setParameter(m_mainDir, dir);
    Shader::setParameter(m_subdivisionsLocation, m_subdivisions);
    Shader::setParameter(m_instanceCountLocation, float(m_renderInfo.instanceCount));
}

} // namespace KRN
