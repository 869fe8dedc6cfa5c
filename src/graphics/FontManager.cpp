/*
 * Turns "font" elements into definitions, definitions into fonts registered by name, and loaded
 * fonts back into elements when a scope is saved. The editor's font takes the same path through
 * load, but its definition is built by hand with a full path, so no folder lookup is involved.
 */
#include "graphics/FontManager.h"

#include "graphics/ResourceFiles.h"
#include "platform/os/System.h"

#include <tinyxml.h>

#include <string>

namespace KRN {

void FontManager::init()
{
    setDefaultResourceName(FixedSymbolize("defaultFont"));
    Font::Def def;
    const std::string path = std::string(System::globalResourcePath().c_str()) + "fonts/editor/editor.fnt";
    def.filename = FixedSymbolize(path.c_str());
    if (Font* editor = load(FixedSymbolize("editorFont"), &def))
        editor->setPersistent(true);
}

Font::Def* FontManager::createDefFromXml(const TiXmlElement* element, const char* primaryFolder,
                                         const char* fallbackFolder) const
{
    auto* def = new Font::Def;
    def->filename = ResourceFiles::resolveFilename(element, primaryFolder, fallbackFolder);
    return def;
}

Font* FontManager::load(FixedSymbol name, const Font::Def* def)
{
    // The lookup comes before the null check, so a loaded name is returned even without a
    // definition, and a differing definition is ignored.
    if (Font* loaded = getIfLoaded(name))
        return loaded;
    if (!def)
        return nullptr;
    auto* font = new Font(name, *def);
    // An empty filename skips the read, yet the font is still registered.
    if (!def->filename.empty())
        font->loadFromFile(def->filename.c_str());
    return registerResource(name, font);
}

void FontManager::saveToXml(TiXmlElement* parent, FixedSymbol scope) const
{
    if (!parent || scope.empty())
        return;
    for (const Font* font : resourcesOfScope(scope))
        ResourceFiles::appendNamedFile(parent, "font", font->name().c_str(), font->def()->filename.c_str(), "/fonts/");
}

} // namespace KRN
