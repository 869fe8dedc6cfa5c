/*
 * Draws a sprite with one fixed material and feeds that material's uniforms right before the draw.
 * init() looks the locations up at DefApplied and onPreRender() only writes to them, so a new
 * value in the public scale or colour fields shows at the next draw without another lookup.
 */
#include "components/rendering/GradientRenderer.h"

#include "graphics/Material.h"
#include "graphics/Shader.h"

namespace KRN {

KRN_REGISTER_COMPONENT(GradientRenderer)

void GradientRenderer::declareProperties(ComponentProperties<GradientRenderer>& p)
{
    p.field("scale", &GradientRenderer::scale, &Def::scale);
    p.field<PropertyType::Color4f>("blendcolorTop", &GradientRenderer::blendcolorTop, &Def::blendcolorTop);
    p.field<PropertyType::Color4f>("blendcolorBottom", &GradientRenderer::blendcolorBottom, &Def::blendcolorBottom);
}

void GradientRenderer::init(void* data, InitStage::Enum stage)
{
    SpriteRenderer::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        scale = defaults.scale;
        blendcolorTop = defaults.blendcolorTop;
        blendcolorBottom = defaults.blendcolorBottom;
        m_scaleLocation = m_topLocation = m_bottomLocation = -1;
    }
    if (stage != InitStage::DefApplied)
        return;
    // Has to come before the lookups below, which ask the shader of the material in use.
    setMaterial(FixedSymbolize("gradient"));
    m_renderInfo.owner = this;
    const Material* material = materialInUse();
    const Shader* shader = material ? material->shader() : nullptr;
    // A missing material, shader or parameter gives -1, the value onPreRender() skips.
    auto location = [shader](const char* name) {
        const Shader::ParameterBase* p = shader ? shader->parameter(FindFixedSymbol(name)) : nullptr;
        return p ? p->location() : -1;
    };
    m_scaleLocation = location("scale");
    m_topLocation = location("blendcolorTop");
    m_bottomLocation = location("blendcolorBottom");
}

void GradientRenderer::update(UpdateStage::Enum stage)
{
    // Set anew on each update, ahead of the sprite's own, because the colour is a public field
    // that can change without a setter call. A bottom alpha of 0.5 makes the sprite transparent; 1
    // makes it opaque, whatever the top alpha is.
    setTransparent(blendcolorBottom.a < 1.0f);
    SpriteRenderer::update(stage);
}

void GradientRenderer::onPreRender()
{
    // The locations belong to the program the camera's renderer has bound
    // for this face; -1 (a shader without the uniform) is ignored by GL.
    if (m_scaleLocation >= 0)
        Shader::setParameter(m_scaleLocation, scale);
    if (m_topLocation >= 0)
        Shader::setParameter(m_topLocation, V4f(blendcolorTop));
    if (m_bottomLocation >= 0)
        Shader::setParameter(m_bottomLocation, V4f(blendcolorBottom));
}

} // namespace KRN
