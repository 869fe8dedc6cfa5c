/*
 * Answers what the current GL context can do and guards GPU effects against missing resources and
 * excessive sizes. Probe results and the record of what was already logged sit in one Probes
 * object, filled on first demand and emptied by resetProbes. The limit checks report through the
 * log and, when a component is given, through the editor's notices, then return a usable count or
 * a refusal. The GL probes need a current context with GLEW initialised.
 */
#include "components/particlesystems/GpuEffects.h"

#include "base/Symbol.h"
#include "componentsystem/Component.h"
#include "core/Notices.h"
#include "graphics/Material.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "platform/os/Logger.h"

#include <GL/glew.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace KRN::GpuEffects {

namespace {

// Answers that hold for one GL context. The two feature fields become 0 or 1 once probed, so a
// negative result is remembered as well.
struct Probes {
    int instancing = -1; // -1 not probed yet
    int floatTextures = -1;
    int32_t maxTextureSize = 0; // 0 not probed yet
    bool instancingLogged = false;
    std::set<std::string> missingTextures;
    std::map<uint16_t, uint32_t> status;
    std::map<uint16_t, uint16_t> formats;
};

Probes& probes()
{
    static Probes p;
    return p;
}

// GL_VERSION begins with "major.minor", so "4.0" passes a request for 3.0 by its major number and
// "2.1" fails. A null string or one that does not start with numbers counts as too old.
bool glAtLeast(int major, int minor)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int ma = 0, mi = 0;
    if (!version || std::sscanf(version, "%d.%d", &ma, &mi) != 2)
        return false;
    return ma > major || (ma == major && mi >= minor);
}

template <class T>
void writeValue(Material* material, const char* name, const T& value)
{
    if (material)
        material->setParameterValue(name, value);
}

} // namespace

bool instancingAvailable()
{
    Probes& p = probes();
    if (p.instancing < 0) {
        // Both the extension flag and the loaded entry point are required, since calling a null
        // pointer would crash. Asking before GLEW is initialised stores a 0 that lasts until
        // resetProbes.
        p.instancing = (GLEW_ARB_draw_instanced && glDrawArraysInstancedARB) ? 1 : 0;
        if (!p.instancing && !p.instancingLogged) {
            p.instancingLogged = true;
            KRN_LOG("* No instanced drawing (GL_ARB_draw_instanced): GPU particles and lightning draw nothing");
        }
    }
    return p.instancing == 1;
}

bool floatTexturesAvailable()
{
    Probes& p = probes();
    if (p.floatTextures < 0) {
        const bool gl30 = glAtLeast(3, 0);
        // GL 3.0 took both extensions into the core, so a 3.0 context passes even if it does not
        // list them.
        p.floatTextures = ((GLEW_ARB_texture_float || gl30) && (GLEW_ARB_texture_rg || gl30)) ? 1 : 0;
        if (!p.floatTextures)
            KRN_LOG("* No float textures (GL_ARB_texture_float, GL_ARB_texture_rg): no force-grid texture");
    }
    return p.floatTextures == 1;
}

// Replacing the whole object also drops the cached render formats and the missing texture names,
// so those are probed and reported afresh.
void resetProbes() { probes() = Probes(); }

namespace {

void reportGpuEffectLimit(Component* who, const std::string& text)
{
    KRN_LOG("* %s: %s", who ? who->className().c_str() : "GPU effect", text.c_str());
    if (who)
        Notices::notify(WarnLevel::Warning, text.c_str(), who);
}

} // namespace

// Bounds from above alone: 2000000 against a limit of 1048576 gives 1048576, while -3 comes back
// as -3 and is left to the caller. The 64-bit parameter holds both u32 and int32_t counts without
// changing their value.
int64_t boundedCount(int64_t count, int64_t limit, Component* who, const char* property)
{
    if (count <= limit)
        return count;
    const std::string most = std::to_string(limit);
    reportGpuEffectLimit(who, std::string(property) + " " + std::to_string(count) + " is more than " + most + "; " +
                                  most + " are used");
    return limit;
}

int32_t maxTextureSize()
{
    Probes& p = probes();
    if (p.maxTextureSize == 0) {
        // Without a context GLEW has loaded nothing and GL answers nothing:
        // the fallback is not kept, so the context's answer is taken later.
        GLint size = 0;
        if (glGenFramebuffers)
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        if (size <= 0)
            return 2048;
        p.maxTextureSize = size;
    }
    return p.maxTextureSize;
}

