#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

namespace KRN {

class VBO;

// The GL state calls of the graphics core, the only place besides VBO and
// Framebuffer that talks to OpenGL for drawing, textures, shaders, attributes
// and uniforms. GL 2.1 with the context current; GL errors are not queried.
// Enums and object names are GL values, passed as plain integers so that this
// header does not pull in the GL headers.
class RenderTarget {
public:
    // The fixed GL state a material sets when it is bound. KRN::Material
    // derives from it, so setMaterial(*material) binds a material.
    struct MaterialState {
        bool enableBlending = true;
        uint32_t srcBlendFactor = 0x0302; // src alpha
        uint32_t dstBlendFactor = 0x0303; // 1 - src alpha
        glm::vec2 textureScale{1.0f, 1.0f};
        uint32_t wrapMode = 0x2900; // clamp
        float lineWidth = 1.0f;
        // Render-to-texture blending.
        bool rtt = false;
    };

    // Level 0 of a texture: what texImage2D hands to GL (unsigned bytes);
    // Texture::upload fills it from the texture.
    struct TextureImage {
        uint32_t internalFormat = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t format = 0;
        const void* pixels = nullptr; // null allocates storage only
    };

    static void beforeDraw() {}
    // Unbinds the vertex and the index buffer.
    static void afterDraw();
    static void beforeRenderer();
    static void afterRenderer();

    static void enableDepthTest();
    static void disableDepthTest();
    // On: depth writes on and the depth buffer cleared; off: depth writes off.
    static void activateDepthTest(bool on);

    // Texture matrix (left current), blending and the wrap mode of the bound
    // 2D texture.
    static void setMaterial(const MaterialState& material);
    static void enableTexturing();
    static void disableTexturing();
    // Linear filters and the material's wrap mode for the bound 2D texture.
    static void setTextureParameters(const MaterialState& material);
    static void setTexture(uint32_t name);
    static void bindTexture(uint32_t target, uint32_t name);
    static void texParameteri(uint32_t target, uint32_t name, int value);
    static void genTextures(int n, uint32_t* names);
    // Deletes the one texture name at `names`.
    static void deleteTextures(int n, const uint32_t* names);
    static void texImage2D(uint32_t target, const TextureImage& texture);
    // Row alignment of pixel data handed to GL (GL's default is 4).
    static void setUnpackAlignment(int bytes);
    static void texSubImage2D(uint32_t target, int level, glm::ivec2 offset, glm::ivec2 size, uint32_t format,
                              uint32_t type, const void* data);

    // Create, source and compile; the compile status is not read.
    static uint32_t loadVertexShader(int count, const char* const* strings, const int* lengths);
    static uint32_t loadFragmentShader(int count, const char* const* strings, const int* lengths);
    // Binds "a_position" to 0, "a_texcoord" to 1, "a_color" to 2, links, and
    // logs the info log when linking fails. Returns the program either way.
    static uint32_t linkShaders(uint32_t vertexShader, uint32_t fragmentShader);
    // Whether a shader object compiled; its info log goes to `log` when asked.
    static bool shaderCompiled(uint32_t shader, std::string* log);
    // Whether a program linked.
    static bool programLinked(uint32_t program);
    static void deleteShader(uint32_t name);
    static void deleteShaderProgram(uint32_t name);
    static void setShaderProgram(uint32_t name);

    static void enableVertexAttrib(uint32_t index);
    static void disableVertexAttrib(uint32_t index);
    // Attribute `index` reads `components` floats per vertex from the bound
    // array buffer, strideFloats floats apart, starting offsetFloats in.
    static void linkOffsetAttributeLocation(const VBO* vbo, int components, int strideFloats, int offsetFloats,
                                            uint32_t index);

    static int getUniformLocation(uint32_t program, const char* name);
    static int getAttribLocation(uint32_t program, const char* name);
    static void setUniform1f(int location, float x);
    static void setUniform2f(int location, float x, float y);
    static void setUniform3f(int location, float x, float y, float z);
    static void setUniform4f(int location, float x, float y, float z, float w);
    static void setUniform1i(int location, int x);
    static void setUniform1fv(int location, int count, const float* values);
    static void setUniform2fv(int location, int count, const float* values);
    static void setUniform4fv(int location, int count, const float* values);
    static void setUniformMatrix3fv(int location, int count, bool transpose, const float* values);
    static void setUniformMatrix4fv(int location, int count, bool transpose, const float* values);
    static void setVertexUniformMatrix4fv(int location, const float* values);
};

} // namespace KRN
