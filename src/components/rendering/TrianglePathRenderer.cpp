/*
 * Passes the points of the bound path on as separate triangles, three points each, in path order.
 */
#include "components/rendering/TrianglePathRenderer.h"

#include "components/geometry/Path.h"

namespace KRN {

KRN_REGISTER_COMPONENT(TrianglePathRenderer)

void TrianglePathRenderer::init(void* data, InitStage::Enum stage)
{
    PathRenderer::init(data, stage);
    if (stage == InitStage::Allocated)
        setPrimitive(4);
}

void TrianglePathRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    const Path* bound = path();
    if (!bound)
        return;
    // Integer division rounds down to whole triangles: 8 points give 6, and 2 points give 0.
    const u32 count = u32(bound->points.size() / 3 * 3);
    if (count >= 3)
        registerPoints(*bound, cameras, count);
}

} // namespace KRN
