#pragma once

#include "components/rendering/SpriteRenderer.h"

namespace KRN {

// A sprite whose texture scrolls in the shader. Each renderer draws with its
// own copy of the material "movingTextureAlpha", whose parameters "scale"
// and "speed" it keeps: nothing else stores them, and two renderers scroll
// independently. Its configured material has no lasting effect.
class MovingTextureRenderer : public SpriteRenderer {
    KRN_COMPONENT(MovingTextureRenderer, SpriteRenderer, UpdateStage::FrameDraw)
public:
    struct Def : SpriteRenderer::Def {
        V2f scale{0.0f, 0.0f};
        V2f speed{0.0f, 0.0f};
    };

    static void declareProperties(ComponentProperties<MovingTextureRenderer>& p);

    // DefApplied: the copy of "movingTextureAlpha", unless there is one.
    void init(void* data, InitStage::Enum stage) override;

    // Make sure the copy exists, then write its parameter; a parameter the
    // material lacks is skipped. The getters read the copy (0 0 without it).
    void setScale(V2f scale);
    V2f scale() const;
    void setSpeed(V2f speed);
    V2f speed() const;

private:
    void ensureCustomMaterial();
    // The copy's V2f parameter of that name, or null.
    V2f* parameter(const char* name) const;
    void writeParameter(const char* name, V2f value);
    V2f readParameter(const char* name) const;
};

} // namespace KRN
