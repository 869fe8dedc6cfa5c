/*
 * Carries an atlas from its XML element to a registered resource and back. A definition gets
 * nothing here but the resolved file path; load builds the atlas from it and registers it only
 * once the file has been read. Unloading undoes the sprite registration before the base manager
 * removes the atlas.
 */
#include "graphics/TextureAtlasManager.h"

#include "graphics/ResourceFiles.h"

#include <tinyxml.h>

#include <string>

namespace KRN {

TextureAtlas::Def* TextureAtlasManager::createDefFromXml(const TiXmlElement* element, const char* primaryFolder,
                                                         const char* fallbackFolder) const
{
    auto* def = new TextureAtlas::Def;
    def->filename = ResourceFiles::resolveFilename(element, primaryFolder, fallbackFolder);
    return def;
}

TextureAtlas* TextureAtlasManager::load(FixedSymbol name, const TextureAtlas::Def* def)
{
    if (getIfLoaded(name))
        return get(name);
    if (!def)
        return nullptr;
    auto* atlas = new TextureAtlas(name, *def);
    // An empty path is a rejected or missing file name: nothing to read.
    if (def->filename.empty() || !atlas->loadFromFile(def->filename.c_str())) {
        delete atlas;
        return nullptr;
    }
    // Runs after the file is read, since the image name comes from it.
    atlas->loadTexture();
    return registerResource(name, atlas);
}

TextureAtlasManager::iterator TextureAtlasManager::unload(FixedSymbol name)
{
    // The shared table holds plain pointers to records the atlas owns, so they are taken out while
    // the atlas still exists.
    if (TextureAtlas* atlas = getIfLoaded(name))
        atlas->release();
    return ResourceManager<TextureAtlas>::unload(name);
}

void TextureAtlasManager::reconfigure(FixedSymbol name, const TextureAtlas::Def*)
{
    if (TextureAtlas* atlas = getIfLoaded(name))
        atlas->loadTexture();
}

void TextureAtlasManager::saveToXml(TiXmlElement* parent, FixedSymbol scope) const
{
    if (!parent)
        return;
    for (const TextureAtlas* atlas : resourcesOfScope(scope))
        ResourceFiles::appendNamedFile(parent, "atlas", atlas->name().c_str(), atlas->def()->filename.c_str(),
                                       "/atlases/");
}

} // namespace KRN