bool acceptFramebufferSize(int64_t width, int64_t height, Component* who, const char* property)
{
    const int64_t side = maxTextureSize();
    // The sides are tested first, so the product is formed from positive 32-bit values and cannot
    // overflow. 1024 x 1024 is exactly the limit and passes; 2048 x 1024 is refused even where the
    // driver allows such sides.
    if (width >= 1 && height >= 1 && width <= side && height <= side &&
        uint64_t(width) * uint64_t(height) <= MaxFramebufferTexels)
        return true;
    reportGpuEffectLimit(who, std::string(property) + " " + std::to_string(width) + " x " + std::to_string(height) +
                                  " refused: each side 1 to " + std::to_string(side) + " and at most " +
                                  std::to_string(MaxFramebufferTexels) + " texels; the size stays as it was");
    return false;
}

Texture* requiredTexture(const char* name, Component* who)
{
    Texture* texture = Singleton<TextureManager>::instance()->getIfLoaded(FindFixedSymbol(name));
    if (texture)
        return texture;
    // insert reports true just the first time a name is added, which limits the message to one per
    // name. The lookup above is repeated at each call, so a texture loaded later is still found.
    if (probes().missingTextures.insert(name).second) {
        const std::string text = std::string("the texture \"") + name + "\" is not loaded; the effect stays off";
        KRN_LOG("* %s", text.c_str());
        if (who)
            Notices::notify(WarnLevel::Warning, text.c_str(), who);
    }
    return nullptr;
}

int32_t uniformLocation(const Material* material, const char* name)
{
    // A null material, a material without a shader and an undeclared uniform all end in -1, so
    // callers can write to the result without a test.
    const Shader* shader = material ? material->shader() : nullptr;
    const Shader::ParameterBase* p = shader ? shader->parameter(FindFixedSymbol(name)) : nullptr;
    return p ? p->location() : -1;
}

void setMaterialValue(Material* material, const char* name, float value) { writeValue(material, name, value); }
void setMaterialValue(Material* material, const char* name, const V2f& value) { writeValue(material, name, value); }
void setMaterialValue(Material* material, const char* name, const V3f& value) { writeValue(material, name, value); }
void setMaterialValue(Material* material, const char* name, int32_t value) { writeValue(material, name, value); }

uint32_t probedStatus(uint16_t numChannels)
{
    // find instead of the index operator, so that asking about an unprobed code adds no entry.
    auto it = probes().status.find(numChannels);
    return it == probes().status.end() ? 0 : it->second;
}

// Finds out by trial: it makes a 4 x 4 texture of the format, attaches it to a temporary
// framebuffer and asks GL whether that is complete. The bindings it touches are restored, so it
// can run in the middle of other GL work.
uint16_t renderableFormat(uint16_t numChannels)
{
    Probes& p = probes();
    if (auto it = p.formats.find(numChannels); it != p.formats.end())
        return it->second;
    const auto [internal, format] = Texture::formatsOf(numChannels);
    GLint previousFbo = 0, previousTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    // Errors left by earlier calls are drained, so that the check after the upload speaks of this
    // format alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // No pixels are passed, but GL still checks that format and type are a legal pair.
    const GLenum type = (numChannels == 18) ? GL_UNSIGNED_BYTE : GL_FLOAT;
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), 4, 4, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Stays 0 when the texture is refused or framebuffers are not available; 0 is not the complete
    // status, so the fallback below is taken.
    uint32_t status = 0;
    if (glGetError() == GL_NO_ERROR && glGenFramebuffers) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // Both bindings are restored before the temporary objects are deleted, because deleting a
        // bound object would reset its binding to 0.
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFbo));
        glDeleteFramebuffers(1, &fbo);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glDeleteTextures(1, &texture);
    p.status[numChannels] = status;
    uint16_t chosen = numChannels;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        chosen = 32;
        KRN_LOG("* A render target of texture format %u is not complete (status 0x%x); RGBA32F is used instead",
                unsigned(numChannels), unsigned(status));
    }
    // The fallback is cached as well: if 337 fails, formats[337] holds 32 and later calls return
    // it without a probe or a log line. Code 32 is returned without having been tested itself.
    p.formats[numChannels] = chosen;
    return chosen;
}

} // namespace KRN::GpuEffects
