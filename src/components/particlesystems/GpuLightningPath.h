#pragma once

#include "components/rendering/RenderBase2D.h"

#include <vector>

namespace KRN {

// Lightning from its node to a target node, bent by the shader: one strip of
// unit length and width cut into "subdivisions" pieces, drawn instanced
// "instanceCount" times with the vector to the target and its normal.
//
// The strip is built once at SceneLoaded; later "subdivisions" only reach the
// shader. Without a target, or with the target on the node itself, there is
// no direction and nothing is drawn. The bolts blend, so they are drawn in the
// transparent pass.
//
// "subdivisions" above MaxSubdivisions and "instanceCount" above
// GpuEffects::MaxInstances are taken as those limits, with a log line.
class GpuLightningPath : public RenderBase2D {
    KRN_COMPONENT(GpuLightningPath, RenderBase2D, UpdateStage::FrameDraw)
public:
    // A strip of 2 * 4096 + 2 vertices, copied each frame.
    static constexpr int32_t MaxSubdivisions = 4096;

    struct Def : RenderBase2D::Def {
        Symbol target;
        u32 instanceCount = 50000;
        int32_t subdivisions = 120;
        float safeFrame = 1.2f;
        V2f noiseTextureDim{0.0f, 0.0f};
    };
    static void declareProperties(ComponentProperties<GpuLightningPath>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void onPreRender() override;

    virtual void initMaterial();
    virtual void update(UpdateStage::Enum stage);

    void updateVertexBuffer();
    Symbol target() const { return m_target; }
    void setTarget(Symbol name);
    void setTarget(Node* node);
    Node* targetNode() const;
    u32 instanceCount() const { return m_renderInfo.instanceCount; }
    void setInstanceCount(u32 count);
    int32_t subdivisions() const { return m_subdivisions; }
    void setSubdivisions(int32_t n);
    // Does nothing.
    void reset() {}

    // The vector to the target and its unit normal; false when there is none.
    bool mainDir(V4f* out) const;
    const std::vector<V3f>& stripVertices() const { return m_strip; }

    float safeFrame = 1.2f;
    V2f noiseTextureDim{0.0f, 0.0f};

private:
    int32_t m_subdivisions = 120;
    int32_t m_mainDir = -1, m_subdivisionsLocation = -1, m_instanceCountLocation = -1;
    Symbol m_target;
    PoolHandle m_targetNode;
    std::vector<V3f> m_strip;
    bool m_ready = false;
};

} // namespace KRN
