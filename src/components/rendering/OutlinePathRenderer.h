#pragma once

#include "components/rendering/PathRenderer.h"

namespace KRN {

// Draws its path as one line loop (closed) or line strip (open), rebuilt
// from the current points every frame, so an edit shows in the next frame.
// It makes no camera test: the face goes to every camera while visible.
class OutlinePathRenderer : public PathRenderer {
    KRN_COMPONENT(OutlinePathRenderer, PathRenderer, UpdateStage::FrameDraw)
public:
    struct Def : PathRenderer::Def {};

    void update(UpdateStage::Enum stage);
};

} // namespace KRN
