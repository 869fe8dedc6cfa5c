#include "graphics/RenderMask.h"

#include "base/Initializer.h"
#include "core/Enum.h"
#include "graphics/Material.h"
#include "graphics/Shader.h"


namespace KRN {

namespace {

const bool g_RenderMaskHooked = [] {
    Initializer::AddStartupHook(&RenderMask::preMain);
    return true;
}();

} // namespace

void RenderMask::preMain()
{
    // The GL wrap parameters.
    Enum* wrapMode = Enum::getOrCreate("WrapMode", 62);
    wrapMode->add("clamp", 10496);
    wrapMode->add("clampToEdge", 33071);
    wrapMode->add("repeat", 10497);
}

void RenderMask::setMaterial(uint64_t& mask, const Material* material)
{
    const Shader* shader = material ? material->shader() : nullptr;
    setMaskValue(mask, MaterialId, material ? material->id() : 0);
    // The full name is clamped: cutting it to 16 bits first would sort a
    // large program name among the small ones.
    setMaskValue(mask, ShaderId, shader ? shader->program() : 0);
    setShaderAttributes(mask, material);
}

void RenderMask::setShaderAttributes(uint64_t& mask, const Material* material)
{
    const Shader* shader = material ? material->shader() : nullptr;
    setUseVertexColors(mask, shader && shader->hasVertexColors());
    setUseTexCoords(mask, shader && shader->hasTexCoords());
}

} // namespace KRN
