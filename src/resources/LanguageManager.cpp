/*
 * Keeps the loaded languages and fills each from its strings file, whose path is derived from the
 * language's name. Loading and reconfiguring share one reading routine, while activation only
 * stores a pointer that unload and shutdown have to reset.
 */
#include "resources/LanguageManager.h"

#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include <tinyxml.h>

#include <cstring>

namespace KRN {

LanguageManager::LanguageManager() { setDefaultResourceName(FixedSymbolize("English")); }

Language* LanguageManager::load(FixedSymbol name, const Def* def)
{
    // Registered before the file is read, because the path is built from the language's own name.
    Language* language = registerResource(name, new Language(def ? *def : Def{}));
    loadTranslationFile(language);
    return language;
}

void LanguageManager::reconfigure(FixedSymbol name, const Def*) { loadTranslationFile(get(name)); }

LanguageManager::iterator LanguageManager::unload(FixedSymbol name)
{
    // Compared before the base class unloads, while the name can still be looked up; afterwards
    // m_active would point to a language that is gone.
    if (m_active && getIfLoaded(name) == m_active)
        m_active = nullptr;
    return ResourceManager<Language>::unload(name);
}

void LanguageManager::shutdown()
{
    unloadAll();
    m_active = nullptr;
}

std::string LanguageManager::stringsPath(FixedSymbol name)
{
    // A language name from data is one file name inside the languages folder.
    const char* text = name.c_str();
    // Only the exact names "." and ".." are refused; a name such as "a..b" holds no separator and
    // stays in the folder.
    if (!*text || std::strchr(text, '/') || std::strchr(text, '\\') || std::strcmp(text, "..") == 0 ||
        std::strcmp(text, ".") == 0)
        return {};
    return std::string(System::projectResourcePath().c_str()) + "languages/" + text + ".strings";
}

void LanguageManager::loadTranslationFile(Language* language)
{
    if (!language)
        return;
    // Cleared before any early return, so a failed reload leaves no old translations behind.
    language->clear();
    const std::string path = stringsPath(language->name());
    if (path.empty()) {
        KRN_LOG("Language name %s is not a file name; the language stays empty", language->name().c_str());
        return;
    }
    char* buffer = nullptr;
    int length = 0;
    if (!File::load(path.c_str(), buffer, length))
        return;
    language->addStrings(buffer, length > 0 ? size_t(length) : 0);
    // The loaded buffer belongs to this function; addStrings has copied its entries into strings.
    delete[] buffer;
}

LanguageManager::Def* LanguageManager::createDefFromXml(const TiXmlElement*) const { return new Def{}; }

void LanguageManager::saveToXml(TiXmlElement* parent, FixedSymbol scope) const
{
    if (!parent)
        return;
    for (const Language* language : resourcesOfScope(scope)) {
        TiXmlElement element("language");
        element.SetAttribute("name", language->name().c_str());
        parent->InsertEndChild(element);
    }
}

void LanguageManager::activate(FixedSymbol name) { m_active = get(name); }

} // namespace KRN
