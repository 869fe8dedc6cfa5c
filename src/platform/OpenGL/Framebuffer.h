#pragma once

#include "base/Symbol.h"
#include "platform/OpenGL/FramebufferTextureSource.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace KRN {

class Texture;

// A framebuffer object drawing into a texture resource of its own name, with
// an optional depth renderbuffer. The texture and the viewport are the full
// size divided by the divisor (down-sampled post-processing).
//
// The process-wide record of the bound framebuffer (_currentFbo*) lets GPU
// simulations restore the previous binding after drawing into their own.
class Framebuffer {
public:
    Framebuffer(glm::ivec2 size, uint32_t divisor, FixedSymbol name, bool depth, uint32_t channelCode);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    void create(glm::ivec2 size, uint32_t divisor, FixedSymbol name, bool depth, uint32_t channelCode);
    // Binds the screen and deletes the GL objects; the texture stays with
    // the texture manager.
    void destroy();

    // Binds it with viewport and scissor box (x, y, width / divisor,
    // height / divisor) of `viewport`, drawing into colour attachment 0.
    void activate(const glm::ivec4& viewport);
    void deactivate();
    void deactivateAndRestoreScreenViewport(const glm::ivec4& viewport);

    // The screen, with viewport and scissor box `viewport`.
    static void activatePrimary(const glm::ivec4& viewport);
    static void deactivatePrimary() {}
    static void activateSecondary(const glm::ivec4& viewport) { activatePrimary(viewport); }
    static void deactivateSecondary() {}
    // Clears the colour buffer (within the scissor box when the scissor test is on).
    static void clear(const glm::vec4& colour);
    // What a frame starts from, on the screen and in post-processing buffers.
    static inline const glm::vec4 ClearColour{0.0f, 0.0f, 0.0f, 1.0f};

    // Where colour textures come from; the texture manager installs itself.
    static void setTextureSource(FramebufferTextureSource* source);
    static FramebufferTextureSource* textureSource();

    Texture* texture() const { return m_texture; }
    uint32_t glTexture() const { return m_glTexture; }
    uint32_t framebufferName() const { return m_fbo; }
    uint32_t depthBufferName() const { return m_depthBuffer; }
    FixedSymbol name() const { return m_name; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    uint32_t divisor() const { return m_divisor; }
    bool hasDepth() const { return m_hasDepth; }
    // The completeness status queried at creation (GL_FRAMEBUFFER_COMPLETE when usable).
    uint32_t status() const { return m_status; }

    static uint32_t _currentFboId;
    static Framebuffer* _currentFboPtr;
    static glm::ivec4 _currentFboViewport;

private:
    Texture* m_texture = nullptr;
    uint32_t m_glTexture = 0;
    uint32_t m_fbo = 0;
    uint32_t m_depthBuffer = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_divisor = 1;
    bool m_hasDepth = false;
    uint32_t m_status = 0;
    FixedSymbol m_name;
};

} // namespace KRN
