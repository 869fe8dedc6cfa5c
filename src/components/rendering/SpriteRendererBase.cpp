/*
 * Resolves a texture name and a frame number to the GL texture in the render info and a slot in
 * the shared table of corner coordinates. setTexture() ends in setFrame(), which is virtual, so a
 * derived renderer refreshes its own data on either change. The texture object is not kept:
 * textureResource() looks it up by name at each use, and callers must handle null.
 */
#include "components/rendering/SpriteRendererBase.h"

#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/Material.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/TextureManager.h"

#include <cstring>

namespace KRN {

KRN_REGISTER_COMPONENT(SpriteRendererBase)

void SpriteRendererBase::declareProperties(ComponentProperties<SpriteRendererBase>& p)
{
    p.accessor<PropertyType::Symbol>("texture", &SpriteRendererBase::texture, &SpriteRendererBase::setTexture,
                                     &Def::texture, "hint='The texture to render'");
    p.accessor("frame", &SpriteRendererBase::frame, &SpriteRendererBase::setFrame, &Def::frame);
    p.callback("autoSize", &SpriteRendererBase::autoSize).unsaved();
}

void SpriteRendererBase::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_frame = 0;
        m_frameSlot = 0;
        m_texture = Symbol();
        m_hasTexture = false;
        setPrimitive(5); // triangle strip
        setSize(V2f(0.0f, 0.0f));
    } else if (stage == InitStage::DefApplied) {
        // Compares the squared length, so only a size that is tiny in both directions is replaced:
        // (0.0003, 0) gives 0.00000009 and becomes 1 x 1, while (2, 0) gives 4 and stays.
        const V2f s = size();
        if (s.x * s.x + s.y * s.y < 1.1920929e-7f)
            setSize(V2f(1.0f, 1.0f));
        setTransparent(true);
    }
}

void SpriteRendererBase::setTexture(Symbol name)
{
    // Looked up without interning: a name no texture bears gets the default.
    const Texture* texture = Singleton<TextureManager>::instance()->get(FindFixedSymbol(name.c_str()));
    m_hasTexture = texture != nullptr;
    // The name stored is that of the texture found, which differs from the requested one when the
    // default stands in.
    m_texture = texture ? Symbol(texture->name()) : name;
    m_renderInfo.setTexture(texture ? texture->glTexture() : 0);
    setFrame(m_frame);
}

Texture* SpriteRendererBase::textureResource() const
{
    if (!m_hasTexture || !Singleton<TextureManager>::exists())
        return nullptr;
    return Singleton<TextureManager>::instance()->getIfLoaded(FixedSymbol::wrap(m_texture.ptr()));
}

void SpriteRendererBase::setFrame(u32 frame)
{
    // Stored before the lookup, so a frame chosen while no texture is loaded is applied by the
    // next setTexture().
    m_frame = frame;
    const Texture* texture = textureResource();
    if (!texture)
        return;
    if (texture->frameCount() == 0) {
        // A texture without frames (a grid of no cells, a key colour that
        // found none) has no frame 0 to fall back to: the whole image.
        static const V2f whole[4] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        // The corners above run lower left, upper left, lower right, upper right, with v = 0 at
        // the top of the image.
        m_frame = 0;
        m_frameSlot = Singleton<TextureManager>::instance()->registerFrameCoordinates(whole);
        return;
    }
    // Frame 7 of a four-frame texture becomes 0 and stays 0 after a later change to a larger
    // texture. The call cannot recurse again, as the count is at least 1 here.
    if (frame >= texture->frameCount()) {
        setFrame(0);
        return;
    }
    m_frameSlot = texture->frames()[frame];
}

const V2f* SpriteRendererBase::frameCoordinates() const
{
    if (!textureResource())
        return nullptr;
    const TextureManager* textures = Singleton<TextureManager>::instance();
    return m_frameSlot < textures->frameCount() ? textures->frameCoordinates(m_frameSlot) : nullptr;
}

void SpriteRendererBase::autoSize()
{
    const Camera2D* camera = Singleton<RenderManager>::instance()->directorsCam();
    const Texture* texture = textureResource();
    if (!camera || !texture)
        return;
    // A 64 x 32 pixel frame at a ratio of 0.01 gives a size of 0.64 x 0.32.
    const auto [w, h] = texture->frameSize(m_frame);
    const V2f ratio = camera->designToWorldRatio();
    const V2f size(float(w) * ratio.x, float(h) * ratio.y);
    setSize(size);
    if (Component::Def* saved = def())
        static_cast<Spatial2d::Def*>(saved)->size = size;
}

void SpriteRendererBase::keepTexturedMaterialOr(const char* fallback)
{
    keepMaterialOr(5, fallback);
}

} // namespace KRN
