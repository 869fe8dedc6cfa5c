/*
 * Builds textures from definitions, keeps the shared table of frame corners, and serves
 * framebuffers that need a texture to draw into. Definitions come from XML, from init for the
 * editor textures, or from loadRenderTexture, and all three kinds go through load, which creates
 * the image, uploads it, cuts frames and registers the result. Frames are stored as indices into
 * one corner table, so that table and its lookup map have to change together.
 */
#include "graphics/TextureManager.h"

#include "base/Initializer.h"
#include "graphics/ResourceFiles.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/os/System.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace KRN {

namespace {

// Framebuffers may be made before the texture manager's own start-up step:
// the manager exists, and is their texture source, from start-up on.
const bool g_TextureManagerHooked = [] {
    // Evaluating this constant during static initialization only registers the hook; the manager
    // itself is created when the hook runs.
    Initializer::AddStartupHook([] { Singleton<TextureManager>::instance(); });
    return true;
}();

// An attribute left out here is one that createDefFromXml leaves as a new definition has it, which
// keeps the saved file down to the values that differ.
template <typename T>
void setIfNotDefault(TiXmlElement& element, const char* attribute, const T& value, const T& defaultValue)
{
    const StringUtils::ExactFloats exact;
    if (value != defaultValue)
        element.SetAttribute(attribute, StringUtils::from(value).c_str());
}

} // namespace

TextureManager::TextureManager() { Framebuffer::setTextureSource(this); }

TextureManager::~TextureManager()
{
    // A source set by someone else after this manager was built stays in place.
    if (Framebuffer::textureSource() == this)
        Framebuffer::setTextureSource(nullptr);
}

void TextureManager::init()
{
    setDefaultResourceName(FixedSymbolize("defaultTexture"));
    struct EditorTexture {
        const char* name;
        const char* file;
    };
    for (EditorTexture editor : {EditorTexture{"defaultSkin", "textures/editor/DarkSkin2.png"},
                                 EditorTexture{"editorFont", "fonts/editor/editor.png"}}) {
        // The two parts are simply joined, so the resource path has to end in a separator for the
        // file to be found.
        std::string path = std::string(System::globalResourcePath().c_str()) + editor.file;
        Texture::Def def;
        def.filename = FixedSymbolize(path.c_str());
        // An editor texture that fails to load is skipped without an error, and the loop goes on
        // to the next.
        if (Texture* texture = load(FixedSymbolize(editor.name), &def))
            texture->setPersistent(true);
    }
}

void TextureManager::shutdown()
{
    // Frame indices still held by textures point at nothing from here on, so no frame may be
    // looked up until the textures are gone.
    clearFrameCoordinates();
    unloadAll();
}

Texture::Def* TextureManager::createDefFromXml(const TiXmlElement* element, const char* primaryFolder,
                                               const char* fallbackFolder) const
{
    // The definition is allocated here and handed to the caller as a plain pointer. Without an
    // element it keeps its defaults.
    auto* def = new Texture::Def;
    if (!element)
        return def;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (!std::strcmp(name, "filename")) {
            std::string path = ResourceFiles::resolve(primaryFolder, fallbackFolder, value);
            def->filename = path.empty() ? FixedSymbol() : FixedSymbolize(path.c_str());
            // A refused name and an absent one both leave filename empty. The flag tells them
            // apart: load returns null for a refused name, but makes a texture without an image
            // file for an absent one.
            def->fileRejected = path.empty();
        } else if (!std::strcmp(name, "cols")) {
            StringUtils::to(&def->cols, value);
        } else if (!std::strcmp(name, "rows")) {
            StringUtils::to(&def->rows, value);
        } else if (!std::strcmp(name, "useKeyColor")) {
            StringUtils::to(&def->useKeyColor, value);
        } else if (!std::strcmp(name, "preMultiplyAlpha")) {
            StringUtils::to(&def->preMultiplyAlpha, value);
        } else if (!std::strcmp(name, "particleTexture")) {
            StringUtils::to(&def->particleTexture, value);
        } else if (!std::strcmp(name, "keepBitmapData")) {
            StringUtils::to(&def->keepBitmapData, value);
        } else if (!std::strcmp(name, "numChannels")) {
            StringUtils::to(&def->numChannels, value);
        }
    }
    return def;
}

