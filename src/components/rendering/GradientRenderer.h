#pragma once

#include "components/rendering/SpriteRenderer.h"

namespace KRN {

// A sprite drawn with the material "gradient": right before its face is
// drawn it hands the shader a scale and a top and a bottom colour. Only the
// bottom colour's alpha decides whether it is drawn in the transparent pass.
class GradientRenderer : public SpriteRenderer {
    KRN_COMPONENT(GradientRenderer, SpriteRenderer, UpdateStage::FrameDraw)
public:
    struct Def : SpriteRenderer::Def {
        float scale = 1.0f;
        Color4f blendcolorTop{1.0f, 1.0f, 1.0f, 1.0f};
        Color4f blendcolorBottom{0.0f, 0.0f, 0.0f, 1.0f};
    };

    static void declareProperties(ComponentProperties<GradientRenderer>& p);

    // DefApplied: the material "gradient", itself as callback renderer, the
    // uniform locations.
    void init(void* data, InitStage::Enum stage) override;
    void onPreRender() override;
    void update(UpdateStage::Enum stage) override;

    float scale = 1.0f;
    Color4f blendcolorTop{1.0f, 1.0f, 1.0f, 1.0f};
    Color4f blendcolorBottom{0.0f, 0.0f, 0.0f, 1.0f};

private:
    int32_t m_scaleLocation = -1;
    int32_t m_topLocation = -1;
    int32_t m_bottomLocation = -1;
};

} // namespace KRN
