/*
 * Draws untextured shapes from positions alone, with init choosing the primitive first and
 * checking the material once the definition is applied. For rectangles, setSize works out the
 * corners and update copies them into a new face at the layer depth, so a size has to be set
 * before anything with an area shows.
 */
#include "components/rendering/PrimitiveRenderer.h"

#include "components/rendering/FaceVertices.h"
#include "core/Layer.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(PrimitiveRenderer)
KRN_REGISTER_COMPONENT(RectRenderer)
KRN_REGISTER_COMPONENT(DebugRenderer)

void PrimitiveRenderer::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated)
        setPrimitive(5);
    else if (stage == InitStage::DefApplied)
        keepMaterialOr(VertexLayout::PositionFloats, "flat");
}

void RectRenderer::setSize(V2f size)
{
    PrimitiveRenderer::setSize(size);
    const float w = size.x * 0.5f, h = size.y * 0.5f;
    // The order zigzags from left to right, as a four-vertex triangle strip needs. A size of 10 by
    // 4 gives (-5, -2), (-5, 2), (5, -2), (5, 2).
    m_corners[0] = V2f(-w, -h);
    m_corners[1] = V2f(-w, h);
    m_corners[2] = V2f(w, -h);
    m_corners[3] = V2f(w, h);
}

void RectRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    // No camera wants the rectangle, so no face is requested.
    if (cameras == 0)
        return;
    float* out = nullptr;
    Singleton<RenderManager>::instance()->registerFace(cameras, m_renderInfo, &out, 4);
    if (!out)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    const float z = Layer::depth(this);
    for (u32 i = 0; i < 4; ++i)
        vertices.put(i, m_corners[i], z);
}

void DebugRenderer::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        setPrimitive(2);
    } else if (stage == InitStage::DefApplied) {
        if (!loadedConfiguredMaterial() || RenderMask::getVertexSize(m_renderInfo.mask) != VertexLayout::PositionFloats)
            setMaterial(FixedSymbolize("flat"));
        setBlendColor(Color4f(0.5f, 1.0f, 0.5f, 1.0f));
    }
}

} // namespace KRN
