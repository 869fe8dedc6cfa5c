#pragma once

#include "components/particlesystems/GpuParticleSystem.h"

namespace KRN {

class Path;
class TriangleSoupRenderer;

// Stateless particles that start along a path of the own node: the points go
// to the shader each draw. A static system ("staticParticles") is baked
// while the level loads: every particle, as it starts, goes into the
// triangle soup of its layer and the system (or its node) switches off.
//
// Baking reads the noise texture's kept image; without it (no
// "keepBitmapData", fewer than four channels) the system draws itself. So
// does a system whose particles would put more than MaxBakedVertices
// vertices into the soup (logged): drawn instanced it costs no memory.
class GpuParticleSystemOnPath : public GpuParticleSystem {
    KRN_COMPONENT(GpuParticleSystemOnPath, GpuParticleSystem, UpdateStage::FrameDraw)
public:
    // About 28 MB of soup vertices.
    static constexpr u64 MaxBakedVertices = u64(1) << 20;

    struct Def : GpuParticleSystem::Def {
        bool spawnInArea = false;
        bool staticParticles = true;
    };
    static void declareProperties(ComponentProperties<GpuParticleSystemOnPath>& p);

    void init(void* data, InitStage::Enum stage) override;
    void initMaterial() override;
    void onPreRender() override;
    void update(UpdateStage::Enum stage) override;

    void pushDataToSoup();
    void pushParticleToSoup(unsigned int i, TriangleSoupRenderer* soup);

    // The bound path while it sits on the own node, else null.
    Path* path() const;
    // The soup node the particles were baked into, while it lives.
    Node* bakedSoupNode() const;
    bool baked() const { return !m_bakedSoup.isNull(); }

    bool spawnInArea = false;
    bool staticParticles = true;

private:
    PoolHandle m_path;
    PoolHandle m_bakedSoup;
    int32_t m_pathPoints = -1, m_numPathPoints = -1, m_closed = -1, m_spawnInArea = -1, m_pathCenter = -1;
};

} // namespace KRN
