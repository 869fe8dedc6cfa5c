/*
 * Passes the whole point list of the bound path on as one triangle fan, with no cutting or copying
 * here.
 */
#include "components/rendering/TriangleFanPathRenderer.h"

#include "components/geometry/Path.h"

namespace KRN {

KRN_REGISTER_COMPONENT(TriangleFanPathRenderer)

void TriangleFanPathRenderer::declareProperties(ComponentProperties<TriangleFanPathRenderer>& p)
{
    p.field("flat", &TriangleFanPathRenderer::m_flat, &Def::flat);
}

void TriangleFanPathRenderer::init(void* data, InitStage::Enum stage)
{
    PathRenderer::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_flat = true;
        // Set after the base's init, so that the fan is the primitive that stays.
        setPrimitive(6);
    }
}

void TriangleFanPathRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    const Path* bound = path();
    if (!bound || bound->points.size() < 3)
        return;
    // Every point is used: five points make three triangles.
    registerPoints(*bound, cameras, u32(bound->points.size()));
}

} // namespace KRN
