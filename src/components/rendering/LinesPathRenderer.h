#pragma once

#include "components/rendering/PathRenderer.h"

namespace KRN {

// Draws its path as separate line pieces: each segment as four pieces that
// meet at its quarter points, and a closed path's closing segment as one
// piece. Rebuilt every frame, no camera test.
class LinesPathRenderer : public PathRenderer {
    KRN_COMPONENT(LinesPathRenderer, PathRenderer, UpdateStage::FrameDraw)
public:
    struct Def : PathRenderer::Def {};

    // Allocated: GL_LINES.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
};

} // namespace KRN
