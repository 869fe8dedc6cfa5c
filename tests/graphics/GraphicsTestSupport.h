#pragma once

// Helpers shared by the graphics resource tests (header only).

#include "common/TestSupport.h"
#include "core/Enum.h"
#include "graphics/Material.h"
#include "graphics/FontManager.h"
#include "graphics/MaterialManager.h"
#include "graphics/ResourceFiles.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"
#include "graphics/RenderMask.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/XmlUtils.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include <array>
#include <cstring>
#include <string>

namespace KRN::Test {

// The start-up routines materials need: the blend factor and wrap mode
// enums and the material properties.
inline void registerMaterialStartUp()
{
    Enum::preMain();
    RenderMask::preMain();
    Material::preMain();
}

// What the scene loader does with the global resource file: its elements
// requested from the managers with the scope "global". The document is
// loaded into `document`; the managers still have to process their requests.
inline bool requestGlobalResources(TiXmlDocument& document)
{
    const std::string global = System::globalResourcePath().c_str();
    const std::string path = global + "levels/resources.xml";
    return XmlUtils::loadDocument(document, path.c_str(), true) &&
           ResourceFiles::requestFromFile(path.c_str(), FixedSymbolize("global"), global.c_str(), global.c_str());
}

// Requests and loads them, in the scene loader's order of managers.
inline bool loadGlobalResources()
{
    TiXmlDocument document;
    if (!requestGlobalResources(document))
        return false;
    Singleton<ShaderManager>::instance()->processRequests();
    Singleton<MaterialManager>::instance()->processRequests();
    Singleton<TextureManager>::instance()->processRequests();
    Singleton<TextureAtlasManager>::instance()->processRequests();
    Singleton<FontManager>::instance()->processRequests();
    return true;
}

inline std::string graphicsFixture(const char* name) { return testDir() + "/graphics/fixtures/" + name; }

// What the log gains from construction to text().
class LogCapture {
public:
    LogCapture()
    {
        if (!logger.started())
            logger.start(true);
        m_start = readFile(logger.path()).size();
    }
    std::string text() const { return readFile(logger.path()).substr(m_start); }

private:
    size_t m_start = 0;
};

// An element parsed from XML text; the document keeps it alive.
class XmlElement {
public:
    explicit XmlElement(const char* xml) { m_document.Parse(xml); }
    const TiXmlElement* get() const { return m_document.RootElement(); }

private:
    TiXmlDocument m_document;
};

// The attributes of an element as "name=value" lines, in document order.
inline std::string attributesOf(const TiXmlElement* element)
{
    std::string out;
    for (const TiXmlAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
        out += std::string(a->Name()) + "=" + a->Value() + "\n";
    return out;
}

// A quad over the whole viewport through the program in use; attribute 0
// carries the position (given last, so it emits the vertex).
inline void drawQuad(float z = 0.0f)
{
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        glVertexAttrib2f(1, (c[0] + 1) / 2, (c[1] + 1) / 2);
        glVertexAttrib4f(2, 1, 1, 1, 1);
        glVertexAttrib3f(0, c[0], c[1], z);
    }
    glEnd();
}

// A bound framebuffer drawing into an RGBA8 texture of its own, with the
// viewport on it; the screen is bound again when it goes.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height)
    {
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        glViewport(0, 0, width, height);
    }
    ~OffscreenTarget()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteTextures(1, &m_texture);
    }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

private:
    GLuint m_texture = 0;
    GLuint m_fbo = 0;
};

inline std::array<int, 4> pixelAt(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

} // namespace KRN::Test
