#pragma once

#include "components/fluid/LinkedTextures.h"
#include "components/rendering/RenderBase2D.h"

#include <array>
#include <vector>

namespace KRN {

class GpuFluidSimulation;

// Shows the density of the GpuFluidSimulation on its node: a quad over the
// simulation's area drawn with "psFluidDrawMaterial", the density texture on
// unit 2 and the wind texture on unit 1. Draw by draw it alternates between
// "<linkedTextures>_0" (the density) and "_1" (the density with the frame's
// injection). The smoke blends, so it is drawn in the transparent pass.
class GpuFluidDraw : public RenderBase2D {
    KRN_COMPONENT(GpuFluidDraw, RenderBase2D, UpdateStage::FrameDraw)
public:
    struct Def : RenderBase2D::Def {
        float forceGridT = 0.0f;
        float safeFrame = 1.2f;
        Symbol linkedTextures;
    };

    static void declareProperties(ComponentProperties<GpuFluidDraw>& p);

    void init(void* data, InitStage::Enum stage) override;
    // The component base's only.
    void deInit() override;
    void onPreRender() override;
    void onPostRender() override;
    void update(UpdateStage::Enum stage);

    V2f forceGridTextureSize() const { return m_forceGridTextureSize; }
    Symbol linkedTextures() const { return m_linked.base; }
    // Derives the two texture names and forgets the textures taken so far.
    void setLinkedTextures(Symbol name) { m_linked.setBase(name); }

    float forceGridT = 0.0f;
    float safeFrame = 1.2f;

    // The uniforms looked up in the shader.
    static constexpr size_t UniformSlots = 5;

    // What tests read.
    const std::vector<V3f>& templateVertices() const { return m_vertices; }
    u8 readIndex() const { return m_readIndex; }
    FixedSymbol textureName(int i) const { return m_linked.names[size_t(i)]; }
    // The name of the texture the last draw sampled (empty before the first draw).
    FixedSymbol lastDrawn() const { return m_linked.lastDrawn; }

private:
    void initMaterial();
    void updateVertexBuffer();

    V2f m_noiseTextureSize{0.0f, 0.0f};
    V2f m_forceGridTextureSize{0.0f, 0.0f};
    u32 m_forceGridTexture = 0;
    std::array<i32, UniformSlots> m_uniforms{};
    std::vector<V3f> m_vertices;
    u8 m_readIndex = 1;
    LinkedTextures m_linked;
};

} // namespace KRN
