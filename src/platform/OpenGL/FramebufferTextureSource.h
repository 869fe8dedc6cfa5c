#pragma once

#include "base/Symbol.h"

#include <cstdint>

namespace KRN {

class Texture;

// The texture layer's side of a framebuffer: its colour texture is a texture
// resource named like the framebuffer, made and owned by the texture manager,
// which installs itself with Framebuffer::setTextureSource.
class FramebufferTextureSource {
public:
    struct RenderTexture {
        Texture* texture = nullptr;
        uint32_t glTexture = 0; // 0: none could be made
    };

    virtual ~FramebufferTextureSource() = default;

    // Loads the texture resource `name` from a definition without an image
    // file: 1 column, 1 row, no key colour, no premultiplied alpha, not a
    // particle texture, bitmap not kept, the channel code and the size given,
    // with a GL texture object.
    virtual RenderTexture loadRenderTexture(FixedSymbol name, uint32_t width, uint32_t height,
                                            uint32_t channelCode) = 0;
};

} // namespace KRN
