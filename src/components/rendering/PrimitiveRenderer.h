#pragma once

#include "components/rendering/RenderBase2D.h"

namespace KRN {

// The base of untextured renderers drawn from positions only: triangle
// strips in "flat" unless the configured material takes positions alone.
class PrimitiveRenderer : public RenderBase2D {
    KRN_ABSTRACT_COMPONENT(PrimitiveRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    // Allocated: triangle strips. DefApplied: the material check.
    void init(void* data, InitStage::Enum stage) override;
    void setSize(V2f size) override { RenderBase2D::setSize(size); }
};

// A flat rectangle of the renderer's size centred on its node, tinted by
// the blend colour, at the layer depth.
class RectRenderer : public PrimitiveRenderer {
    KRN_COMPONENT(RectRenderer, PrimitiveRenderer, UpdateStage::FrameDraw)
public:
    struct Def : PrimitiveRenderer::Def {};

    // The corners (-w/2, -h/2), (-w/2, h/2), (w/2, -h/2), (w/2, h/2).
    void setSize(V2f size) override;
    const V2f* corners() const { return m_corners; }

    void update(UpdateStage::Enum stage);

private:
    V2f m_corners[4] = {};
};

// A renderer levels may carry that draws nothing: lines in "flat", light
// green.
class DebugRenderer : public RenderBase2D {
    KRN_COMPONENT(DebugRenderer, RenderBase2D, UpdateStage::FrameDraw)
public:
    struct Def : RenderBase2D::Def {};

    // Allocated: a line loop. DefApplied: "flat" unless the material takes
    // positions alone; live colour (0.5, 1, 0.5, 1).
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}
};

} // namespace KRN
