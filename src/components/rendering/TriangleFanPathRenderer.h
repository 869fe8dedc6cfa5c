#pragma once

#include "components/rendering/PathRenderer.h"

namespace KRN {

// Draws the path's points straight as one triangle fan (three points at
// least), for the cameras that see the node. "flat" is stored and saved;
// drawing does not depend on it.
class TriangleFanPathRenderer : public PathRenderer {
    KRN_COMPONENT(TriangleFanPathRenderer, PathRenderer, UpdateStage::FrameDraw)
public:
    struct Def : PathRenderer::Def {
        bool flat = true;
    };

    static void declareProperties(ComponentProperties<TriangleFanPathRenderer>& p);
    // Allocated: a fan.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    bool flat() const { return m_flat; }

private:
    bool m_flat = true;
};

} // namespace KRN
