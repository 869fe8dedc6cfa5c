/*
 * Looks up keys in the active language and formats the resulting text, falling back to the key or
 * the unformatted text so that callers still get something to show.
 */
#include "resources/LocalizedString.h"

#include "platform/os/Logger.h"
#include "resources/LanguageManager.h"

namespace KRN {

const char* Translate(const char* key)
{
    if (!key)
        return "";
    if (!Singleton<LanguageManager>::exists())
        return key;
    const Language* language = Singleton<LanguageManager>::instance()->activeLanguage();
    return language ? language->translate(key) : key;
}

std::string FormatLocalized(const char* key, const char* text, const FormatArg* args, size_t count)
{
    std::string out;
    if (SafeFormat::format(out, text, args, count))
        return out;
    // The key is logged because it identifies the faulty entry whatever the language.
    KRN_LOG("Localized text of %s does not fit its %zu arguments; shown unformatted", key ? key : "", count);
    return text ? text : "";
}

} // namespace KRN
