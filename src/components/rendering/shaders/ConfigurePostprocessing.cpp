/*
 * Passes one property straight through to the RenderManager singleton. The component holds no copy
 * of the path, so several of these components all read and set the same value, and the last one
 * set counts.
 */
#include "components/rendering/shaders/ConfigurePostprocessing.h"

#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(ConfigurePostprocessing)

void ConfigurePostprocessing::declareProperties(ComponentProperties<ConfigurePostprocessing>& p)
{
    p.accessor("postProcessingPath", &ConfigurePostprocessing::postProcessingPath,
               &ConfigurePostprocessing::setPostProcessingPath, &Def::postProcessingPath);
}

u32 ConfigurePostprocessing::postProcessingPath() const
{
    return Singleton<RenderManager>::instance()->postProcessingPath();
}

void ConfigurePostprocessing::setPostProcessingPath(u32 path)
{
    Singleton<RenderManager>::instance()->setPostProcessingPath(path);
}

} // namespace KRN
