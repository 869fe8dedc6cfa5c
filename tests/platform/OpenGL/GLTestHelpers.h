#pragma once

// Helpers shared by the GL wrapper tests (header only: every .cpp of this
// folder that needs a context is a *_gl_test.cpp).

#include "common/GLTestContext.h"
#include "platform/OpenGL/FramebufferTextureSource.h"
#include "platform/OpenGL/RenderTarget.h"

#include <GL/glew.h>

#include <array>
#include <string>
#include <vector>

namespace KRN::Test {

// Stands in for the texture manager: makes a bare RGBA8 GL texture of the
// requested size and remembers what was asked.
class GLTextureSource : public FramebufferTextureSource {
public:
    struct Request {
        std::string name;
        uint32_t width, height, channelCode;
    };

    ~GLTextureSource() override
    {
        for (uint32_t name : textures)
            RenderTarget::deleteTextures(1, &name);
    }

    RenderTexture loadRenderTexture(FixedSymbol name, uint32_t width, uint32_t height, uint32_t channelCode) override
    {
        requests.push_back({name.c_str(), width, height, channelCode});
        uint32_t texture = 0;
        RenderTarget::genTextures(1, &texture);
        RenderTarget::bindTexture(GL_TEXTURE_2D, texture);
        RenderTarget::texImage2D(GL_TEXTURE_2D, {GL_RGBA8, width, height, GL_RGBA, nullptr});
        RenderTarget::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        RenderTarget::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        RenderTarget::bindTexture(GL_TEXTURE_2D, 0);
        textures.push_back(texture);
        return {nullptr, texture};
    }

    std::vector<Request> requests;
    std::vector<uint32_t> textures;
};

using Pixel = std::array<int, 4>;

// The pixel at (x, y) of the bound read framebuffer.
inline Pixel readPixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

inline std::array<int, 4> integerv4(GLenum name)
{
    GLint v[4] = {};
    glGetIntegerv(name, v);
    return {v[0], v[1], v[2], v[3]};
}

inline int integerv(GLenum name)
{
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// Compiles and links through the wrappers.
inline uint32_t buildProgram(const char* vertex, const char* fragment)
{
    uint32_t vs = RenderTarget::loadVertexShader(1, &vertex, nullptr);
    uint32_t fs = RenderTarget::loadFragmentShader(1, &fragment, nullptr);
    uint32_t program = RenderTarget::linkShaders(vs, fs);
    RenderTarget::deleteShader(vs);
    RenderTarget::deleteShader(fs);
    return program;
}

inline constexpr const char* PlainVertexShader = R"(#version 120
attribute vec2 a_position;
uniform vec2 u_offset;
void main() { gl_Position = vec4(a_position + u_offset, 0.0, 1.0); }
)";

inline constexpr const char* PlainFragmentShader = R"(#version 120
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
)";

} // namespace KRN::Test
