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

namespace {

// The kept id where the key saturated or holds that very id; a key written
// later through the mask alone, below saturation, wins over a stale kept id.
uint32_t keptOrKey(uint64_t mask, RenderMask::Key key, uint32_t kept, bool keptSet)
{
    const uint32_t value = RenderMask::getMaskValue(mask, key);
    if (keptSet && (value == RenderMask::maxCount[key] || kept == value))
        return kept;
    return value;
}

} // namespace

uint32_t trueMaterialId(uint64_t mask, uint32_t keptMaterialId)
{
    return keptOrKey(mask, RenderMask::MaterialId, keptMaterialId, keptMaterialId != RenderInfo::NoMaterial);
}

uint32_t trueTexture(uint64_t mask, uint32_t keptTextureName)
{
    return keptOrKey(mask, RenderMask::TextureId, keptTextureName, keptTextureName != 0);
}

} // namespace KRN
