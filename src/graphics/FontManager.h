#pragma once

#include "base/Singleton.h"
#include "graphics/Font.h"
#include "graphics/ResourceManager.h"

class TiXmlElement;

namespace KRN {

// The bitmap fonts by name, read from the "font" elements of the resource
// files; a name that is not loaded yields "defaultFont". A font draws from
// the texture of its own name, which the same resource file requests. A
// font requested again stays as it was loaded.
class FontManager : public ResourceManager<Font> {
public:
    // Sets the default name and loads the editor's font "editorFont"
    // (persistent, no scope) from the engine-wide resource folder.
    void init();

    // A new definition from a "font" element: its "filename" joined to the
    // primary folder when that file exists, else to the fallback folder (both
    // end in "fonts/"). A name that would leave the folder reads no file.
    Font::Def* createDefFromXml(const TiXmlElement* element, const char* primaryFolder,
                                const char* fallbackFolder) const;

    // A new font of that name read from the definition's file and registered.
    // A file that cannot be read leaves a font without glyphs, which draws nothing.
    Font* load(FixedSymbol name, const Font::Def* def) override;

    // One "font" element ("name", "filename" relative to its "fonts/"
    // folder) per loaded font of the scope, by name. Fonts without a scope
    // (the editor's) are never written.
    void saveToXml(TiXmlElement* parent, FixedSymbol scope) const;
};

} // namespace KRN
