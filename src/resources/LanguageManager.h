#pragma once

#include "base/Singleton.h"
#include "graphics/ResourceManager.h"
#include "resources/Language.h"

#include <string>

class TiXmlElement;

namespace KRN {

// The languages by name, loaded from "languages/<name>.strings" in the
// project data folder when a scene's resource files ask for them ("language"
// elements), and the active language that LocalizedString translates with.
class LanguageManager : public ResourceManager<Language> {
public:
    LanguageManager();

    // Always gives the language; a missing or unreadable file leaves it empty.
    Language* load(FixedSymbol name, const Def* def) override;
    // Reads the strings file of the loaded language of that name again.
    void reconfigure(FixedSymbol name, const Def* def) override;
    // Forgets the active language when it goes.
    iterator unload(FixedSymbol name) override;
    void shutdown() override;

    // Empties the language and reads its strings file again.
    void loadTranslationFile(Language* language);
    // "<project data>languages/<name>.strings"; empty for a name that is not
    // a plain file name.
    static std::string stringsPath(FixedSymbol name);

    // A "language" element: its "name" is the caller's to read.
    Def* createDefFromXml(const TiXmlElement* element) const;
    // One "language" element with its "name" for each loaded language of that
    // scope, in byte-wise order of the names.
    void saveToXml(TiXmlElement* parent, FixedSymbol scope) const;

    // The language of that name, else the default one ("English"), else none.
    void activate(FixedSymbol name);
    Language* activeLanguage() const { return m_active; }

private:
    Language* m_active = nullptr;
};

} // namespace KRN
