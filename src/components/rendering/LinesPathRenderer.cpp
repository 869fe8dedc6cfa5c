/*
 * Turns a path into separate line pieces of two vertices each. update() works out the vertex count
 * first, reserves that much room and then fills it, so the count and the loops below it must be
 * changed together.
 */
#include "components/rendering/LinesPathRenderer.h"

#include "components/geometry/Path.h"
#include "components/rendering/FaceVertices.h"
#include "core/Layer.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(LinesPathRenderer)

void LinesPathRenderer::init(void* data, InitStage::Enum stage)
{
    PathRenderer::init(data, stage);
    if (stage == InitStage::Allocated)
        setPrimitive(1);
}

void LinesPathRenderer::update(UpdateStage::Enum)
{
    if (!visible())
        return;
    const Path* bound = path();
    // Also keeps n - 1 below from wrapping round for an empty path.
    if (!bound || bound->points.size() < 2)
        return;
    const std::vector<V2f>& points = bound->points;
    const u32 n = u32(points.size());
    const u32 closing = bound->closed ? 1 : 0;
    float* out = nullptr;
    // Eight vertices per segment and two for the closing one: a closed path of 4 points takes 8 *
    // 3 + 2 = 26.
    Singleton<RenderManager>::instance()->registerFace(RenderManager::AllCameras, m_renderInfo, &out,
                                                       8 * (n - 1) + 2 * closing);
    if (!out)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    const float z = Layer::depth(this);
    u32 k = 0;
    for (u32 i = 0; i + 1 < n; ++i) {
        const V2f a = points[i], b = points[i + 1];
        const V2f q = (b - a) * 0.25f;
        // From 0 to 8 the pairs are 0-2, 2-4, 4-6 and 6-8. The end is b itself and not a sum of
        // quarters, so it meets the next segment without a rounding gap.
        for (const V2f& p : {a, a + q, a + q, a + 2.0f * q, a + 2.0f * q, a + 3.0f * q, b - q, b})
            vertices.put(k++, p, z);
    }
    if (closing) {
        vertices.put(k++, points[n - 1], z);
        vertices.put(k++, points[0], z);
    }
}

} // namespace KRN
