#pragma once

#include "base/Singleton.h"
#include "graphics/ResourceManager.h"
#include "graphics/TextureAtlas.h"

class TiXmlElement;

namespace KRN {

// The texture atlases by name, read from the "atlas" elements of the resource
// files. There is no default atlas: a name that is not loaded yields null.
// An atlas kept by a scene load takes its texture again, because the texture
// pass that runs before the atlas pass drops textures nobody requested.
class TextureAtlasManager : public ResourceManager<TextureAtlas> {
public:
    // A new definition from an "atlas" element: its "filename" joined to the
    // primary folder when that file exists, else to the fallback folder (both
    // end in "atlases/"). A name that would leave the folder loads nothing.
    TextureAtlas::Def* createDefFromXml(const TiXmlElement* element, const char* primaryFolder,
                                        const char* fallbackFolder) const;

    // The loaded atlas of that name, else a new one read from the definition's
    // file with its texture; null when the file cannot be read.
    TextureAtlas* load(FixedSymbol name, const TextureAtlas::Def* def) override;
    // Takes the sprites out of the shared table, then destroys the atlas. Its
    // texture stays with the texture manager until that manager's next pass.
    iterator unload(FixedSymbol name) override;
    // The file stays the one the atlas was loaded from; the texture is taken again.
    void reconfigure(FixedSymbol name, const TextureAtlas::Def* def) override;

    // One "atlas" element ("name", "filename" relative to its "atlases/"
    // folder) per loaded atlas of the scope, by name.
    void saveToXml(TiXmlElement* parent, FixedSymbol scope) const;
};

} // namespace KRN
