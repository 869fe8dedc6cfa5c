/*
 * Builds framebuffers around colour textures from the installed source and switches drawing
 * between them and the screen. The source must be set before create runs, or the framebuffer gets
 * no colour attachment. Activating and deactivating change the GL binding together with a static
 * record of it, which is shared by all instances. All GL work here needs a current context.
 */
#include "platform/OpenGL/Framebuffer.h"

#include "platform/os/Logger.h"

#include <GL/glew.h>

#include <algorithm>

namespace KRN {

uint32_t Framebuffer::_currentFboId = 0;
Framebuffer* Framebuffer::_currentFboPtr = nullptr;
glm::ivec4 Framebuffer::_currentFboViewport{-1, -1, -1, -1};

namespace {

FramebufferTextureSource* g_textureSource = nullptr;

void setViewportAndScissor(int x, int y, int width, int height)
{
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
}

} // namespace

// Only the pointer is kept, so the source must stay alive until another one or null is set.
void Framebuffer::setTextureSource(FramebufferTextureSource* source) { g_textureSource = source; }

FramebufferTextureSource* Framebuffer::textureSource() { return g_textureSource; }

Framebuffer::Framebuffer(glm::ivec2 size, uint32_t divisor, FixedSymbol name, bool depth, uint32_t channelCode)
{
    create(size, divisor, name, depth, channelCode);
}

Framebuffer::~Framebuffer() { destroy(); }

void Framebuffer::create(glm::ivec2 size, uint32_t divisor, FixedSymbol name, bool depth, uint32_t channelCode)
{
    destroy(); // creating again must not leak the GL objects of the last time
    m_width = std::max(size.x, 0);
    m_height = std::max(size.y, 0);
    m_divisor = divisor ? divisor : 1; // a divisor of 0 would divide by zero
    m_hasDepth = depth;
    m_name = name;
    // The members keep the full size and only the attachments shrink: 1366 x 768 with divisor 4
    // gives 341 x 192, the remainder being dropped.
    const int width = m_width / int(m_divisor);
    const int height = m_height / int(m_divisor);

    m_texture = nullptr;
    m_glTexture = 0;
    if (g_textureSource) {
        FramebufferTextureSource::RenderTexture colour =
            g_textureSource->loadRenderTexture(name, uint32_t(width), uint32_t(height), channelCode);
        m_texture = colour.texture;
        m_glTexture = colour.glTexture;
    }
    if (!m_glTexture)
        KRN_LOG("Framebuffer %s has no colour texture", name.c_str());

    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (m_glTexture)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_glTexture, 0);
    if (m_hasDepth) {
        glGenRenderbuffers(1, &m_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    }
    // An incomplete framebuffer is used as it is; the status is kept for callers that ask.
    m_status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Creation ends with the screen bound, so a caller that was drawing into another framebuffer
    // has to activate that one again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Framebuffer::destroy()
{
    // A zero m_fbo means nothing was created, which makes a second destroy harmless and lets the
    // constructor's first create pass straight through.
    if (!m_fbo)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The screen is bound now; a record still naming this object would dangle.
    if (_currentFboPtr == this) {
        _currentFboId = 0;
        _currentFboPtr = nullptr;
    }
    glDeleteFramebuffers(1, &m_fbo);
    m_fbo = 0;
    if (m_depthBuffer) {
        glDeleteRenderbuffers(1, &m_depthBuffer);
        m_depthBuffer = 0;
    }
}

void Framebuffer::activate(const glm::ivec4& viewport)
{
    _currentFboId = m_fbo;
    _currentFboPtr = this;
    // The undivided viewport is recorded, so handing it to activate again gives the same result.
    _currentFboViewport = viewport;
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    // Only the size is divided, not the origin: (10, 20, 1280, 720) with divisor 2 becomes a 640 x
    // 360 box at (10, 20).
    setViewportAndScissor(viewport.x, viewport.y, viewport.z / int(m_divisor), viewport.w / int(m_divisor));
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    if (m_hasDepth)
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
}

void Framebuffer::deactivate()
{
    // The id and pointer now stand for the screen, while _currentFboViewport keeps the value of
    // the last activation.
    _currentFboId = 0;
    _currentFboPtr = nullptr;
    if (m_hasDepth)
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Framebuffer::deactivateAndRestoreScreenViewport(const glm::ivec4& viewport)
{
    deactivate();
    setViewportAndScissor(viewport.x, viewport.y, viewport.z, viewport.w);
}

void Framebuffer::activatePrimary(const glm::ivec4& viewport)
{
    _currentFboId = 0;
    _currentFboPtr = nullptr;
    _currentFboViewport = viewport;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    setViewportAndScissor(viewport.x, viewport.y, viewport.z, viewport.w);
}

void Framebuffer::clear(const glm::vec4& colour)
{
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace KRN
