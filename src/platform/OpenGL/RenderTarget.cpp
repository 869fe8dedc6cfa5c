/*
 * Wraps the OpenGL calls for material state, textures, shaders, attributes and uniforms in static
 * functions that keep no state of their own. What a call affects therefore depends on what is
 * bound in GL at that moment: texture parameters go to the bound texture, attribute pointers to
 * the bound array buffer, uniforms to the program in use. A shader program is made by compiling
 * both stages, linking them with linkShaders and then selecting it with setShaderProgram. Compile
 * and link failures still return an object name, so callers ask shaderCompiled and programLinked
 * for the outcome.
 */
#include "platform/OpenGL/RenderTarget.h"

#include "platform/os/Logger.h"

#include <GL/glew.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace KRN {

namespace {

// With null lengths GL reads each string up to its terminating zero; otherwise lengths needs one
// entry per string. The name is returned even when compilation failed.
GLuint compileShader(GLenum kind, int count, const char* const* strings, const int* lengths)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, count, strings, lengths);
    glCompileShader(shader);
    return shader;
}

} // namespace

// While a buffer stays bound, GL reads a pointer argument as an offset into it, so later code
// using client memory needs both targets free.
void RenderTarget::afterDraw()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void RenderTarget::beforeRenderer() { glEnable(GL_SCISSOR_TEST); }

// Returns to the fixed-function pipeline with texturing and blending off and white as the current
// colour, so later drawing is not tinted by the last colour used.
void RenderTarget::afterRenderer()
{
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void RenderTarget::enableDepthTest() { glEnable(GL_DEPTH_TEST); }

void RenderTarget::disableDepthTest() { glDisable(GL_DEPTH_TEST); }

// Despite its name this leaves GL_DEPTH_TEST alone; enableDepthTest and disableDepthTest switch
// the test itself.
void RenderTarget::activateDepthTest(bool on)
{
    if (on) {
        // The mask has to be opened first, because glClear does not touch the depth buffer while
        // depth writes are off.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        glDepthMask(GL_FALSE);
    }
}

void RenderTarget::setMaterial(const MaterialState& material)
{
    glMatrixMode(GL_TEXTURE);
    // Starting from identity keeps the scales of successive materials from multiplying up.
    glLoadIdentity();
    glScalef(material.textureScale.x, material.textureScale.y, 1.0f);

    if (material.enableBlending) {
        glEnable(GL_BLEND);
        // Each colour channel is weighted by itself, and the target's alpha is multiplied by the
        // source's. Source 0.5 over target 0.8 gives 0.5 * 0.5 + 0.8 * 0.5 = 0.65 in colour and
        // 0.8 * 0.5 = 0.4 in alpha.
        if (material.rtt)
            glBlendFuncSeparate(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_SRC_ALPHA);
        else
            glBlendFuncSeparate(material.srcBlendFactor, material.dstBlendFactor, GL_ONE, GL_ONE);
        // Smoothed lines express their edge coverage through alpha, which shows only with blending
        // on. The other branch leaves smoothing and line width as they were.
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(material.lineWidth);
    } else {
        glDisable(GL_BLEND);
    }

    // The wrap mode is stored in the texture object, so the material's texture has to be bound
    // before this call.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(material.wrapMode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(material.wrapMode));
}

void RenderTarget::enableTexturing() { glEnable(GL_TEXTURE_2D); }

void RenderTarget::disableTexturing() { glDisable(GL_TEXTURE_2D); }

void RenderTarget::setTextureParameters(const MaterialState& material)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(material.wrapMode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(material.wrapMode));
}

void RenderTarget::setTexture(uint32_t name) { glBindTexture(GL_TEXTURE_2D, name); }

void RenderTarget::bindTexture(uint32_t target, uint32_t name) { glBindTexture(target, name); }

// Here name is the enum of the parameter to set, not a texture object.
void RenderTarget::texParameteri(uint32_t target, uint32_t name, int value) { glTexParameteri(target, name, value); }

void RenderTarget::genTextures(int n, uint32_t* names) { glGenTextures(n, names); }

void RenderTarget::deleteTextures(int n, const uint32_t* names)
{
    (void)n; // callers pass one name
    glDeleteTextures(1, names);
}

void RenderTarget::texImage2D(uint32_t target, const TextureImage& texture)
{
    glTexImage2D(target, 0, GLint(texture.internalFormat), GLsizei(texture.width), GLsizei(texture.height), 0,
                 texture.format, GL_UNSIGNED_BYTE, texture.pixels);
}

// With alignment 4, rows of 3 RGB byte pixels (9 bytes) are read 12 bytes apart; tightly packed
// rows of that width need 1. The setting stays in force for later uploads.
void RenderTarget::setUnpackAlignment(int bytes) { glPixelStorei(GL_UNPACK_ALIGNMENT, bytes); }

