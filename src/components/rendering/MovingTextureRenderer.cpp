/*
 * Scrolls a sprite's texture with values that live in a copy of a material and not in the
 * component. Both setters go through writeParameter(), which first tries to make the copy; the
 * getters only read, so asking for a value never creates one. init() makes the copy at DefApplied
 * if no setter has done so before.
 */
#include "components/rendering/MovingTextureRenderer.h"

#include "graphics/Material.h"
#include "graphics/MaterialManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(MovingTextureRenderer)

namespace {
const char* const OwnMaterial = "movingTextureAlpha";
}

void MovingTextureRenderer::declareProperties(ComponentProperties<MovingTextureRenderer>& p)
{
    p.accessor("scale", &MovingTextureRenderer::scale, &MovingTextureRenderer::setScale, &Def::scale);
    p.accessor("speed", &MovingTextureRenderer::speed, &MovingTextureRenderer::setSpeed, &Def::speed);
}

void MovingTextureRenderer::init(void* data, InitStage::Enum stage)
{
    SpriteRenderer::init(data, stage);
    if (stage == InitStage::DefApplied)
        ensureCustomMaterial();
}

void MovingTextureRenderer::ensureCustomMaterial()
{
    // An existing copy is kept, because making a new one would lose the scale and speed written to
    // it.
    if (!customMaterial().empty())
        return;
    // Without its material there is nothing to scroll with: the renderer
    // keeps what it has and draws a still sprite.
    const FixedSymbol own = FindFixedSymbol(OwnMaterial);
    if (!Singleton<MaterialManager>::exists() || !Singleton<MaterialManager>::instance()->getIfLoaded(own))
        return;
    // Set before the copy is made, so that the copy is one of this material.
    setMaterial(own);
    createCustomMaterial();
}

V2f* MovingTextureRenderer::parameter(const char* name) const
{
    if (customMaterial().empty() || !Singleton<MaterialManager>::exists())
        return nullptr;
    // Looked up by name on each call and not held as a pointer, so a copy that is no longer loaded
    // gives null.
    const Material* clone = Singleton<MaterialManager>::instance()->getIfLoaded(customMaterial());
    return clone ? clone->parameterValue<V2f>(name) : nullptr;
}

void MovingTextureRenderer::writeParameter(const char* name, V2f value)
{
    ensureCustomMaterial();
    // Writes straight into the copy's storage. Without a copy the value is dropped and not kept
    // for later.
    if (V2f* slot = parameter(name))
        *slot = value;
}

V2f MovingTextureRenderer::readParameter(const char* name) const
{
    const V2f* slot = parameter(name);
    return slot ? *slot : V2f(0.0f, 0.0f);
}

void MovingTextureRenderer::setScale(V2f scale) { writeParameter("scale", scale); }

V2f MovingTextureRenderer::scale() const { return readParameter("scale"); }

void MovingTextureRenderer::setSpeed(V2f speed) { writeParameter("speed", speed); }

V2f MovingTextureRenderer::speed() const { return readParameter("speed"); }

} // namespace KRN
