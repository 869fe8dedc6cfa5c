#pragma once

#include "components/rendering/PathRenderer.h"

namespace KRN {

// A shaded fan: triangle t joins point t, point t + 1 (wrapping) and the
// node's origin, and is drawn at full, half, third, full, ... brightness of
// the blend colour around the shape. Its vertices carry the shade as a
// colour (x y z r g b a, "flatVColored"): the vertex holds 1 / k in red,
// green and blue and 1 in alpha, and the shader's blend colour multiplies
// it, so triangle t shows blend colour / k with the blend alpha.
class TrishapePathRenderer : public PathRenderer {
    KRN_COMPONENT(TrishapePathRenderer, PathRenderer, UpdateStage::FrameDraw)
public:
    struct Def : PathRenderer::Def {};

    // Allocated: triangles, and a vertex-coloured material for the check.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
};

} // namespace KRN
