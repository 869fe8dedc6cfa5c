/*
 * Each update while visible hands the points of the bound path to the render manager as one face,
 * with the primitive picked anew from its closed flag.
 */
#include "components/rendering/OutlinePathRenderer.h"

#include "components/geometry/Path.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(OutlinePathRenderer)

void OutlinePathRenderer::update(UpdateStage::Enum)
{
    if (!visible())
        return;
    const Path* bound = path();
    if (!bound)
        return;
    setPrimitive(bound->closed ? 2 : 3);
    registerPoints(*bound, RenderManager::AllCameras, u32(bound->points.size()));
}

} // namespace KRN
