#pragma once

#include "components/rendering/PathRenderer.h"

namespace KRN {

// Draws the path's points straight as a triangle list: every three points
// one triangle; the one or two points left over are ignored.
class TrianglePathRenderer : public PathRenderer {
    KRN_COMPONENT(TrianglePathRenderer, PathRenderer, UpdateStage::FrameDraw)
public:
    struct Def : PathRenderer::Def {};

    // Allocated: triangles.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
};

} // namespace KRN
