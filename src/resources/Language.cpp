#include "resources/Language.h"

#include "utils/StringUtils.h"

#include <cstring>

namespace KRN {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// One line of a strings file, already stripped of surrounding white space.
void addLine(Language& language, const std::string& line)
{
    if (line.empty() || line[0] == '/' || line[0] != '"')
        return;
    const size_t equals = line.find('=');
    const size_t semicolon = line.rfind(';');
    // A line whose only ";" lies in the key has no end to its value: malformed.
    if (equals == std::string::npos || semicolon == std::string::npos || semicolon < equals)
        return;
    const std::string key = StringUtils::trim(line.substr(0, equals).c_str());
    // The value ends before the character in front of the last ";" (its
    // closing quote).
    const size_t valueStart = equals + 1;
    const size_t valueEnd = semicolon > valueStart ? semicolon - 1 : valueStart;
    const std::string value =
        StringUtils::trim(line.substr(valueStart, valueEnd > valueStart ? valueEnd - valueStart : 0).c_str());
    language.addTranslation(key, value);
}

} // namespace

const char* Language::translate(const char* key) const
{
    if (!key)
        return "";
    auto it = m_translations.find(key);
    return it == m_translations.end() ? key : it->second.c_str();
}

void Language::addTranslation(const std::string& key, const std::string& text) { m_translations[key] = text; }

void Language::addStrings(const char* text, size_t length)
{
    if (!text)
        return;
    const char* end = text + length;
    for (const char* line = text; line < end;) {
        const char* next = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* lineEnd = next ? next : end;
        const char* first = line;
        const char* last = lineEnd;
        while (first < last && isBlank(*first))
            ++first;
        while (last > first && isBlank(last[-1]))
            --last;
        addLine(*this, std::string(first, last));
        line = next ? next + 1 : end;
    }
}

} // namespace KRN
