/*
 * Reads an atlas description into sprite records and ties the atlas to one texture registered
 * under the atlas's own name. The description has to be loaded before the texture, because it
 * supplies the image path. The atlas owns its records, while the shared sprite table holds plain
 * pointers to them; the texture is only borrowed from the texture manager.
 */
#include "graphics/TextureAtlas.h"

#include "graphics/ResourceFiles.h"
#include "graphics/TextureManager.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace KRN {

namespace {

// The leading decimal number of the text (0 without one), in its low 16 bits.
uint16_t low16(const char* text) { return static_cast<uint16_t>(text ? std::strtoll(text, nullptr, 10) : 0); }

// Attributes that are absent leave the record's initial values, and unknown ones are ignored.
// Numbers wrap to 16 bits: "65537" is stored as 1 and "-1" as 65535.
void readSprite(const TiXmlElement& element, TextureAtlas::TextureDescription& sprite)
{
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (!std::strcmp(name, "n"))
            sprite.name = FixedSymbolize(value);
        else if (!std::strcmp(name, "x"))
            sprite.x = low16(value);
        else if (!std::strcmp(name, "y"))
            sprite.y = low16(value);
        else if (!std::strcmp(name, "w"))
            sprite.w = low16(value);
        else if (!std::strcmp(name, "h"))
            sprite.h = low16(value);
        else if (!std::strcmp(name, "oX"))
            sprite.oX = low16(value);
        else if (!std::strcmp(name, "oY"))
            sprite.oY = low16(value);
        else if (!std::strcmp(name, "oW"))
            sprite.oW = low16(value);
        else if (!std::strcmp(name, "oH"))
            sprite.oH = low16(value);
    }
}

} // namespace

TextureAtlas::TextureAtlas(FixedSymbol name, const Def& def) : m_def(std::make_unique<Def>(def)) { setName(name); }

TextureAtlas::~TextureAtlas() { release(); }

bool TextureAtlas::loadFromFile(const char* path)
{
    TiXmlDocument document;
    if (!ResourceFiles::loadDocument(document, path))
        return false;
    const TiXmlElement* root = document.FirstChildElement("TextureAtlas");
    if (!root)
        return false;

    m_imagePath = FixedSymbolize(root->Attribute("imagePath"));
    int number = 0;
    if (root->QueryIntAttribute("width", &number) == TIXML_SUCCESS)
        m_width = number;
    if (root->QueryIntAttribute("height", &number) == TIXML_SUCCESS)
        m_height = number;

    for (const TiXmlElement* child = root->FirstChildElement("sprite"); child;
         child = child->NextSiblingElement("sprite")) {
        // Each record is allocated on its own, so the pointer put in the shared table stays valid
        // when m_records grows.
        auto record = std::make_unique<TextureDescription>();
        readSprite(*child, *record);
        m_sprites.push_back(record->name);
        s_allTextures.emplace(record->name, record.get());
        KRN_LOG("Loading atlas sprite %s", record->name.c_str());
        m_records.push_back(std::move(record));
    }
    return true;
}

void TextureAtlas::loadTexture()
{
    TextureManager* textures = Singleton<TextureManager>::instance();
    if (Texture* loaded = textures->getIfLoaded(name())) {
        m_texture = loaded;
        return;
    }
    // Cleared first, so a rejected image path leaves no pointer from an earlier load.
    m_texture = nullptr;
    // The image name comes from data: it may name subfolders of the atlas
    // image folder, never leave it.
    if (!ResourceFiles::staysInsideFolder(m_imagePath.c_str())) {
        KRN_LOG("Atlas %s: image path '%s' leaves its folder; no texture", name().c_str(), m_imagePath.c_str());
        return;
    }
    Texture::Def def;
    // The resource path is joined without a separator, so it must already end in one.
    std::string path = std::string(System::projectResourcePath().c_str()) + "textures/atlases/" + m_imagePath.c_str();
    def.filename = FixedSymbolize(path.c_str());
    m_texture = textures->load(name(), &def);
}

void TextureAtlas::release()
{
    // The table entries go before the records they point to are freed. A second call finds both
    // lists empty and does nothing.
    for (FixedSymbol sprite : m_sprites)
        s_allTextures.erase(sprite);
    m_sprites.clear();
    m_records.clear();
}

const TextureAtlas::TextureDescription* TextureAtlas::sprite(FixedSymbol name) const
{
    // A linear search in file order, so the first record with the name wins.
    for (const auto& record : m_records)
        if (record->name == name)
            return record.get();
    return nullptr;
}

Texture* TextureAtlas::texture() const
{
    if (!m_texture || !Singleton<TextureManager>::exists())
        return nullptr;
    // The stored pointer is compared, not dereferenced, because the manager may have dropped the
    // texture since. If the name now gives another texture or none, the result is null.
    return Singleton<TextureManager>::instance()->getIfLoaded(name()) == m_texture ? m_texture : nullptr;
}

} // namespace KRN
