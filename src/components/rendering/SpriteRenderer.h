#pragma once

#include "components/rendering/SpriteRendererBase.h"

namespace KRN {

// A textured rectangle of its size centred on its node: four vertices of
// (x, y, z, u, v) drawn as a triangle strip. The vertices are kept ready and
// rewritten only when size, frame, texture, texture scale or depth change;
// each frame costs one camera test and one registration.
class SpriteRenderer : public SpriteRendererBase {
    KRN_COMPONENT(SpriteRenderer, SpriteRendererBase, UpdateStage::FrameDraw)
public:
    static constexpr u32 VertexCount = 4;
    static constexpr u32 FloatsPerVertex = 5;

    struct Def : SpriteRendererBase::Def {
        V2f textureScale{1.0f, 1.0f}; // multiplies every texture coordinate
    };

    static void declareProperties(ComponentProperties<SpriteRenderer>& p);

    // Allocated: size 1 x 1. DefApplied: follows "depthChanged" of its node;
    // takes "textured" unless its material suits it. Created: the vertices.
    void init(void* data, InitStage::Enum stage) override;
    void setSize(V2f size) override;
    void setFrame(u32 frame) override;

    V2f textureScale() const { return m_textureScale; }
    void setTextureScale(V2f scale);

    // x, y and z of the four corners: (-w/2, -h/2), (-w/2, h/2), (w/2, -h/2),
    // (w/2, h/2), at the renderer's layer depth.
    void updateVertices();
    // Corner i takes coordinate i of the frame, times the texture scale.
    void updateTexCoords();
    const float* vertices() const { return m_vertices; }

    // FrameDraw: the quad for the cameras that see the node.
    virtual void update(UpdateStage::Enum stage);

private:
    void onDepthChanged(void*) { updateVertices(); }

    V2f m_textureScale{1.0f, 1.0f};
    float m_vertices[VertexCount * FloatsPerVertex] = {};
};

} // namespace KRN