void RenderTarget::texSubImage2D(uint32_t target, int level, glm::ivec2 offset, glm::ivec2 size, uint32_t format,
                                 uint32_t type, const void* data)
{
    glTexSubImage2D(target, level, offset.x, offset.y, size.x, size.y, format, type, data);
}

uint32_t RenderTarget::loadVertexShader(int count, const char* const* strings, const int* lengths)
{
    return compileShader(GL_VERTEX_SHADER, count, strings, lengths);
}

uint32_t RenderTarget::loadFragmentShader(int count, const char* const* strings, const int* lengths)
{
    return compileShader(GL_FRAGMENT_SHADER, count, strings, lengths);
}

uint32_t RenderTarget::linkShaders(uint32_t vertexShader, uint32_t fragmentShader)
{
    GLuint program = glCreateProgram();
    // Attribute locations take effect at link time, so they must be bound before glLinkProgram.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texcoord");
    glBindAttribLocation(program, 2, "a_color");
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);

    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        // The extra byte keeps the buffer non-empty and zero-terminated even when GL reports a log
        // length of 0.
        std::string log(size_t(length > 0 ? length : 0) + 1, '\0');
        glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
        KRN_LOG("Link log: %s", log.c_str());
    }
    return program;
}

bool RenderTarget::shaderCompiled(uint32_t shader, std::string* log)
{
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (log) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
        glGetShaderInfoLog(shader, GLsizei(text.size()), nullptr, text.data());
        // Cuts off the terminating zeros that the buffer had room for, so that size() matches the
        // visible text.
        text.resize(std::strlen(text.c_str()));
        *log = std::move(text);
    }
    return compiled == GL_TRUE;
}

bool RenderTarget::programLinked(uint32_t program)
{
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

// linkShaders does not detach its shaders, so one deleted here is only marked while its program
// lives, and GL frees it after the program is deleted.
void RenderTarget::deleteShader(uint32_t name) { glDeleteShader(name); }

void RenderTarget::deleteShaderProgram(uint32_t name) { glDeleteProgram(name); }

void RenderTarget::setShaderProgram(uint32_t name) { glUseProgram(name); }

void RenderTarget::enableVertexAttrib(uint32_t index) { glEnableVertexAttribArray(index); }

void RenderTarget::disableVertexAttrib(uint32_t index) { glDisableVertexAttribArray(index); }

void RenderTarget::linkOffsetAttributeLocation(const VBO* vbo, int components, int strideFloats, int offsetFloats,
                                               uint32_t index)
{
    (void)vbo; // the caller has bound it
    // GL takes bytes where the callers count floats: a stride of 9 and an offset of 3 become 36
    // and 12. The attribute remembers the buffer bound now, so binding another one later does not
    // redirect it.
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, strideFloats * GLsizei(sizeof(float)),
                          reinterpret_cast<const void*>(uintptr_t(offsetFloats) * sizeof(float)));
}

// Gives -1 for a name that is not an active uniform, including one the shader compiler dropped as
// unused. The glUniform calls silently ignore that location.
int RenderTarget::getUniformLocation(uint32_t program, const char* name) { return glGetUniformLocation(program, name); }

int RenderTarget::getAttribLocation(uint32_t program, const char* name) { return glGetAttribLocation(program, name); }

void RenderTarget::setUniform1f(int location, float x) { glUniform1f(location, x); }

void RenderTarget::setUniform2f(int location, float x, float y) { glUniform2f(location, x, y); }

void RenderTarget::setUniform3f(int location, float x, float y, float z) { glUniform3f(location, x, y, z); }

void RenderTarget::setUniform4f(int location, float x, float y, float z, float w) { glUniform4f(location, x, y, z, w); }

void RenderTarget::setUniform1i(int location, int x) { glUniform1i(location, x); }

void RenderTarget::setUniform1fv(int location, int count, const float* values) { glUniform1fv(location, count, values); }

// The count is in vectors, not floats: 3 here reads 6 floats, and 3 in setUniform4fv reads 12.
void RenderTarget::setUniform2fv(int location, int count, const float* values) { glUniform2fv(location, count, values); }

void RenderTarget::setUniform4fv(int location, int count, const float* values) { glUniform4fv(location, count, values); }

void RenderTarget::setUniformMatrix3fv(int location, int count, bool transpose, const float* values)
{
    glUniformMatrix3fv(location, count, transpose ? GL_TRUE : GL_FALSE, values);
}

// Each matrix takes 16 floats, read column by column unless transpose is set.
void RenderTarget::setUniformMatrix4fv(int location, int count, bool transpose, const float* values)
{
    glUniformMatrix4fv(location, count, transpose ? GL_TRUE : GL_FALSE, values);
}

void RenderTarget::setVertexUniformMatrix4fv(int location, const float* values)
{
    glUniformMatrix4fv(location, 1, GL_FALSE, values);
}

} // namespace KRN
