#pragma once

#include "components/rendering/RenderBase2D.h"

#include <array>
#include <vector>

namespace KRN {

class Texture;

// A particle effect without particle state: the CPU keeps the parameters,
// the shader computes every particle from its instance number, the time
// since the effect (re)started and the texture "noise". Per frame one face,
// the shape of one particle, is drawn instanced "instanceCount" times; its
// uniforms are written right before the draw.
//
// The shape is the default triangle or the convex pieces of the path on
// "shapeNode", rebuilt only when the own node sends "pathChanged" or
// "depthChanged" (or when shapeNode or a Def is applied). While a level
// bakes static geometry the shape is uploaded once as persistent data.
//
// Without the loaded texture "noise" or without instanced drawing the effect
// stays inert and says so once.
class GpuParticleSystem : public RenderBase2D {
    KRN_COMPONENT(GpuParticleSystem, RenderBase2D, UpdateStage::FrameDraw)
public:
    static constexpr u32 MaxShapePieces = 64;

    struct Def : RenderBase2D::Def {
        Symbol shapeNode;
        u32 instanceCount = 100;
        float safeFrame = 1.2f;
        V2f angularRangeRad{0.0f, 0.0f};
        V2f angularVelocityRangeRad{0.0f, 0.0f};
        float duration = -1.0f;
        float emissionRate = 100.0f;
        V2f excentricityRange{0.0f, 0.0f};
        V2f force{0.0f, -0.981f};
        V2f lifetimeRange{1.0f, 1.0f};
        float mass = 1.0f;
        V2f scaleRange{1.0f, 1.0f};
        V2f targetScaleRange{0.0f, 0.0f};
        V4f velocityRange{0.0f, 0.0f, 0.0f, 0.0f};
        bool centrifugal = false;
        float colorVariation = 0.0f;
        bool fadeOut = false;
        bool reverse = false;
    };

    // The per-draw uniforms, in the order they are written.
    enum Uniform : u32 {
        AngularVelocityRange,
        Duration,
        EmissionRate,
        ExcentricityRange,
        Force,
        LifetimeRange,
        Mass,
        ScaleRange,
        TargetScaleRange,
        SpawnPosRange,
        SpawnTime,
        VelocityRange,
        ParticlesInSystem,
        AngularRange,
        Centrifugal,
        ColorVariation,
        FadeOut,
        Reverse,
        UniformCount
    };
    static const char* const UniformNames[UniformCount];

    static void declareProperties(ComponentProperties<GpuParticleSystem>& p);
    // Whether a material name is one this class draws with.
    static bool allowedMaterial(Symbol name);

    void init(void* data, InitStage::Enum stage) override;
    // No restart of the renderer base's dirty marking; switching on restarts
    // the effect.
    void setActive(bool active) override;
    void onPreRender() override;

    // Looks the uniforms up and writes the material-level values.
    virtual void initMaterial();
    virtual void update(UpdateStage::Enum stage);

    void updateShapeNode();
    void onPathChanged(void* payload);
    // Restarts the effect: the spawn time becomes the current game time.
    void reset();

    Symbol shapeNode() const { return m_shapeNode; }
    void setShapeNode(Symbol name);
    u32 instanceCount() const { return m_renderInfo.instanceCount; }
    // Above GpuEffects::MaxInstances stores that limit, with a log line.
    void setInstanceCount(u32 count);
    float emissionRate() const { return m_emissionRate; }
    void setSavedEmissionRate(float rate) { m_emissionRate = rate; }

    bool persistent() const { return m_persistent; }
    float spawnTime() const { return m_spawnTime; }
    V2f noiseTextureSize() const { return m_noiseTextureSize; }
    // The loaded texture "noise", or null.
    Texture* noiseTexture() const;
    const std::vector<V3f>& shapeVertices() const { return m_shape; }
    int32_t uniformLocation(Uniform u) const { return m_locations[u]; }
    // The material the uniforms belong to: the clone, else the configured one.
    Material* effectMaterial() const { return materialInUse(); }
    // Ready to draw: noise texture and uniforms found.
    bool ready() const { return m_noiseGl != 0; }

    float safeFrame = 1.2f;
    V2f angularRangeRad{0.0f, 0.0f};
    V2f angularVelocityRangeRad{0.0f, 0.0f};
    float duration = -1.0f;
    V2f excentricityRange{0.0f, 0.0f};
    V2f force{0.0f, -0.981f};
    V2f lifetimeRange{1.0f, 1.0f};
    float mass = 1.0f;
    V2f scaleRange{1.0f, 1.0f};
    V2f targetScaleRange{0.0f, 0.0f};
    V4f velocityRange{0.0f, 0.0f, 0.0f, 0.0f};
    bool centrifugal = false;
    float colorVariation = 0.0f;
    bool fadeOut = false;
    bool reverse = false;

protected:
    // The SceneLoaded steps of this class, for derived classes that put their
    // own work before them.
    void sceneLoaded();

private:
    float m_emissionRate = 100.0f;
    float m_spawnTime = 0.0f;
    V2f m_noiseTextureSize{0.0f, 0.0f};
    bool m_persistent = false;
    bool m_subscribed = false;
    u32 m_persistentFace = 0;
    std::array<int32_t, UniformCount> m_locations{};
    Symbol m_shapeNode;
    std::vector<V3f> m_shape;
    u32 m_noiseGl = 0; // GL name of the noise texture; 0: inert
};

} // namespace KRN