Texture* TextureManager::load(FixedSymbol name, const Texture::Def* def)
{
    // A loaded texture wins over the definition, which is not even looked at in that case.
    if (getIfLoaded(name))
        return get(name);
    if (!def || def->fileRejected)
        return nullptr;
    auto* texture = new Texture;
    texture->setName(name);
    texture->setPreMultiplyAlpha(def->preMultiplyAlpha);
    texture->setKeepBitmapData(def->keepBitmapData);
    texture->setDef(*def);
    // Without a file name this empty image is the final one, which is what loadRenderTexture
    // relies on; with one, loadFromFile runs after it.
    texture->setEmptyImage(def->width, def->height, def->numChannels);
    if (!def->filename.empty() && !texture->loadFromFile(def->filename.c_str())) {
        // Not registered yet, so the texture has to be deleted here and not through unload.
        delete texture;
        return nullptr;
    }
    texture->upload();
    // Key colour and grid exclude each other: with useKeyColor set, cols and rows have no effect
    // here.
    if (def->useKeyColor)
        texture->useKeyColor();
    else
        texture->setGrid(def->cols, def->rows);
    if (!def->keepBitmapData)
        texture->clearCache();
    return registerResource(name, texture);
}

TextureManager::iterator TextureManager::unload(FixedSymbol name)
{
    if (Texture* texture = getIfLoaded(name))
        texture->release();
    return ResourceManager<Texture>::unload(name);
}

uint32_t TextureManager::registerFrameCoordinates(const V2f* corners)
{
    // The key holds the raw bits of the corners, so two frames are equal only when they match bit
    // for bit. This also gives the map a strict order for values such as NaN, which float
    // comparison would not.
    std::array<uint32_t, 8> key;
    static_assert(sizeof(key) == 4 * sizeof(V2f));
    std::memcpy(key.data(), corners, sizeof(key));
    auto found = m_frameIndex.find(key);
    if (found != m_frameIndex.end())
        return found->second;
    // Taken before the corners are appended: with 12 corners stored the new frame gets index 3 and
    // occupies corners 12 to 15.
    const uint32_t index = frameCount();
    m_frameCoordinates.insert(m_frameCoordinates.end(), corners, corners + 4);
    m_frameIndex.emplace(key, index);
    return index;
}

void TextureManager::clearFrameCoordinates()
{
    // Both go together, as an index left in the map would be handed out for corners that are no
    // longer stored.
    m_frameCoordinates.clear();
    m_frameIndex.clear();
}

void TextureManager::saveToXml(TiXmlElement* parent, FixedSymbol scope) const
{
    if (!parent)
        return;
    const Texture::Def& d = Texture::_defaultDef;
    for (const Texture* texture : resourcesOfScope(scope)) {
        const Texture::Def* def = texture->def();
        TiXmlElement element("texture");
        element.SetAttribute("name", texture->name().c_str());
        element.SetAttribute("filename", ResourceFiles::relativeToFolder(def->filename.c_str(), "/textures/"));
        setIfNotDefault(element, "cols", def->cols, d.cols);
        setIfNotDefault(element, "rows", def->rows, d.rows);
        setIfNotDefault(element, "useKeyColor", def->useKeyColor, d.useKeyColor);
        setIfNotDefault(element, "preMultiplyAlpha", def->preMultiplyAlpha, d.preMultiplyAlpha);
        setIfNotDefault(element, "particleTexture", def->particleTexture, d.particleTexture);
        setIfNotDefault(element, "keepBitmapData", def->keepBitmapData, d.keepBitmapData);
        setIfNotDefault(element, "numChannels", def->numChannels, d.numChannels);
        // TinyXML inserts a copy, so the local element may go out of scope.
        parent->InsertEndChild(element);
    }
}

FramebufferTextureSource::RenderTexture TextureManager::loadRenderTexture(FixedSymbol name, uint32_t width,
                                                                          uint32_t height, uint32_t channelCode)
{
    // Asks with getIfLoaded because get would answer a missing name with the default texture.
    if (Texture* existing = getIfLoaded(name)) {
        const Texture::Def* def = existing->def();
        const bool fits = def->filename.empty() && existing->glTexture() && existing->width() == width &&
                          existing->height() == height && def->numChannels == channelCode;
        if (fits)
            return {existing, existing->glTexture()};
        // A change from 1024x768 to 1280x720, for instance, ends here. Texture pointers returned
        // earlier for this name are no longer valid, so the caller has to use the new result.
        unload(name);
    }
    Texture::Def def;
    def.width = uint16_t(width);
    def.height = uint16_t(height);
    def.numChannels = uint16_t(channelCode);
    Texture* texture = load(name, &def);
    // A failed load gives a null texture and GL name 0.
    return {texture, texture ? texture->glTexture() : 0u};
}

} // namespace KRN
