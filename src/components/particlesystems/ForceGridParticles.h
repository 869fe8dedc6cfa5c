#pragma once

#include "components/particlesystems/GpuParticleSystem.h"

namespace KRN {

class ForceGrid;

// What the two wind-reading particle systems share: the texture
// "forceGridTexture" on texture unit 1 and where the level's grid lies
// relative to the particle system. Without a grid (no node "forceGrid") the
// systems draw without wind: their own strength uniform is written as 0.
class ForceGridLink {
public:
    void reset();
    // SceneLoaded, before the base's work: build or find the texture, bind it
    // on unit 1 once.
    void sceneLoaded(Component* who);
    // After the base's initMaterial: the locations and the material values.
    void initMaterial(Material* material, const char* ownUniform);
    // After the base's uniforms.
    void onPreRender(const Node* system, float ownValue) const;

    V2f textureSize() const { return m_textureSize; }
    u32 texture() const { return m_texture; }

private:
    V2f m_textureSize{0.0f, 0.0f};
    u32 m_texture = 0;
    int32_t m_offsetLocation = -1;
    int32_t m_ownLocation = -1;
};

// Stateless particles whose shader reads the wind with a parameter "forceGridT".
class GpuParticleSystemExt : public GpuParticleSystem {
    KRN_COMPONENT(GpuParticleSystemExt, GpuParticleSystem, UpdateStage::FrameDraw)
public:
    struct Def : GpuParticleSystem::Def {
        float forceGridT = 0.0f;
    };
    static void declareProperties(ComponentProperties<GpuParticleSystemExt>& p);

    void init(void* data, InitStage::Enum stage) override;
    void initMaterial() override;
    void onPreRender() override;
    V2f forceGridTextureSize() const { return m_link.textureSize(); }

    float forceGridT = 0.0f;

private:
    ForceGridLink m_link;
};

// Stateless particles blown by the wind with the strength "forceFactor".
class GpuParticleSystemFG : public GpuParticleSystem {
    KRN_COMPONENT(GpuParticleSystemFG, GpuParticleSystem, UpdateStage::FrameDraw)
public:
    struct Def : GpuParticleSystem::Def {
        float forceFactor = 1.0f;
    };
    static void declareProperties(ComponentProperties<GpuParticleSystemFG>& p);

    void init(void* data, InitStage::Enum stage) override;
    void initMaterial() override;
    void onPreRender() override;
    V2f forceGridTextureSize() const { return m_link.textureSize(); }

    float forceFactor = 1.0f;

private:
    ForceGridLink m_link;
};

} // namespace KRN
