#include "graphics/RenderInfo.h"

#include "graphics/Material.h"
#include "graphics/RenderMask.h"

namespace KRN {

void RenderInfo::setTexture(uint32_t glTexture)
{
    RenderMask::setTexture(mask, glTexture);
    textureName = glTexture;
}

void RenderInfo::setMaterial(const Material* material)
{
    RenderMask::setMaterial(mask, material);
    materialId = material ? material->id() : NoMaterial;
}

RenderInfo DefaultRenderInfo() { return RenderInfo{}; }

} // namespace KRN
