#pragma once

#include "components/rendering/RenderBase2D.h"

namespace KRN {

class Texture;

// The base of every renderer that draws from one texture and one frame of
// it: sprites, text labels, nine-slice frames and textured paths. It keeps
// the texture (by name, with its GL name in the render info), the frame and
// the frame's slot in the texture manager's shared table of corner
// coordinates. A texture the manager does not hold yields its default
// texture; a frame past the texture's last falls back to frame 0.
class SpriteRendererBase : public RenderBase2D {
    KRN_ABSTRACT_COMPONENT(SpriteRendererBase, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        Symbol texture = FixedSymbolize("defaultTexture");
        u32 frame = 0;
    };

    static void declareProperties(ComponentProperties<SpriteRendererBase>& p);

    // Allocated: size 0 0, frame 0, no texture, triangle strips.
    // DefApplied: a size of (almost) zero becomes 1 x 1; drawn in the
    // transparent pass.
    void init(void* data, InitStage::Enum stage) override;

    // Stores the frame; with a texture, the frame's slot follows (frame 0
    // for a frame the texture lacks).
    virtual void setFrame(u32 frame);
    u32 frame() const { return m_frame; }
    u32 frameSlot() const { return m_frameSlot; }

    // The texture by name; the frame is applied again, so it follows.
    void setTexture(Symbol name);
    // The texture's name (the requested name while none could be had).
    Symbol texture() const { return m_texture; }
    bool hasTexture() const { return m_hasTexture; }
    // The loaded texture, or null.
    Texture* textureResource() const;
    // The four (u, v) corners of the current frame, or null without a texture.
    const V2f* frameCoordinates() const;

    // The editor's action: the size becomes the frame's pixel size times the
    // director's camera's design-to-world ratio (also in the saved Def).
    // Nothing without that camera.
    void autoSize();

protected:
    // The configured material stays when it exists, is not the default
    // material and takes texture coordinates without vertex colours;
    // otherwise the renderer takes `fallback`.
    void keepTexturedMaterialOr(const char* fallback);

private:
    Symbol m_texture;
    bool m_hasTexture = false;
    u32 m_frame = 0;
    u32 m_frameSlot = 0;
};

} // namespace KRN
