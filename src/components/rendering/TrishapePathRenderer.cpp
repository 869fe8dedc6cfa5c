/*
 * Writes one shaded triangle per path point straight into vertex memory obtained from the render
 * manager, anew for each frame in which a camera sees the node.
 */
#include "components/rendering/TrishapePathRenderer.h"

#include "components/geometry/Path.h"
#include "components/rendering/FaceVertices.h"
#include "core/Layer.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(TrishapePathRenderer)

void TrishapePathRenderer::init(void* data, InitStage::Enum stage)
{
    PathRenderer::init(data, stage);
    if (stage == InitStage::Allocated) {
        setPrimitive(4);
        // The shade needs vertex colours.
        m_checkedFloats = VertexLayout::PositionFloats + VertexLayout::ColorFloats;
        m_fallbackMaterial = "flatVColored";
    }
}

void TrishapePathRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    const Path* bound = path();
    if (!bound || bound->points.size() < 2)
        return;
    const u32 n = u32(bound->points.size());
    float* out = nullptr;
    // Asks for room for 3 * n vertices; the pointer stays null when none is given, and nothing is
    // written then.
    Singleton<RenderManager>::instance()->registerFace(cameras, m_renderInfo, &out, 3 * n);
    if (!out)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    const float z = Layer::depth(this);
    for (u32 t = 0; t < n; ++t) {
        // The divisor cycles 1, 2, 3, so triangles 0 to 3 get 1, 0.5, 0.333 and 1.
        const float shade = 1.0f / float(t % 3 + 1);
        const Color4f colour(shade, shade, shade, 1.0f);
        vertices.put(3 * t, bound->points[t], z, colour);
        // The remainder closes the shape: with four points, triangle 3 joins point 3 to point 0.
        vertices.put(3 * t + 1, bound->points[(t + 1) % n], z, colour);
        vertices.put(3 * t + 2, V2f(0.0f, 0.0f), z, colour);
    }
}

} // namespace KRN
